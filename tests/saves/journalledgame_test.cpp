// The last game of a table that was started again, read back from its
// autosave and journal without a window: the journal's lines, its cut at an
// autosave, a line the program was writing when it ended, and two tables
// killed at random moments whose numbering, taken up again, brings each the
// other's every command once and in order.
#include "saves/JournalledGame.h"
#include "saves/SavedGame.h"
#include "session/GameJournal.h"
#include "session/GameSession.h"
#include "support/TempFolder.h"

#include <QFile>
#include <gtest/gtest.h>
#include <random>

namespace {

const QByteArray StreamKey = "stream", LineKey = "line";

TSavedGame emptyGame() {
    TSavedGame game;
    for (int p = 0; p < 2; ++p) {
        TSavedPlayer player;
        player.Name = p ? "Blue" : "Red";
        game.Players.append(player);
    }
    for (int i = 0; i < SavedChatLineCount; ++i)
        game.ChatLines.append(BlankChatLine);
    return game;
}

bool writeAutosave(const QString &path, const TSavedGame &game) {
    QByteArray bytes;
    QString error;
    return EncodeSavedGameFile(SavedGameLines(game, LineKey), StreamKey, bytes) &&
           WriteSavedGameFile(path, bytes, error);
}

// One table of the conversation: the commands it made and the ones it took
// from the other, its session, its journal, and the autosave last written
// (the lists it held then stand for its table).
struct Table {
    TempFolder folder;
    qint32 sent = 0, applied = 0;
    TGameSession session{sent, applied};
    TGameJournal journal;
    QList<QByteArray> made, taken;
    QString save() const { return folder.path() + "lastturn.sav"; }
    QString journalFile() const { return folder.path() + "lastturn.jnl"; }

    void autosave(int turn) {
        TSavedGame game = emptyGame();
        game.Turn = turn;
        game.Numbering = session.State();
        game.JournalMark = RandomHex(8);
        // The lists this table holds stand for the table the file holds.
        snapshotMade = made;
        snapshotTaken = taken;
        const bool marked =
            journal.IsOpen() ? journal.Mark(game.JournalMark) : journal.Start(journalFile(), LineKey, game.JournalMark);
        ASSERT_TRUE(marked);
        ASSERT_TRUE(writeAutosave(save(), game));
        ASSERT_TRUE(journal.Saved(game.JournalMark));
    }
    TKeptCommand send(const QByteArray &command) {
        const qint32 n = session.Keep(command);
        // Before the first autosave there is no journal yet.
        if (journal.IsOpen())
            EXPECT_TRUE(journal.Sent(n, command));
        made.append(command);
        return {n, command};
    }
    void receive(const TKeptCommand &c) {
        if (session.Arrive(c.Number) == TGameSession::TArrival::Duplicate)
            return;
        if (journal.IsOpen())
            EXPECT_TRUE(journal.Applied(c.Number, c.Command));
        taken.append(c.Command);
    }
    QList<QByteArray> snapshotMade, snapshotTaken;
};

// The table of a program started again over the folder: its autosave's lists
// and the journal's moves after it, and its numbering taken up again.
struct Restarted {
    qint32 sent = 0, applied = 0;
    TGameSession session{sent, applied};
    QList<QByteArray> made, taken;

    explicit Restarted(const Table &before) {
        TJournalledGame last;
        QString error;
        EXPECT_TRUE(ReadJournalledGame(before.save(), before.journalFile(), StreamKey, LineKey, last, error))
            << error.toStdString();
        EXPECT_TRUE(last.Whole);
        made = before.snapshotMade;
        taken = before.snapshotTaken;
        for (const TJournalEntry &e : last.Moves)
            (e.Kind == TJournalEntry::TKind::Sent ? made : taken).append(e.Command);
        session.Resume(last.Numbering);
    }
    void receive(const TKeptCommand &c) {
        if (session.Arrive(c.Number) != TGameSession::TArrival::Duplicate)
            taken.append(c.Command);
    }
    TSessionHello hello() const {
        TSessionHello h;
        QStringList f;
        for (const QByteArray &field : session.HelloCommand("ab", false, false, false).toUtf8().split('|'))
            f.append(QString::fromUtf8(field));
        EXPECT_TRUE(TGameSession::ParseHello(f, h));
        return h;
    }
};

} // namespace

