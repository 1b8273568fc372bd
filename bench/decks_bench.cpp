// Loads a 75-card deck in each deck format against a 30,000-card database.
#include "decks/CardDatabase.h"
#include "decks/DeckReaders.h"
#include "tests/support/DeckFileWriters.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

namespace {

constexpr int kDatabaseCards = 30000;

struct BenchFolder {
    QTemporaryDir dir;
    TGameFolder game{dir.path() + "/", "Magic"};
    QList<SampleDeckCard> cards;
    QStringList deckFiles;

    BenchFolder() {
        const QStringList sets = {"M10", "ZEN", "WWK"};
        const QString database = GameSubfolder(game, "Database");
        QDir().mkpath(database);
        QDir().mkpath(GameSubfolder(game, "Expansions"));
        writeFile(GameSubfolder(game, "Expansions") + "Expansions.txt", "M10 a\nZEN b\nWWK c\n");
        for (int i = 0; i < kDatabaseCards; ++i) {
            const QString name = QString("Card %1").arg(i, 5, 10, QChar('0'));
            const QString set = sets[i % 3];
            writeFile(database + name + ".card", "Name: " + name.toUtf8() + "\nColor: Red\nCost: 1R\nType: " +
                                                     "Creature - Goblin\nSets: " + set.toUtf8() +
                                                     "\nPower: 1/1\nText: Haste.\nSome more rules text.\n");
            // 20 main entries and 5 sideboard entries of three copies each.
            if (i % 1000 == 7 && cards.size() < 25)
                cards.append({3, name, set, cards.size() >= 20, quint8(i % 3 + 1)});
        }
        const QString decks = GameSubfolder(game, "Decks");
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

BenchFolder &folder() {
    static BenchFolder instance;
    return instance;
}

void LoadDeckFormat(benchmark::State &state) {
    BenchFolder &f = folder();
    const QString path = f.deckFiles[state.range(0)];
    int cards = 0;
    for (auto _ : state) {
        TDeckContents deck;
        QString error;
        if (!LoadDeckFile(f.game, path, deck, error)) {
            state.SkipWithError(error.toStdString().c_str());
            return;
        }
        cards = 0;
        for (const QList<TDeckRow> *rows : {&deck.MainRows, &deck.SideRows})
            for (const TDeckRow &row : *rows)
                if (row.Code != "CM")
                    cards += row.Quantity.toInt();
        benchmark::DoNotOptimize(deck);
    }
    if (cards != 75)
        state.SkipWithError("the deck did not load 75 cards");
    state.SetLabel(QFileInfo(path).fileName().toStdString());
    state.SetItemsProcessed(state.iterations() * cards);
    state.counters["cards/s"] = benchmark::Counter(double(state.iterations()) * cards, benchmark::Counter::kIsRate);
}
BENCHMARK(LoadDeckFormat)->DenseRange(0, 4)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
