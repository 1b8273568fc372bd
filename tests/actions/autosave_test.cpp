// The autosave under a flood of phase changes from the other table, on a
// table near its card budget: written off the window's thread and at most
// once per interval however many changes come, the window answering
// throughout; a waiting autosave is still written before the table is
// replaced and before the program ends.
#include "PhaseBarFolder.h"
#include "core/CardRules.h"
#include "core/Protocol.h"
#include "core/ui/Instance.h"
#include "core/ui/MainUnit.h"
#include "saves/AutosaveWriter.h"
#include "saves/SavedGame.h"
#include "support/EventLoopGap.h"
#include "support/QtPrint.h"
#include "support/TwoTables.h"

#include <QElapsedTimer>
#include <QFileInfo>
#include <QTimer>
#include <cstdio>
#include <gtest/gtest.h>

namespace {

struct AutosaveFlood : OneTableTest {
    qint32 packet = 0;

    void SetUp() override {
        OneTableTest::SetUp();
        InstallPhaseBar(*f, folder);
    }
    QByteArray frame(const QString &command) {
        return CommandFrame(++packet, command.toUtf8(), f->Passphrases.PeerCommandPassphrase);
    }
    // Tokens from the other table until the table holds `cards`, each of
    // its own name (each saved with its own texts).
    void fill(int cards) {
        const QString sender = QString::number(f->OpponentNumber);
        for (int i = 0; f->TableLoad().Cards < cards; ++i)
            f->TessaroldeCommand(frame(QStringList{"CreateToken", sender, "1", QString::number(40 + i % 900),
                                                   QString::number(60 + i % 300), "Wisp " + QString::number(i), "1W",
                                                   "White", "Creature - Spirit", "1/1", "Flying. " + QString(200, 'w'),
                                                   QString::number(5000 + i), "0", "0", "-1", sender}
                                           .join('|') +
                                       '|'));
    }
    // The saved game in the autosave, or false when there is none.
    bool autosaved(TSavedGame &game) {
        QList<QByteArray> lines;
        QString error;
        return ReadSavedGameFile(f->AutosaveFileName(), f->Passphrases.SaveStreamPassphrase,
                                 f->Passphrases.SaveLinePassphrase, lines, game, error);
    }
};

TEST_F(AutosaveFlood, APhaseFloodWritesAFewAutosavesAndTheWindowAnswers) {
    fill(MaxCardsOnTable - 100);
    ASSERT_EQ(f->TableLoad().Cards, MaxCardsOnTable - 100);
    f->WriteAutosave(true);
    const qint64 oneSave = QFileInfo(f->AutosaveFileName()).size();
    ASSERT_GT(oneSave, 100000);
    const qint64 writesBefore = f->Autosaver->Writes(), bytesBefore = f->Autosaver->BytesWritten();

    // 400 phase changes, as the other table's socket hands them over: a few
    // dozen at a time, each batch as soon as the window is free again.
    const int phases = 400, batch = 40;
    QByteArray flood;
    for (int i = 0; i < phases; ++i)
        flood += frame("Phase|" + TestPhases()[i % TestPhases().size()] + "|");
    const qsizetype step = flood.size() / (phases / batch);
    EventLoopGap gap;
    QElapsedTimer clock;
    clock.start();
    gap.Start();
    qsizetype at = 0;
    std::function<void()> next = [&] {
        f->TessaroldeCommand(flood.mid(at, step));
        at += step;
        if (at < flood.size())
            QTimer::singleShot(1, next);
    };
    QTimer::singleShot(0, next);
    ASSERT_TRUE(
        WaitUntil([&] { return at >= flood.size() && f->CurrentPhase == TestPhases()[(phases - 1) % 6]; }, 60000));
    // Quiet again: the last change is written within one interval.
    ASSERT_TRUE(WaitUntil([&] { return !f->Autosaver->Waiting() && !f->Autosaver->Writing(); }, 30000));
    gap.Stop();
    const qint64 elapsed = clock.elapsed();

    const qint64 writes = f->Autosaver->Writes() - writesBefore;
    const qint64 bytes = f->Autosaver->BytesWritten() - bytesBefore;
    // One at once, then at most one per interval while the flood lasts.
    const qint64 allowed = 2 + elapsed / f->Autosaver->IntervalMs;
    std::printf("%d phase changes in %lld ms: %lld autosaves, %lld bytes written (one autosave: %lld bytes), longest "
                "event-loop gap %.0f ms (%lld ms as measured)\n",
                phases, elapsed, writes, bytes, oneSave, gap.WorstMs(), gap.WorstRawMs());
    EXPECT_GE(writes, 1);
    EXPECT_LE(writes, allowed) << writes << " autosaves in " << elapsed << " ms";
    EXPECT_LE(bytes, allowed * oneSave * 11 / 10) << bytes << " bytes for " << phases << " phase changes";
    EXPECT_LT(gap.WorstMs(), 100) << "the window did not answer for " << gap.WorstMs() << " ms (" << gap.WorstRawMs()
                                  << " ms as measured)";
    // The autosave holds the last phase seen, and the whole table.
    TSavedGame game;
    ASSERT_TRUE(autosaved(game));
    EXPECT_EQ(game.PhaseName, f->CurrentPhase);
    qint64 saved = 0;
    for (const TSavedPlayer &player : game.Players)
        for (const TDeck &zone : player.Zones)
            saved += zone.Self.size();
    EXPECT_EQ(saved, MaxCardsOnTable - 100);
}

TEST_F(AutosaveFlood, AWaitingAutosaveIsWrittenBeforeTheTableGoesAndBeforeTheEnd) {
    fill(50);
    f->WriteAutosave(true);
    // Asked for again at once: it waits for the interval.
    f->Autosaver->IntervalMs = 3600000;
    f->TessaroldeCommand(frame("Phase|Upkeep|"));
    f->TessaroldeCommand(frame("Phase|Draw|"));
    EXPECT_TRUE(f->Autosaver->Waiting());
    TSavedGame game;
    ASSERT_TRUE(autosaved(game));
    EXPECT_NE(game.PhaseName, "Draw");

    // The table is replaced: the waiting autosave holds the table that went.
    f->InitializeAll();
    EXPECT_FALSE(f->Autosaver->Waiting());
    f->SettleAutosave();
    ASSERT_TRUE(autosaved(game));
    EXPECT_EQ(game.PhaseName, "Draw");
    EXPECT_EQ(game.Players.value(1).Zones.value(ZoneOpponentTable).Self.size() +
                  game.Players.value(0).Zones.value(ZoneOpponentTable).Self.size(),
              50);

    // The program ends with a change waiting: it is written on the way out.
    fill(3);
    f->TessaroldeCommand(frame("Phase|Main|"));
    EXPECT_TRUE(f->Autosaver->Waiting());
    const QString file = f->AutosaveFileName();
    app.reset();
    QList<QByteArray> lines;
    QString error;
    ASSERT_TRUE(ReadSavedGameFile(file, TPassphrases().SaveStreamPassphrase, TPassphrases().SaveLinePassphrase, lines,
                                  game, error))
        << error.toStdString();
    EXPECT_EQ(game.PhaseName, "Main");
}

} // namespace

// The player's own phase clicks start their autosave without waiting for
// the interval, yet however fast they come no more than one write waits
// behind the one under way: a stream of clicks queues no tables.
TEST_F(AutosaveFlood, OwnPhaseClicksWriteSoonAndNeverQueueMoreThanOne) {
    fill(MaxCardsOnTable / 2);
    f->WriteAutosave(true);
    const qint64 writesBefore = f->Autosaver->Writes();
    for (int i = 0; i < 200; ++i) {
        f->CurrentPhase = TestPhases()[i % TestPhases().size()];
        f->WriteAutosave(false, true);
        EXPECT_TRUE(f->Autosaver->Writing()) << "click " << i << " started no write";
    }
    ASSERT_TRUE(WaitUntil([&] { return !f->Autosaver->Waiting() && !f->Autosaver->Writing(); }, 30000));
    // The first click's table, and the last one's after it.
    EXPECT_LE(f->Autosaver->Writes() - writesBefore, 2);
    TSavedGame game;
    ASSERT_TRUE(autosaved(game));
    EXPECT_EQ(game.PhaseName, TestPhases()[199 % TestPhases().size()]);
}