TEST(JournalledGame, TheJournalKeepsItsLinesAndIsCutAtTheAutosaveOnDisk) {
    TempFolder folder;
    const QString path = folder.path() + "Saves/lastturn.jnl";
    TGameJournal journal;
    ASSERT_TRUE(journal.Start(path, LineKey, "aa11"));
    ASSERT_TRUE(journal.Sent(1, "SetLife|0|19|"));
    ASSERT_TRUE(journal.Applied(1, "Chat|Chat|Blue says: a | b|"));
    ASSERT_TRUE(journal.Numbering("e1", "e2", 1, 7));
    ASSERT_TRUE(journal.Mark("bb22"));
    ASSERT_TRUE(journal.Sent(2, "Phase|Upkeep|"));
    QList<TJournalEntry> entries;
    QString error;
    ASSERT_TRUE(ReadGameJournal(path, LineKey, entries, error)) << error.toStdString();
    ASSERT_EQ(entries.size(), 6);
    EXPECT_EQ(entries[0].Mark, "aa11");
    EXPECT_EQ(entries[2].Kind, TJournalEntry::TKind::Applied);
    EXPECT_EQ(entries[2].Command, "Chat|Chat|Blue says: a | b|");
    EXPECT_EQ(entries[3].PeerEpoch, "e2");
    EXPECT_EQ(entries[3].Applied, 7);
    EXPECT_EQ(entries[5].Number, 2);
    // Nothing readable lies in the file.
    EXPECT_FALSE(folder.read("Saves/lastturn.jnl").contains("Upkeep"));

    // The autosave with the second mark is on disk: the lines before it go,
    // and writing goes on after them.
    ASSERT_TRUE(journal.Saved("bb22"));
    ASSERT_TRUE(journal.Applied(2, "SetLife|1|3|"));
    ASSERT_TRUE(ReadGameJournal(path, LineKey, entries, error));
    ASSERT_EQ(entries.size(), 3);
    EXPECT_EQ(entries[0].Mark, "bb22");
    EXPECT_EQ(entries[2].Command, "SetLife|1|3|");
    EXPECT_FALSE(journal.Saved("aa11")) << "a mark no longer in the file";
    journal.Close();

    // A line the program was writing when it ended is passed over; a line
    // that is no entry is not.
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::Append));
    file.write("QUJD");
    file.close();
    ASSERT_TRUE(ReadGameJournal(path, LineKey, entries, error)) << error.toStdString();
    EXPECT_EQ(entries.size(), 3);
    ASSERT_TRUE(file.open(QIODevice::Append));
    file.write("\nnot a line\n");
    file.close();
    EXPECT_FALSE(ReadGameJournal(path, LineKey, entries, error));
    EXPECT_FALSE(error.isEmpty());
}

