// Game set-up from "Play" to a settled table, card pictures included: a deck
// of 60 cards with a 15-card sideboard from the bundled Magic database.
#include "core/ui/Instance.h"
#include "core/ui/MainUnit.h"
#include "gamesetup/ui/NewGameDialog.h"
#include "platform/ui/Prompts.h"
#include "support/BundledData.h"
#include "support/TempFolder.h"
#include "support/TwoTables.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <benchmark/benchmark.h>
#include <memory>

namespace {

// Names of the bundled Magic cards, from their files' "Name:" lines.
QStringList bundledCardNames(const QString &dataFolder) {
    QStringList names;
    const QDir database(dataFolder + "Games/Magic/Database");
    // Sorted by file name, so the same data gives the same deck on each run.
    for (const QString &file : database.entryList({"*.card"}, QDir::Files, QDir::Name)) {
        QFile in(database.filePath(file));
        if (!in.open(QIODevice::ReadOnly))
            continue;
        // Only the first line is read. Trimming drops the line end, and mid(6) cuts the prefix:
        // "Name: Forest" gives "Forest". A line with nothing after the prefix is trimmed to
        // "Name:" and no longer matches.
        const QString first = QString::fromUtf8(in.readLine()).trimmed();
        if (first.startsWith("Name: "))
            names.append(first.mid(6));
    }
    return names;
}

// Twenty cards of three copies in the main deck, five in the sideboard.
QByteArray benchDeck(const QStringList &names) {
    QByteArray deck;
    // Entries 0 to 19 make 60 main cards and entries 20 to 24 make 15 sideboard cards. With fewer
    // than 25 names the deck comes out short, which the 60 and 15 checks after the timed loops
    // report.
    for (int i = 0; i < 25 && i < names.size(); ++i)
        deck += QByteArray(i < 20 ? "MD" : "SB") + ",3,\"" + names[i].toUtf8() + "\",\n";
    return deck;
}

struct SetupTable {
    TempFolder folder;
    TScriptedPrompts prompts;
    // Declared last and so destroyed first: the instance is given a pointer to prompts and the
    // path of folder, and both must outlive it.
    std::unique_ptr<TInstance> app;

    SetupTable() {
        // The copy comes first because the deck is made from the card files in this folder. The
        // settings and the deck are on disk before the instance is created.
        CopyBundledData(folder.path());
        folder.write("Tessarolde.ini", "[Settings]\nName=Red\nMuteSounds=-1\n");
        const QString deck = folder.write("Games/Magic/Decks/bench.deck", benchDeck(bundledCardNames(folder.path())));
        app = std::make_unique<TInstance>(folder.path(), &prompts);
        app->Form1->InitializeAll();
        app->Form2->ReadDeckIntoGrids(deck);
    }
};

void BM_SetUpFromPlay(benchmark::State &state) {
    SetupTable table;
    TForm1 &f = *table.app->Form1;
    TForm2 &dialog = *table.app->Form2;
    for (auto _ : state) {
        // Showing the dialog again and handling its events is preparation for the next click, so
        // it stays off the clock.
        state.PauseTiming();
        dialog.show();
        QCoreApplication::processEvents();
        state.ResumeTiming();
        dialog.bPlayClick();
        // Still timed, so that events the click leaves in the queue, such as repaints, count
        // towards the set-up.
        QCoreApplication::processEvents();
    }
    // Read after the last of many set-ups on one table. Exactly 60 and 15 also shows that each
    // set-up replaced the cards of the one before instead of adding to them.
    const qsizetype library = f.Player[f.PlayerNumber].Tabletop.Deck[6].Self.size();
    const qsizetype sideboard = f.Player[f.PlayerNumber].Tabletop.Deck[5].Self.size();
    if (library != 60 || sideboard != 15)
        state.SkipWithError("the deck did not set up whole");
    state.counters["cards"] = double(library + sideboard);
}
BENCHMARK(BM_SetUpFromPlay)->Unit(benchmark::kMillisecond);

// The host sets up while connected; the time runs until the joiner has
// replayed the last command (the shuffle's chat line). The host's own part is
// reported apart as "play_ms".
void BM_SetUpReplayedOnTheOtherTable(benchmark::State &state) {
    TwoTables t;
    for (const TempFolder *folder : {&t.hostFolder, &t.joinerFolder}) {
        CopyBundledData(folder->path());
        folder->write("Tessarolde.ini", QByteArray("[Settings]\nName=") + (folder == &t.hostFolder ? "Red" : "Blue") +
                                            "\nMuteSounds=-1\n");
    }
    const QString deck =
        t.hostFolder.write("Games/Magic/Decks/bench.deck", benchDeck(bundledCardNames(t.hostFolder.path())));
    t.H().InitializeAll();
    t.J().InitializeAll();
    // The connection is made before the deck is read; if it fails, the deck is not read at all.
    if (!t.ConnectSockets() || !t.host->Form2->ReadDeckIntoGrids(deck)) {
        state.SkipWithError("no connection or no deck");
        return;
    }
    TForm1 &j = t.J();
    const QString last = t.H().Player[0].Name + " shuffles " + t.H().Player[0].Name + "'s library.";
    double playMs = 0;
    for (auto _ : state) {
        // Earlier passes can leave the same line in the joiner's chat, so its presence alone
        // proves nothing. With 2 such lines before the click, the wait ends at the third.
        const qsizetype before = ChatLines(j).count(last);
        QElapsedTimer clock;
        clock.start();
        t.host->Form2->bPlayClick();
        QCoreApplication::processEvents();
        // The clock is read here but not restarted, so the iteration time below covers the host's
        // part as well as the joiner's replay.
        playMs += double(clock.nsecsElapsed()) / 1e6;
        if (!WaitUntil([&] { return ChatLines(j).count(last) > before; }, 20000)) {
            state.SkipWithError("the other table did not replay the set-up");
            return;
        }
        // Manual time is given in seconds: 250,000,000 ns becomes 0.25. UseManualTime below makes
        // the benchmark report this value, so each completed pass has to set it.
        state.SetIterationTime(double(clock.nsecsElapsed()) / 1e9);
    }
    // Counted on the joiner's table, where player 0 stands for the host, so this checks the replay
    // and not the host's own set-up.
    const qsizetype library = j.Player[0].Tabletop.Deck[6].Self.size();
    const qsizetype sideboard = j.Player[0].Tabletop.Deck[5].Self.size();
    if (library != 60 || sideboard != 15)
        state.SkipWithError("the other table does not hold the deck");
    // The mean per pass: 4 passes adding up to 200 ms give 50.
    state.counters["play_ms"] = playMs / double(state.iterations());
}
BENCHMARK(BM_SetUpReplayedOnTheOtherTable)->UseManualTime()->Unit(benchmark::kMillisecond);

} // namespace
