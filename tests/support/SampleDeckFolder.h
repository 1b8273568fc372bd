#pragma once
// A game folder for the deck benchmarks: a database of generated cards, the
// set table, and one deck list written in every deck format.
#include "DeckFileWriters.h"
#include "decks/GameFolder.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

struct SampleDeckFolder {
    QTemporaryDir dir;
    TGameFolder game{dir.path() + "/", "Magic"};
    QList<SampleDeckCard> cards;
    QStringList deckFiles; // .deck, .mwDeck, .cod, text .dec, record .dec

    // databaseCards card files "Card 00000"...; every (databaseCards /
    // deckEntries)-th card enters the deck with quantity copies, the last
    // sideboardEntries of them in the sideboard. Deck files go to decksFolder
    // below the data folder.
    SampleDeckFolder(int databaseCards, int deckEntries, int sideboardEntries, int quantity,
                     const QString &decksFolder) {
        const QStringList sets = {"M10", "ZEN", "WWK"};
        const QString database = GameSubfolder(game, "Database");
        QDir().mkpath(database);
        QDir().mkpath(GameSubfolder(game, "Expansions"));
        writeFile(GameSubfolder(game, "Expansions") + "Expansions.txt", "M10 a\nZEN b\nWWK c\n");
        const int stride = databaseCards / deckEntries;
        for (int i = 0; i < databaseCards; ++i) {
            const QString name = QString("Card %1").arg(i, 5, 10, QChar('0'));
            const QString set = sets[i % 3];
            writeFile(database + name + ".card", "Name: " + name.toUtf8() + "\nColor: Red\nCost: 1R\nType: " +
                                                     "Creature - Goblin\nSets: " + set.toUtf8() +
                                                     "\nPower: 1/1\nText: Haste.\nSome more rules text.\n");
            if (i % stride == 7 % stride && cards.size() < deckEntries)
                cards.append({quantity, name, set, cards.size() >= deckEntries - sideboardEntries, quint8(i % 3 + 1)});
        }
        const QString decks = dir.path() + "/" + decksFolder + "/";
        QDir().mkpath(decks);
        const std::pair<const char *, QByteArray> files[] = {
            {"bench.deck", SampleDeckFile(cards)},
            {"bench.mwDeck", SampleMagicWorkstationDeck("Bench", cards)},
            {"bench.cod", SampleCockatriceDeck("Bench", cards)},
            {"text.dec", SampleOldTextDeck("Bench", cards)},
            {"records.dec", SampleOldRecordDeck("Bench", cards)},
        };
        for (const auto &[file, content] : files) {
            writeFile(decks + file, content);
            deckFiles.append(decks + file);
        }
    }
    static void writeFile(const QString &path, const QByteArray &content) {
        QFile f(path);
        if (f.open(QIODevice::WriteOnly))
            f.write(content);
    }
};
