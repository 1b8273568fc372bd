// A saved game loaded on one table and sent to the other over loopback: both
// end with the same game, each from its own seat; declined, unasked, damaged
// and oversized transfers change nothing.
#include "core/ui/Instance.h"
#include "core/ui/MainUnit.h"
#include "gamesetup/ui/NewGameDialog.h"
#include "platform/Cipher.h"
#include "platform/ui/LayeredImage.h"
#include "saves/SavedGame.h"
#include "support/SavedRecords.h"
#include "support/TwoTables.h"

#include <QAction>
#include <QMenu>
#include <gtest/gtest.h>

namespace {

class SavedGameTransfer : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(t.ConnectSockets());
        for (TForm1 *f : {&t.H(), &t.J()}) {
            f->Player[0].Name = "Red";
            f->Player[1].Name = "Blue";
            f->Player[0].SecurityCode = 1111;
            f->Player[1].SecurityCode = 2222;
        }
    }

    // Red's table (player 0) with cards in every zone of both records.
    void fillHostTable() {
        TForm1 &h = t.H();
        qint32 uid = 500;
        for (qint32 p = 0; p < 2; ++p)
            for (qint32 d = 0; d < ZoneCount; ++d)
                if (TLayeredImage *image = h.Player[p].Tabletop.Self[d])
                    for (int k = 0; k < 2; ++k)
                        h.CreateCard(image, 20 * k + d, 10 * d, p == 0 ? "Forest" : "Island", uid++, k == 1,
                                     d == 1 && k == 1, "", p, h.Player[p].Tabletop.Deck[d], true, "TS1", p, "Green",
                                     "1/1", false, "", d == 1 ? "note | " + QString::number(k) : QString());
        h.Player[0].Tabletop.Deck[ZoneTable].Self[0].Text = "Line one\nline two";
        h.Player[0].Life = 14;
        h.Player[1].Poison = 2;
        h.Player[0].Turn = true;
        h.Turn = 5;
    }

    QString savePath() { return t.H().SavesFolder() + "shared.sav"; }

    bool finished(TForm1 &f) { return ChatLines(f).contains("Finished loading saved game."); }

    TwoTables t;
};

} // namespace

TEST_F(SavedGameTransfer, BothTablesEndWithTheSameGame) {
    fillHostTable();
    const QString said = "Red says: keep this game";
    t.H().AddChatLine(said, "Chat");
    ASSERT_TRUE(t.H().SaveGame(savePath()));
    // Blue's hand comes back face up and untapped; Red's table kept it as it was.
    const TSavedGame hostView = TableAsSavedBy(t.H());
    EXPECT_TRUE(t.H().Player[1].Tabletop.Deck[ZoneHand].Self[1].Turned);
    TSavedGame joinerView = hostView;
    TakeOtherSeat(joinerView);
    // The host plays on; the load brings the saved table back.
    t.H().Player[0].Life = 3;
    t.H().InitializeAll();

    t.hostPrompts.FileAnswers = {savePath()};
    t.H().LoadGame1Click();
    ASSERT_TRUE(WaitUntil([&] { return finished(t.J()) && finished(t.H()); }, 10000));
    // The asker is told at once what it offered, and then the answer.
    EXPECT_TRUE(ChatLines(t.H()).contains(
        "Offering Blue the saved game shared.sav; both tables hold it if Blue agrees.  Until then the game on the "
        "table goes on."));
    EXPECT_TRUE(ChatLines(t.H()).contains("Blue agreed: sending the saved game shared.sav to both tables..."));
    EXPECT_TRUE(t.joinerPrompts.Questions.contains("Load Saved Game"));
    EXPECT_TRUE(ChatLines(t.H()).contains("Blue is attempting to load a game.") ||
                ChatLines(t.J()).contains("Red is attempting to load a game."));
    EXPECT_TRUE(ChatLines(t.J()).contains("Receiving loaded game..."));
    EXPECT_TRUE(ChatLines(t.H()).contains("Loaded game is being sent..."));
    // A game loaded from a file brings its chat log to both panes.
    EXPECT_EQ(ChatLines(t.J()).count(said), 1);
    EXPECT_EQ(ChatLines(t.H()).count(said), 2);

    EXPECT_EQ(TableRecords(t.H()), SavedRecords(hostView));
    EXPECT_EQ(TableRecords(t.J()), SavedRecords(joinerView));
    EXPECT_EQ(t.J().PlayerNumber, 1);
    // Red's own table is Blue's opponent table.
    EXPECT_EQ(t.J().Player[1].Tabletop.Deck[ZoneOpponentTable].Self.size(), 2);
    EXPECT_EQ(t.J().ttNet1->LayerCount(), 2);
    EXPECT_EQ(t.J().Player[1].Tabletop.Deck[ZoneOpponentTable].Self[1].Note, "note | 1");
    // The received game is loaded from memory: no working copy is left behind.
    EXPECT_FALSE(t.joinerFolder.exists("temp.tmp"));
    for (TDeck &zone : t.H().Player[0].Tabletop.Deck)
        EXPECT_FALSE(zone.Locked);
    EXPECT_FALSE(t.H().AwaitingLoadAnswer);
    EXPECT_FALSE(t.J().ReceivingLoadedGame);
}

