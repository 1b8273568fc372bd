// The deck builder's index over a 30,000-card database: the first build
// (read every card, write the column files), the load at a later start, and
// the physical floor, reading every card file once.
#include "deckbuilder/CardReader.h"
#include "deckbuilder/IndexFiles.h"

#include <QDir>
#include <QFile>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

using namespace quillmarch;

namespace {

// Generates a folder of card files once per process and times three kinds of work on it: reading
// the files raw, building and writing the index, and loading the index back. The random generator
// has a fixed seed, so repeated runs of one build work on the same card texts. The build benchmark
// leaves its last index in the folder, where the load benchmark picks it up. Build and load also
// compare the number of cards in the columns with the number generated.
constexpr int CardCount = 30000;

// A plausible card file of 300 to 800 bytes; one in ten has a rules text over
// several lines, some are split cards, some lack a colour or a power.
QByteArray cardText(int i, QRandomGenerator &rng) {
    static const char *colors[] = {"Red", "Blue", "Green", "White", "Black", "Artifact"};
    static const char *types[] = {
        "Creature - Goblin Warrior",        "Instant", "Sorcery", "Enchantment - Aura", "Artifact", "Land",
        "Legendary Creature - Human Wizard"};
    static const char *words[] = {"target",    "creature", "player",      "damage",    "draw",   "card",
                                  "until",     "end",      "of",          "turn",      "each",   "opponent",
                                  "sacrifice", "return",   "battlefield", "graveyard", "flying", "trample",
                                  "counter",   "spell",    "library",     "exile",     "untap",  "its"};
    QByteArray out = "Name: Card " + QByteArray::number(i) + "\n";
    if (i % 17 != 0)
        out += QByteArray("Color: ") + colors[rng.bounded(6)] + "\n";
    // The colour part is one or two neighbouring letters: start 0 with length 2 gives RU, while
    // start 4 gives B alone even when two are asked for, because mid stops at the end.
    out += "Cost: " + QByteArray::number(rng.bounded(6)) + QByteArray("RUGWB").mid(rng.bounded(5), 1 + rng.bounded(2)) +
           (i % 23 == 0 ? "(G/P)" : "") + "\n";
    out += QByteArray("Type: ") + types[rng.bounded(7)] + "\n";
    if (i % 3 != 0)
        out += "Power: " + QByteArray::number(rng.bounded(8)) + "/" + QByteArray::number(rng.bounded(8)) + "\n";
    out += "Sets: ";
    // One to six codes from S10 to S99, drawn independently, so a card can list the same set
    // twice.
    for (int s = 0, n = 1 + rng.bounded(6); s < n; ++s)
        out += (s ? ", " : "") + QByteArray("S") + QByteArray::number(10 + rng.bounded(90));
    out += "\nRarity: " + QByteArray(rng.bounded(2) ? "Common" : "Rare") + "\n";
    out += "Artist: Artist " + QByteArray::number(rng.bounded(400)) + "\n";
    out += "Text: ";
    const int lines = i % 10 == 0 ? 3 : 1;
    // The length is shared among the lines: 450 over three lines fills each one until it holds at
    // least 150 characters, so the last word can carry it a little past that.
    const int length = 200 + rng.bounded(400);
    for (int l = 0; l < lines; ++l) {
        QByteArray line;
        while (line.size() < length / lines)
            line += QByteArray(words[rng.bounded(24)]) + " ";
        out += line.trimmed() + ".\n";
    }
    return out;
}

struct Database {
    QTemporaryDir dir;
    QString db;
    Database() {
        db = dir.path() + "/Games/Magic/Database/";
        QDir().mkpath(db);
        QRandomGenerator rng(42);
        for (int i = 0; i < CardCount; ++i) {
            // Every fiftieth card has a name in two halves. Number 50 becomes "Card 50 ]] Half
            // 50", since one arg call fills both places marked %1.
            const QString name = i % 50 == 0 ? QString("Card %1 ]] Half %1").arg(i) : QString("Card %1").arg(i);
            QFile f(db + name + ".card");
            if (f.open(QIODevice::WriteOnly))
                f.write(cardText(i, rng));
        }
    }
    QString indexFolder() const { return dir.path() + "/Games/Magic/Editor/Indexes/"; }
};

// Built at the first call, which each benchmark makes before its timed loop, and kept until the
// program exits, when the temporary folder is removed.
Database &database() {
    static Database d;
    return d;
}

void BM_ReadEveryCardOnce(benchmark::State &state) {
    Database &d = database();
    for (auto _ : state) {
        qint64 bytes = 0;
        // The listing is made again on every pass, so its cost is part of the figure.
        for (const QString &name : ListDatabase(d.db)) {
            QFile f(d.db + name);
            if (f.open(QIODevice::ReadOnly))
                bytes += f.readAll().size();
        }
        benchmark::DoNotOptimize(bytes);
    }
    state.counters["cards"] = CardCount;
}

void BM_FirstIndexBuild(benchmark::State &state) {
    Database &d = database();
    for (auto _ : state) {
        // Deleting the old index is kept off the clock, yet has to happen on every pass so that
        // each build starts without an index folder.
        state.PauseTiming();
        QDir(d.indexFolder()).removeRecursively();
        state.ResumeTiming();
        TIndexColumns columns;
        BuildIndex(d.db, false, columns);
        if (WriteIndex(d.indexFolder(), columns).status != TIndexResult::Done || columns.Count() != CardCount)
            state.SkipWithError("build failed");
    }
}

void BM_IndexLoad(benchmark::State &state) {
    Database &d = database();
    // The index is already there when the build benchmark ran earlier in this process. When a
    // filter selects the load alone, it is made here, before timing starts.
    if (!QFile::exists(d.indexFolder() + "cTotal.index")) {
        TIndexColumns columns;
        BuildIndex(d.db, false, columns);
        WriteIndex(d.indexFolder(), columns);
    }
    for (auto _ : state) {
        TIndexColumns columns;
        if (LoadIndex(d.indexFolder(), false, columns, nullptr) != TIndexLoad::Loaded || columns.Count() != CardCount)
            state.SkipWithError("load failed");
    }
}

} // namespace

BENCHMARK(BM_ReadEveryCardOnce)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_FirstIndexBuild)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_IndexLoad)->Unit(benchmark::kMillisecond)->Iterations(20);
