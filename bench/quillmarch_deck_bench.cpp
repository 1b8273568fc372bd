// The deck builder loading a 300-row deck of each format into its grid
// against a 10,000-card database, and saving a 300-row deck.
#include "deckbuilder/DeckFiles.h"
#include "tests/support/DeckFileWriters.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

using namespace quillmarch;

namespace {

constexpr int kDatabaseCards = 10000;
constexpr int kDeckRows = 300;

struct BenchFolder {
    QTemporaryDir dir;
    TGameFolder game{dir.path() + "/", "Magic"};
    QList<SampleDeckCard> cards;
    QStringList deckFiles;
    QList<TDeckRow> rows;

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
            if (i % (kDatabaseCards / kDeckRows) == 3 && cards.size() < kDeckRows)
                cards.append({2, name, set, cards.size() >= kDeckRows - 60, quint8(i % 3 + 1)});
        }
        for (const SampleDeckCard &c : cards)
            rows.append({c.Sideboard ? "SB" : "MD", QString::number(c.Quantity), c.Name, c.SetCode});
        const QString decks = dir.path() + "/Decks/";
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
        if (!WriteDeckFile(path, f.rows, error)) {
            state.SkipWithError(error.toStdString().c_str());
            return;
        }
    }
    state.SetItemsProcessed(state.iterations() * f.rows.size());
}
BENCHMARK(SaveGridDeck)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