TEST_F(SavedGameTransfer, ADeclinedGameChangesNothing) {
    fillHostTable();
    ASSERT_TRUE(t.H().SaveGame(savePath()));
    const QStringList host = TableRecords(t.H()), joiner = TableRecords(t.J());
    t.joinerPrompts.YesNoAnswers = {TPrompts::Answer::No};
    t.hostPrompts.FileAnswers = {savePath()};
    t.H().LoadGame1Click();
    const QString declined =
        "Blue does not want to play from the saved game shared.sav; the game on both tables goes on.";
    ASSERT_TRUE(WaitUntil([&] { return ChatLines(t.H()).contains(declined); }));
    EXPECT_TRUE(ChatLines(t.H()).contains("Loaded game dismissed."));
    EXPECT_TRUE(ChatLines(t.J()).contains("Loaded game dismissed."));
    EXPECT_FALSE(t.H().AwaitingLoadAnswer);
    PumpEvents(100);
    EXPECT_EQ(TableRecords(t.H()), host);
    EXPECT_EQ(TableRecords(t.J()), joiner);

    // Offered again at once: Blue is not asked again, and Red hears why.
    const qsizetype asked = t.joinerPrompts.Questions.size();
    t.hostPrompts.FileAnswers = {savePath()};
    t.H().LoadGame1Click();
    ASSERT_TRUE(WaitUntil([&] { return !t.H().AwaitingLoadAnswer; })) << ChatLines(t.H()).join('\n').toStdString();
    EXPECT_TRUE(ChatLines(t.H()).contains("Blue said no to a saved game a moment ago, so your offer of shared.sav was "
                                          "not shown; offer it again in a little while.  The game on both tables "
                                          "goes on."))
        << ChatLines(t.H()).join('\n').toStdString();
    EXPECT_EQ(t.joinerPrompts.Questions.size(), asked);
    EXPECT_EQ(TableRecords(t.H()), host);
    EXPECT_EQ(TableRecords(t.J()), joiner);
}

// While Blue is still being asked, a second offer is not put; Red hears so
// and waits for the answer to the first.
TEST_F(SavedGameTransfer, AnOfferWhileTheFirstIsAskedIsSaidToTheAsker) {
    fillHostTable();
    ASSERT_TRUE(t.H().SaveGame(savePath()));
    t.joinerPrompts.HoldQuestions = true;
    t.hostPrompts.FileAnswers = {savePath()};
    t.H().LoadGame1Click();
    ASSERT_TRUE(WaitUntil([&] { return !t.joinerPrompts.OpenQuestions.isEmpty(); }));
    // This table's own second offer waits for the first.
    t.hostPrompts.FileAnswers = {savePath()};
    t.H().LoadGame1Click();
    EXPECT_TRUE(ChatLines(t.H()).contains("A saved game is offered to Blue already; its answer is awaited."));
    // An older copy's repeat, which does not wait, gets the reason back.
    t.H().SendData("IWantToLoadAGame|");
    ASSERT_TRUE(WaitUntil([&] { return ChatLines(t.H()).join('\n').contains("Blue is still being asked"); }));
    EXPECT_TRUE(t.H().AwaitingLoadAnswer);
    EXPECT_EQ(t.joinerPrompts.OpenQuestions.size(), 1);
    ASSERT_TRUE(t.joinerPrompts.AnswerOpenQuestion(TPrompts::Answer::Yes));
    ASSERT_TRUE(WaitUntil([&] { return finished(t.J()) && finished(t.H()); }, 10000));
}

