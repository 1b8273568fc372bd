// A saved game of 300 cards: writing it, rebuilding the table from it, and
// sending it to the other table over loopback until that table is rebuilt.
#include "core/ui/Instance.h"
#include "core/ui/MainUnit.h"
#include "platform/ui/LayeredImage.h"
#include "platform/ui/Prompts.h"
#include "saves/SavedGame.h"
#include "support/TwoTables.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

namespace {

// Fills a table with 300 cards, saves it, and times saving, loading and reading that file, and
// sending it from one table to another. The benchmarks on a single table start from OneTable,
// whose constructor writes the card files, initializes the form, fills the table and saves it
// once, all before timing starts. The transfer benchmark uses two connected tables instead and
// repeats the steps it needs by hand. The card files have to cover the same names that fillTable
// deals out, so both draw on this list.
const char *const names[] = {"Forest", "Grizzly Bears", "Hill Giant", "Llanowar Elves", "Giant Growth"};

void writeCards(const QString &folder) {
    QDir(folder).mkpath("Games/Magic/Database");
    for (const char *name : names) {
        QFile file(folder + "Games/Magic/Database/" + name + ".card");
        file.open(QIODevice::WriteOnly);
        file.write(QByteArray("Name: ") + name +
                   "\nColor: Green\nCost: 1G\nType: Creature - Bear\nPower: 2/2\nSets: TS1\n"
                   "Text: A plain card with a line of rules text,\nand a second line.\n");
    }
}

// 300 cards over the zones of both players, as a game in its middle turns has them.
void fillTable(TForm1 &f) {
    // The counts add up to 300, 207 in the player's own record and 93 in the opponent's. Changing
    // one makes the benchmark names and the cards counter disagree.
    const struct {
        qint32 record; // 0 own, 1 opponent
        qint32 zone;
        int count;
    } spread[] = {{0, ZoneHand, 7},       {0, ZoneTable, 60},   {0, ZoneGraveyard, 20},     {0, ZoneExile, 5},
                  {0, ZoneSideboard, 15}, {0, ZoneLibrary, 45}, {0, ZoneOpponentTable, 55}, {1, ZoneHand, 6},
                  {1, ZoneGraveyard, 22}, {1, ZoneExile, 5},    {1, ZoneSideboard, 15},     {1, ZoneLibrary, 45}};
    // The id runs on across the zones, from 1000 to 1299, so no two cards share one even though k
    // starts again at 0 in each zone.
    qint32 uid = 1000;
    for (const auto &s : spread) {
        const qint32 p = s.record == 0 ? f.PlayerNumber : f.OpponentNumber;
        for (int k = 0; k < s.count; ++k)
            f.CreateCard(f.Player[p].Tabletop.Self[s.zone], (k * 37) % 700, (k * 53) % 300, names[k % 5], uid++,
                         k % 4 == 0, k % 9 == 0, k % 3 == 0 ? "+1/+1" : "", p, f.Player[p].Tabletop.Deck[s.zone], true,
                         "TS1", p, "Green", "2/2", k % 7 == 0, "", k % 11 == 0 ? "a note" : "");
    }
    // The transfer benchmark puts the same two codes on the joining table, so the codes agree on
    // both sides.
    f.Player[0].SecurityCode = 1234;
    f.Player[1].SecurityCode = 5678;
}

// The default card art the build lays out beside the programs.
void copyBundledArt(const QString &folder) {
    const QString from = QCoreApplication::applicationDirPath() + "/../bin/Games/Magic/Defaults/";
    QDir().mkpath(folder + "Games/Magic/Defaults");
    // If the art folder does not exist the listing is empty, nothing is copied, and the benchmark
    // runs without the bundled art.
    for (const QString &name : QDir(from).entryList(QDir::Files))
        QFile::copy(from + name, folder + "Games/Magic/Defaults/" + name);
}

// The order of the members matters. The program is given the folder and the prompts, so they come
// first, and f refers into the program. Destruction runs the other way round, so the program is
// gone before its folder is deleted.
struct OneTable {
    QTemporaryDir dir;
    TScriptedPrompts prompts;
    TInstance app{dir.path() + "/", &prompts};
    TForm1 &f = *app.Form1;
    QString path;

    explicit OneTable(bool bundledArt = false) {
        writeCards(dir.path() + "/");
        if (bundledArt)
            copyBundledArt(dir.path() + "/");
        f.InitializeAll();
        fillTable(f);
        path = f.SavesFolder() + "bench.sav";
        f.SaveGame(path);
    }
};

void BM_SaveGame300Cards(benchmark::State &state) {
    OneTable t;
    for (auto _ : state)
        benchmark::DoNotOptimize(t.f.SaveGame(t.path));
}
BENCHMARK(BM_SaveGame300Cards)->Unit(benchmark::kMillisecond);

void BM_LoadGame300Cards(benchmark::State &state) {
    OneTable t;
    for (auto _ : state)
        benchmark::DoNotOptimize(t.f.LoadGame(t.path));
    int cards = 0;
    // The table already held its cards before the first load, so this reads 300 only if a load
    // replaces them. Loads that added to the table would make it grow with each pass.
    for (const TPlayer &p : t.f.Player)
        for (const TDeck &zone : p.Tabletop.Deck)
            cards += int(zone.Self.size());
    state.counters["cards"] = cards;
}
BENCHMARK(BM_LoadGame300Cards)->Unit(benchmark::kMillisecond);

// The same with the bundled default art on disk: every card's picture is decoded.
void BM_LoadGame300CardsBundledArt(benchmark::State &state) {
    OneTable t(true);
    for (auto _ : state)
        benchmark::DoNotOptimize(t.f.LoadGame(t.path));
}
BENCHMARK(BM_LoadGame300CardsBundledArt)->Unit(benchmark::kMillisecond);

// Reading, deciphering and checking the file alone, without the table.
void BM_ReadSavedGame300Cards(benchmark::State &state) {
    OneTable t;
    for (auto _ : state) {
        // The results are declared inside the loop, so each read starts with empty ones.
        QList<QByteArray> lines;
        TSavedGame game;
        QString error;
        benchmark::DoNotOptimize(ReadSavedGameFile(t.path, t.f.Passphrases.SaveStreamPassphrase,
                                                   t.f.Passphrases.SaveLinePassphrase, lines, game, error));
    }
}
BENCHMARK(BM_ReadSavedGame300Cards)->Unit(benchmark::kMillisecond);

// From choosing the file on one table until the other has rebuilt its table.
void BM_TransferGame300Cards(benchmark::State &state) {
    TwoTables t;
    if (!t.ConnectSockets()) {
        state.SkipWithError("no loopback connection");
        return;
    }
    writeCards(t.hostFolder.path());
    writeCards(t.joinerFolder.path());
    fillTable(t.H());
    const QString path = t.H().SavesFolder() + "bench.sav";
    t.H().SaveGame(path);
    t.J().Player[0].SecurityCode = 1234;
    t.J().Player[1].SecurityCode = 5678;
    int done = 0;
    for (auto _ : state) {
        t.H().ChooseLoadedGame(path, false);
        ++done;
        const bool arrived =
            WaitUntil([&] { return ChatLines(t.J()).count("Finished loading saved game.") == done; }, 20000);
        if (!arrived) {
            state.SkipWithError("the game did not arrive");
            break;
        }
    }
}
BENCHMARK(BM_TransferGame300Cards)->Unit(benchmark::kMillisecond)->Iterations(5);

} // namespace
