// The deck builder loading a 300-row deck of each format into its grid
// against a 10,000-card database, and saving a 300-row deck.
#include "deckbuilder/DeckFiles.h"
#include "tests/support/SampleDeckFolder.h"

#include <QFileInfo>
#include <benchmark/benchmark.h>

using namespace quillmarch;

namespace {

// Times ReadGridDeck on five deck files and WriteDeckFile on one deck, all out of a single sample
// folder. The folder is built on first use and then shared. Both benchmarks fetch it before their
// timed loop, so laying out the database and the decks stays out of the figures. A read or write
// that fails ends the benchmark with its error text.
constexpr int kDatabaseCards = 10000;
constexpr int kDeckRows = 300;

// 300 entries of two copies, the last 60 in the sideboard.
struct BenchFolder : SampleDeckFolder {
    QList<TDeckRow> rows;
    BenchFolder() : SampleDeckFolder(kDatabaseCards, kDeckRows, 60, 2, "Decks") {
        for (const SampleDeckCard &c : cards)
            rows.append({c.Sideboard ? "SB" : "MD", QString::number(c.Quantity), c.Name, c.SetCode});
    }
};

BenchFolder &folder() {
    static BenchFolder instance;
    return instance;
}

void LoadGridDeck(benchmark::State &state) {
    BenchFolder &f = folder();
    const QString path = f.deckFiles[state.range(0)];
    qsizetype cardRows = 0;
    for (auto _ : state) {
        TGridDeck deck;
        QString error;
        if (!ReadGridDeck(f.game, path, deck, error)) {
            state.SkipWithError(error.toStdString().c_str());
            return;
        }
        // Reset on each pass, so the check after the loop sees the rows of one load and not a
        // running total.
        cardRows = 0;
        for (const TDeckRow &row : deck.Rows)
            cardRows += row.Code == "MD" || row.Code == "SB";
        benchmark::DoNotOptimize(deck);
    }
    if (cardRows != kDeckRows)
        state.SkipWithError("the deck did not load every row");
    state.SetLabel(QFileInfo(path).fileName().toStdString());
    state.SetItemsProcessed(state.iterations() * cardRows);
}
BENCHMARK(LoadGridDeck)->DenseRange(0, 4)->Unit(benchmark::kMillisecond);

void SaveGridDeck(benchmark::State &state) {
    BenchFolder &f = folder();
    const QString path = f.dir.path() + "/Decks/saved.deck";
    for (auto _ : state) {
        QString error;
        // DeckFileBytes is called inside the loop, so the figure covers composing the bytes as
        // well as writing them, to the same path each time.
        if (!WriteDeckFile(path, DeckFileBytes(f.rows), error)) {
            state.SkipWithError(error.toStdString().c_str());
            return;
        }
    }
    state.SetItemsProcessed(state.iterations() * f.rows.size());
}
BENCHMARK(SaveGridDeck)->Unit(benchmark::kMillisecond);

} // namespace