// A table whose player chose another game keeps its own and says why; the
// other table is told.
TEST_F(SavedGameTransfer, AGameOfAnotherGameIsNotTakenByTheOtherTable) {
    fillHostTable();
    ASSERT_TRUE(t.H().SaveGame(savePath()));
    t.J().GameName = "Star Trek";
    const QStringList joiner = TableRecords(t.J());
    t.hostPrompts.FileAnswers = {savePath()};
    t.H().LoadGame1Click();
    const QString here =
        "The received saved game was not loaded: it is a game of Magic, and the game chosen is Star Trek here. The "
        "table is unchanged.";
    const QString there = "The saved game that was sent was not loaded: it is a game of Magic, and the game chosen "
                          "is Star Trek on the other table. That table is unchanged.";
    ASSERT_TRUE(WaitUntil([&] { return ChatLines(t.H()).contains(there); }, 10000));
    EXPECT_TRUE(ChatLines(t.J()).contains(here));
    EXPECT_EQ(TableRecords(t.J()), joiner);
    EXPECT_FALSE(t.J().ReceivingLoadedGame);
}

TEST_F(SavedGameTransfer, UnaskedRequestsAndTransfersAreIgnored) {
    fillHostTable();
    ASSERT_TRUE(t.H().SaveGame(savePath()));
    t.H().LoadedFileName = savePath();
    const QStringList host = TableRecords(t.H()), joiner = TableRecords(t.J());

    // Nobody offered a game: the request is not answered.
    t.J().SendData("SendMeLoadedGamePls|");
    t.J().SendData("ReconnectMePls|");
    t.hostPrompts.YesNoAnswers = {TPrompts::Answer::No};
    ASSERT_TRUE(WaitUntil([&] {
        return ChatLines(t.H()).contains("Ignored a request for a saved game: no saved game was offered.") &&
               ChatLines(t.H()).contains("Ignored a request to send the current game again.");
    }));
    // Lines nobody asked for are dropped, in one line.
    t.H().SendData("BeginSaveFileTrasmission|0|");
    t.H().SendData("SaveFileTransmission|" + QString::fromLatin1(Encrypt("1111|2222", "quendrix")) + "|");
    t.H().SendData("EndSaveFileTransmission|");
    ASSERT_TRUE(WaitUntil([&] { return ChatLines(t.J()).contains("Ignored 3 malformed commands from Red."); }));
    EXPECT_FALSE(ChatLines(t.J()).contains("Ignored a saved game that was not asked for.")) << "folded into the count";
    EXPECT_EQ(TableRecords(t.H()), host);
    EXPECT_EQ(TableRecords(t.J()), joiner);
    EXPECT_FALSE(t.joinerFolder.exists("temp.tmp"));
    EXPECT_FALSE(t.hostFolder.exists("Games/Magic/Saves/reconnect.bak"));
}

