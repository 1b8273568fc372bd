// Loads a 75-card deck in each deck format against a 30,000-card database.
#include "decks/CardDatabase.h"
#include "decks/DeckReaders.h"
#include "tests/support/SampleDeckFolder.h"

#include <QFileInfo>
#include <benchmark/benchmark.h>

namespace {

// 20 main entries and 5 sideboard entries of three copies each.
SampleDeckFolder &folder() {
    // Built on the first call and shared by the five runs. LoadDeckFormat calls this before its
    // timed loop, so writing the folder is not measured.
    static SampleDeckFolder instance(30000, 25, 5, 3, "Games/Magic/Decks");
    return instance;
}

void LoadDeckFormat(benchmark::State &state) {
    SampleDeckFolder &f = folder();
    const QString path = f.deckFiles[state.range(0)];
    int cards = 0;
    for (auto _ : state) {
        TDeckContents deck;
        QString error;
        if (!LoadDeckFile(f.game, path, deck, error)) {
            state.SkipWithError(error.toStdString().c_str());
            return;
        }
        // Reset on each pass, so the total is that of one deck: 25 rows of 3 give 75. Rows with
        // the code "CM" are left out of the count.
        cards = 0;
        for (const QList<TDeckRow> *rows : {&deck.MainRows, &deck.SideRows})
            for (const TDeckRow &row : *rows)
                if (row.Code != "CM")
                    cards += row.Quantity.toInt();
        benchmark::DoNotOptimize(deck);
    }
    // Checks the last pass only, after timing has ended, so that a reader which drops rows cannot
    // pass for a fast one.
    if (cards != 75)
        state.SkipWithError("the deck did not load 75 cards");
    state.SetLabel(QFileInfo(path).fileName().toStdString());
    state.SetItemsProcessed(state.iterations() * cards);
    state.counters["cards/s"] = benchmark::Counter(double(state.iterations()) * cards, benchmark::Counter::kIsRate);
}
// Both ends are included: arguments 0 to 4 index deckFiles, which must hold at least five paths.
BENCHMARK(LoadDeckFormat)->DenseRange(0, 4)->Unit(benchmark::kMicrosecond);

} // namespace