TEST(JournalledGame, ReadsTheMovesAfterTheAutosavesMarkAndTheNumberingTheyLeave) {
    Table red;
    red.session.TakeHello([] {
        TSessionHello h;
        h.Epoch = "beef";
        return h;
    }());
    red.send("SetLife|0|19|");
    red.autosave(3);
    red.receive({1, "Chat|Chat|Blue says: hi|"});
    red.send("TerminateConnection|Red|");
    red.send("Phase|Upkeep|");
    TJournalledGame last;
    QString error;
    ASSERT_TRUE(ReadJournalledGame(red.save(), red.journalFile(), StreamKey, LineKey, last, error))
        << error.toStdString();
    EXPECT_TRUE(last.Whole);
    EXPECT_EQ(last.Game.Turn, 3);
    ASSERT_EQ(last.Moves.size(), 3);
    EXPECT_EQ(last.OwnMoves, 2);
    EXPECT_EQ(last.Numbering.Sent, 3);
    EXPECT_EQ(last.Numbering.Applied, 1);
    EXPECT_EQ(last.Numbering.PeerEpoch, "beef");
    // Every command not acknowledged goes again, a farewell as a command no
    // table acts on.
    ASSERT_EQ(last.Numbering.Kept.size(), 3);
    EXPECT_EQ(last.Numbering.Kept[1].Command, ExpiredCommand);
    EXPECT_EQ(last.Numbering.Kept[2].Command, "Phase|Upkeep|");
    EXPECT_EQ(JournalledGameProgress(last), 4);

    // Without its journal, or with another autosave's, the game is read but
    // not whole.
    QFile::remove(red.journalFile());
    ASSERT_TRUE(ReadJournalledGame(red.save(), red.journalFile(), StreamKey, LineKey, last, error));
    EXPECT_FALSE(last.Whole);
    EXPECT_TRUE(last.Moves.isEmpty());
    EXPECT_EQ(last.Numbering.Sent, 1);
}

TEST(JournalledGame, TwoTablesKilledAtRandomMomentsBringEachOtherEveryCommandOnceAndInOrder) {
    for (unsigned seed = 1; seed <= 12; ++seed) {
        SCOPED_TRACE(seed);
        std::mt19937 dice(seed);
        Table red, blue;
        // The first hellos: each knows the other's numbering.
        TSessionHello toRed, toBlue;
        toRed.Epoch = blue.session.Epoch();
        toBlue.Epoch = red.session.Epoch();
        red.session.TakeHello(toRed);
        blue.session.TakeHello(toBlue);
        red.autosave(0);
        blue.autosave(0);
        // Commands on their way, per direction: delivered in order, later.
        QList<TKeptCommand> toB, toA;
        const int steps = 20 + int(dice() % 150);
        for (int step = 0; step < steps; ++step) {
            switch (dice() % 7) {
            case 0:
            case 1:
                toB.append(red.send("Move|r" + QByteArray::number(step) + "|"));
                break;
            case 2:
            case 3:
                toA.append(blue.send("Move|b" + QByteArray::number(step) + "|"));
                break;
            case 4:
                if (!toB.isEmpty())
                    blue.receive(toB.takeFirst());
                if (!toA.isEmpty())
                    red.receive(toA.takeFirst());
                break;
            case 5:
                // A beat each way.
                red.session.Acknowledged(blue.applied);
                blue.session.Acknowledged(red.applied);
                break;
            case 6:
                if (dice() % 3 == 0)
                    (dice() % 2 ? red : blue).autosave(step);
                break;
            }
        }
        const QList<QByteArray> madeByRed = red.made, madeByBlue = blue.made;
        // Both killed: what was on its way is gone. Both started again.
        Restarted red2(red), blue2(blue);
        EXPECT_EQ(red2.made, madeByRed);
        EXPECT_EQ(blue2.made, madeByBlue);
        const auto outRed = red2.session.TakeHello(blue2.hello());
        const auto outBlue = blue2.session.TakeHello(red2.hello());
        ASSERT_TRUE(outRed.KnowsOurs && outRed.Resumable && !outRed.NewPeerEpoch);
        ASSERT_TRUE(outBlue.KnowsOurs && outBlue.Resumable && !outBlue.NewPeerEpoch);
        for (const TKeptCommand &c : outRed.Resend)
            blue2.receive(c);
        for (const TKeptCommand &c : outBlue.Resend)
            red2.receive(c);
        EXPECT_EQ(blue2.taken, madeByRed);
        EXPECT_EQ(red2.taken, madeByBlue);
    }
}