TEST_F(SavedGameTransfer, DamagedOrOversizedTransfersLeaveTheTable) {
    fillHostTable();
    TForm1 &j = t.J();
    const QStringList joiner = TableRecords(j);

    // Accepted, but the game names a set outside its folder.
    TSavedGame hostile = TableAsSaved(t.H());
    hostile.Players[0].Zones[ZoneTable].Self[0].CardSet = "..\\..\\x";
    j.ReceiveIWantToLoadAGame({"IWantToLoadAGame"});
    ASSERT_TRUE(WaitUntil([&] { return j.ReceivingLoadedGame; }));
    for (const QByteArray &line : SavedGameLines(hostile, "quendrix"))
        j.ReceiveSaveFileTransmission({"SaveFileTransmission", QString::fromLatin1(line)});
    j.ReceiveEndSaveFileTransmission({"EndSaveFileTransmission"});
    EXPECT_EQ(TableRecords(j), joiner);
    EXPECT_TRUE(ChatLines(j).last().endsWith("The table is unchanged."));

    // Accepted, but larger than any saved game: dropped, and the end ignored.
    j.ReceiveIWantToLoadAGame({"IWantToLoadAGame"});
    ASSERT_TRUE(WaitUntil([&] { return j.ReceivingLoadedGame; }));
    j.ReceiveSaveFileTransmission({"SaveFileTransmission", QString(MaxSavedGameBytes, 'A')});
    EXPECT_FALSE(j.ReceivingLoadedGame);
    EXPECT_TRUE(j.SaveGameList.isEmpty());
    j.ReceiveEndSaveFileTransmission({"EndSaveFileTransmission"});
    EXPECT_EQ(TableRecords(j), joiner);
}

TEST_F(SavedGameTransfer, AFreshGameRequestSetsTheHostUp) {
    t.H().AwaitingLoadAnswer = true;
    t.host->Form2->show();
    t.J().SendData("DontSendMeLoadedGamePls|");
    ASSERT_TRUE(WaitUntil([&] { return t.H().Action1->menuAction()->isVisible(); }));
    EXPECT_FALSE(t.host->Form2->isVisible());
    EXPECT_FALSE(t.H().AwaitingLoadAnswer);
}

// The answers to questions this table never asked change nothing: the fresh
// game request of a joiner nobody hosted for, the keep-the-save answer and
// question, a pong without a ping, and a transfer nobody accepted. Each is
// refused and the many of them make one line on the receiving table.
TEST_F(SavedGameTransfer, AnswersNobodyAskedForLeaveTheTableAsItIs) {
    fillHostTable();
    TForm1 &h = t.H();
    const QStringList host = TableRecords(h), joiner = TableRecords(t.J());
    ASSERT_EQ(h.Player[0].Tabletop.Deck[ZoneHand].Self.size(), 2);
    const qsizetype lines = ChatLines(h).size();
    const QStringList unasked = {"DontSendMeLoadedGamePls|", "YeahKeepIt|",
                                 "ShouldIKeepTheSaveGame|",  "Pong|",
                                 "SendMeLoadedGamePls|",     "BeginSaveFileTrasmission|1|",
                                 "EndSaveFileTransmission|"};
    for (int round = 0; round < 20; ++round)
        for (const QString &command : unasked)
            t.J().SendData(command);
    const QString folded = "Ignored " + QString::number(20 * unasked.size()) + " malformed commands from Blue.";
    ASSERT_TRUE(WaitUntil([&] { return ChatLines(h).contains(folded); })) << ChatLines(h).join('\n').toStdString();
    EXPECT_EQ(ChatLines(h).mid(lines).filter("Ignored").size(), 1) << ChatLines(h).mid(lines).join('\n').toStdString();
    EXPECT_EQ(TableRecords(h), host);
    EXPECT_EQ(TableRecords(t.J()), joiner);
    EXPECT_EQ(h.Player[0].Tabletop.Deck[ZoneHand].Self.size(), 2);
    EXPECT_TRUE(t.hostPrompts.Questions.isEmpty());
    EXPECT_TRUE(t.hostPrompts.Messages.isEmpty());
    EXPECT_TRUE(t.hostPrompts.Errors.isEmpty());
    EXPECT_FALSE(h.SaveGameListBytes > 0 || h.ReceivingLoadedGame);
    EXPECT_FALSE(t.hostFolder.exists("Games/Magic/Saves/autosave.bak"));

    // Hosting offers a fresh game: the joiner's request is taken up once.
    h.FreshGameOffered = true;
    t.J().SendData("DontSendMeLoadedGamePls|");
    ASSERT_TRUE(WaitUntil([&] { return !h.FreshGameOffered; }));
    EXPECT_TRUE(WaitUntil([&] { return h.Action1->menuAction()->isVisible(); }));
}
