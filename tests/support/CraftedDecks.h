#pragma once
// Deck files as an attacker hands them out, one per way past a deck's limits,
// made in a test's temporary folder: both programs' readers must refuse each
// with its reason, having read little of it and built less.
#include "CraftedFiles.h"
#include "ProcessCounters.h"
#include "TempFolder.h"
#include "decks/DeckLimits.h"
#include "decks/OldDeckProcesses.h"

#include <QDir>
#include <QFileInfo>
#include <QList>
#include <QString>

#include <functional>
#include <gtest/gtest.h>

struct CraftedDeck {
    QString Path;
    QString Reason; // what the refusal says
    bool Limit;     // refused by a deck's limits (the table then shows the reason itself)
};

// Every crafted deck, written below folder's "Crafted/".
inline QList<CraftedDeck> CraftedDeckFiles(const TempFolder &folder) {
    QList<CraftedDeck> decks;
    auto add = [&](const char *name, const QByteArray &content, const char *reason, bool limit = true) {
        decks.append({folder.write(QStringLiteral("Crafted/") + name, content), QString::fromUtf8(reason), limit});
    };
    const QString crafted = folder.path() + "Crafted/";
    add("deep.cod", DeepCockatriceDeck(200000), "its elements nest deeper than any deck's (at most 16 deep, line 4)");
    QByteArray deepZone = "<cockatrice_deck version=\"1\">\n<zone name=\"main\">\n";
    for (int i = 0; i < 1000; ++i)
        deepZone += "<card number=\"1\" name=\"Forest\">";
    add("deepzone.cod", deepZone, "its elements nest deeper than any deck's (at most 16 deep, line 3)");
    add("count.deck", "MD,999999999,Forest,BAS\n",
        "the row \"MD,999999999,Forest\" asks for 999999999 cards, and a deck puts at most");
    add("numbers.deck", "MD,4,Island,BAS\nMD,100000,Forest,BAS\n",
        "the row \"MD,100000,Forest\" asks for 100000 cards");
    add("twenty.deck", RepeatedLines("MD,500,Forest,BAS", 40), "it holds 20000 cards, and a deck puts at most");
    add("twenty.cod",
        "<cockatrice_deck version=\"1\"><zone name=\"main\"><card number=\"20000\" name=\"Forest\"/></zone>"
        "</cockatrice_deck>",
        "the row \"MD,20000,Forest\" asks for 20000 cards");
    add("twenty.dec", "// a deck\n20000 Forest\n", "the row \"MD,20000,Forest\" asks for 20000 cards");
    add("million.deck", RepeatedLines("MD,1,Forest,BAS", 1000000),
        "it is 15.3 MB, larger than any deck file (at most 4.0 MB)");
    decks.append({crafted + "huge.deck", "it is 100.0 MB, larger than any deck file (at most 4.0 MB)", true});
    WriteSparseFile(decks.last().Path, qint64(100) << 20, "MD,1,Forest,BAS\n");
    add("lines.deck", RepeatedLines("", 50000), "it holds 50000 lines, more than any deck (at most 10000)");
    add("rows.mwDeck", RepeatedLines("1 Forest", 20000), "it holds 20000 lines, more than any deck (at most 10000)");
    QList<TDeckLine> records;
    for (int i = 0; i < 20000; ++i)
        records.append({dltCard, 1, QStringLiteral("Forest"), 0, 0});
    add("records.dec", DeckRecordFile("Many", records), "it holds 20001 records, more than any deck (at most 10000)");
    add("cards.cod",
        "<cockatrice_deck version=\"1\"><zone name=\"main\">" +
            QByteArray("<card number=\"0\" name=\"Forest\"/>").repeated(20000) + "</zone></cockatrice_deck>",
        "it holds more than 10000 rows, more than any deck (line 1)");
    add("bytes.deck", "MD,4,Forest,BAS\nMD,4,For\x0bst,BAS\n", "line 2", false);
    decks.append({crafted + "pipe.deck", "it is no file but a folder, a pipe or a device", true});
    MakePipe(decks.last().Path);
    decks.append({crafted + "folder.cod", "it is no file but a folder, a pipe or a device", true});
    QDir().mkpath(decks.last().Path);
    return decks;
}

// Runs a reader on the crafted deck, which must refuse it: having read no
// more of it than twice its bytes (checked, then read) when it is within a
// deck file's size and none of it otherwise, and having built far less than
// the readers built before they were bounded (hundreds of MB for the largest
// of these files).
inline void ExpectCheapRefusal(const CraftedDeck &deck, const std::function<bool()> &read) {
    const QFileInfo info(deck.Path);
    const qint64 within = info.isFile() && info.size() <= MaxDeckFileBytes ? 2 * info.size() : 0;
    const qint64 before = BytesReadSoFar();
    const PeakMemory peak;
    EXPECT_FALSE(read());
    EXPECT_LT(peak.GrowthKiB(), 48 * 1024);
    EXPECT_LT(BytesReadSoFar() - before, within + 256 * 1024); // the process's own reads besides
}
