// Two programs host and dial each other through their New Game dialogs.
#include "core/ui/Instance.h"
#include "core/ui/MainUnit.h"
#include "gamesetup/ui/NewGameDialog.h"
#include "platform/ui/Prompts.h"
#include "session/ui/GameSockets.h"
#include "support/EventLoopGap.h"
#include "support/FaultProxy.h"
#include "support/ServerProcess.h"
#include "support/TwoTables.h"

#include <QAction>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <gtest/gtest.h>

namespace {

// What the joiner's set-up with no deck loaded sends.
const QStringList kBlueSetsUp = {"ClearDeck|1|4|",
                                 "ClearDeck|1|5|",
                                 "ClearDeck|1|6|",
                                 "Chat|Status|Blue is ready to play.|",
                                 "ResizeArea|1|6|160|",
                                 "ResizeArea|1|5|160|",
                                 "UpdateDeckLabels|",
                                 "SetSecurityCode|1|0|",
                                 "Chat|Turn|Blue's deck has a security code of 0.|",
                                 "Chat|Game|Blue shuffles Blue's library.|"};

} // namespace

TEST(TwoTablesConnection, HostDialChatPingDisconnectAndAgain) {
    TwoTables t;
    ASSERT_TRUE(t.ConnectThroughPanel());
    EXPECT_EQ(t.H().PlayerList, QStringList({"Red", "Blue"}));
    EXPECT_EQ(t.J().PlayerList, QStringList({"Red", "Blue"}));
    EXPECT_EQ(t.H().PlayerNumber, 0);
    EXPECT_EQ(t.J().PlayerNumber, 1);
    EXPECT_EQ(t.H().Player[1].Name, "Blue");
    EXPECT_FALSE(t.joiner->Form2->isVisible()) << "the joiner's dialog set the game up";
    EXPECT_TRUE(t.J().Connection1->menuAction()->isVisible());
    ASSERT_TRUE(WaitUntil([&] { return t.host->Form2->lbPlayers->count() == 2; }, 3000));
    ASSERT_TRUE(WaitUntil([&] { return EchoedCommands(*t.host).size() >= 2 + kBlueSetsUp.size(); }, 3000));
    EXPECT_EQ(EchoedCommands(*t.host), QStringList({"AddPlayer|Blue|", "DontSendMeLoadedGamePls|"}) + kBlueSetsUp);

    // Chat with the characters the wire reserves.
    t.H().Edit1->setText("it's a|b");
    t.H().Edit1KeyDown(Qt::Key_Return, Qt::NoModifier);
    ASSERT_TRUE(WaitUntil([&] { return ChatLines(t.J()).contains("Red says: it's a|b"); }));

    // Ping and the measured lag.
    t.J().miPing->trigger();
    ASSERT_TRUE(WaitUntil([&] { return ChatLines(t.J()).last().startsWith("There is currently "); }));
    // A loopback pong comes back within a second (a busy machine may take one).
    EXPECT_TRUE(ChatLines(t.J()).last() == "There is currently less than a second of lag." ||
                ChatLines(t.J()).last() == "There is currently 1 second of lag.")
        << ChatLines(t.J()).last().toStdString();

    // The joiner disconnects: both sides end cleanly.
    t.J().Disconnect1->trigger();
    ASSERT_TRUE(WaitUntil([&] { return !t.J().ClientConnected() && !t.H().ClientConnected(); }));
    ASSERT_TRUE(WaitUntil([&] { return ChatLines(t.J()).contains("The connection to the other table closed."); }));
    EXPECT_TRUE(ChatLines(t.H()).contains("Blue disconnects."));
    // The host hears who left and what it means, not only that a socket closed.
    EXPECT_TRUE(
        ChatLines(t.H()).contains("Blue left the game.  Your table stays as it is; the game's link is closed."));
    EXPECT_FALSE(ChatLines(t.H()).contains("The connection to the other table closed."));
    EXPECT_FALSE(t.H().ServerSocket->FCon.Listening());
    for (TForm2 *d : {t.host->Form2.get(), t.joiner->Form2.get()})
        EXPECT_TRUE(d->rbDial->isEnabled() && d->bDial->isEnabled() && d->rbHost->isEnabled() && d->bHost->isEnabled());

    // And again, the other way round.
    HostAndDial(*t.joiner, *t.host); // Blue hosts now
    ASSERT_TRUE(WaitUntil([&] { return t.H().PlayerList.size() == 2 && t.J().PlayerList.size() == 2; }));
    EXPECT_EQ(t.J().PlayerList, QStringList({"Blue", "Red"}));
    EXPECT_EQ(t.H().PlayerList, QStringList({"Blue", "Red"}));
    EXPECT_EQ(t.J().PlayerNumber, 0);
    EXPECT_EQ(t.H().PlayerNumber, 1);
}

// Dialling a name other than the loopback address completes the direct
// connection: the route and the fresh-game request go once.
TEST(TwoTablesConnection, ADialToAnotherAddressSetsTheGameUpOnce) {
    TwoTables t;
    ASSERT_TRUE(t.ConnectThroughPanel("localhost"));
    EXPECT_TRUE(t.J().DirectConnect);
    EXPECT_FALSE(t.J().ServerBasedGame);
    PumpEvents(100);
    EXPECT_EQ(EchoedCommands(*t.host), QStringList({"ServerBasedGame|0|", "DontSendMeLoadedGamePls|"}) + kBlueSetsUp +
                                           QStringList({"AddPlayer|Blue|"}));
    EXPECT_TRUE(ChatLines(t.J()).contains("Handshake complete."));
}

// "Set Name..." on either table renames that player on the other one and
// says so once; a rename is no new connection.
TEST(TwoTablesConnection, ARenameIsToldAsARenameOnBothSides) {
    TwoTables t;
    ASSERT_TRUE(t.ConnectThroughPanel());
    const struct {
        TForm1 *renaming, *other;
        TScriptedPrompts *prompts;
        qint32 seat;
        const char *old, *now;
    } rows[] = {{&t.H(), &t.J(), &t.hostPrompts, 0, "Red", "Crimson"},
                {&t.J(), &t.H(), &t.joinerPrompts, 1, "Blue", "Azure"}};
    for (const auto &r : rows) {
        SCOPED_TRACE(r.now);
        r.prompts->InputAnswers = {r.now};
        r.renaming->miSetName->trigger();
        const QString told = QString(r.old) + " changes name to " + r.now + ".";
        ASSERT_TRUE(WaitUntil([&] { return ChatLines(*r.other).contains(told); }));
        PumpEvents(100);
        EXPECT_EQ(r.other->Player[r.seat].Name, r.now);
        EXPECT_EQ(ChatLines(*r.other).filter("has connected").size(), 0)
            << ChatLines(*r.other).join("\n").toStdString();
        EXPECT_EQ(ChatLines(*r.other).filter(told).size(), 1);
        EXPECT_TRUE(ChatLines(*r.renaming).contains(told));
    }
    EXPECT_EQ(t.H().PlayerList.value(1), "Azure");
}

// The New Game dialog's dial to an address that drops every attempt holds
// nothing: the window answers throughout, Cancel gives the dial up, and an
// unanswered dial is given up after the client's wait with a line.
TEST(TwoTablesConnection, ADialThatHangsHoldsNothingAndCanBeCancelled) {
    TwoTables t;
    FaultProxy silent("127.0.0.1", RefusingLoopbackPort());
    silent.SetAdmit(FaultProxy::Admit::Ignore);
    ASSERT_TRUE(silent.Listen());
    TForm2 &d = *t.joiner->Form2;
    TForm1 &j = t.J();
    j.ClientSocket->ConnectWaitMs = 1500;
    d.show();
    d.rbDial->click();
    d.ebIP->setText("localhost");
    d.ebDialPort->setText(QString::number(silent.port()));
    const int logLines = int(GameLogLines(t.joinerFolder).size());

    EventLoopGap gap;
    gap.Start();
    QElapsedTimer click;
    click.start();
    // The port the system picked lies beyond the panel's typed range.
    d.OpenLink(silent.port());
    const qint64 clickMs = click.elapsed();
    EXPECT_TRUE(j.ClientSocket->FCon.Dialling());
    EXPECT_TRUE(d.PanelDialPending);
    PumpEvents(500);
    d.bCancel->click();
    gap.Stop();
    EXPECT_FALSE(d.PanelDialPending);
    EXPECT_FALSE(j.ClientSocket->FCon.Dialling());
    EXPECT_TRUE(d.rbDial->isEnabled() && d.bDial->isEnabled());
    RecordProperty("clickMs", int(clickMs));
    RecordProperty("worstGapMs", int(gap.WorstMs()));
    // A dial that held the window would hold it for its whole wait (1.5 s);
    // the bound leaves room for a busy machine.
    EXPECT_LT(gap.WorstMs(), 250) << "the window answers while the dial hangs";
    EXPECT_LT(gap.WorstRawMs(), 1000);
    // Cancelled: nothing went out and nothing connects late.
    silent.SetAdmit(FaultProxy::Admit::Accept);
    PumpEvents(300);
    EXPECT_FALSE(j.ClientConnected());
    EXPECT_EQ(GameLogLines(t.joinerFolder).mid(logLines).filter("AddPlayer").size(), 0);

    // Left to itself, an unanswered dial is given up after the wait.
    silent.SetAdmit(FaultProxy::Admit::Ignore);
    d.show();
    d.OpenLink(silent.port());
    ASSERT_TRUE(WaitUntil([&] { return !d.PanelDialPending; }, 5000));
    EXPECT_TRUE(ChatLines(j).contains("Could not connect to localhost on port " + QString::number(silent.port()) +
                                      ": no answer within 2 seconds."))
        << ChatLines(j).join('\n').toStdString();
    EXPECT_FALSE(j.ClientSocket->FCon.Dialling());
    EXPECT_TRUE(d.bDial->isEnabled());
}

// The dialog's player list and the Connection menu follow the game: a player
// who left is listed no more, and Reconnect and Leave Game are offered only
// while there is a game.
TEST(TwoTablesConnection, ThePlayerListAndTheConnectionMenuFollowTheGame) {
    TwoTables t;
    const auto offered = [](TForm1 &f) {
        emit f.Connection1->aboutToShow();
        const bool both = f.miReconnect->isEnabled() && f.miLeaveGame->isEnabled();
        const bool neither = !f.miReconnect->isEnabled() && !f.miLeaveGame->isEnabled();
        emit f.Connection1->aboutToHide();
        return both ? 1 : neither ? 0 : -1;
    };
    EXPECT_EQ(offered(t.H()), 0);
    ASSERT_TRUE(t.ConnectThroughPanel());
    TForm2 &hostDialog = *t.host->Form2;
    hostDialog.show();
    ASSERT_TRUE(WaitUntil([&] { return hostDialog.lbPlayers->count() == 2; }));
    EXPECT_EQ(offered(t.H()), 1);
    EXPECT_EQ(offered(t.J()), 1);

    t.J().Disconnect1->trigger();
    ASSERT_TRUE(WaitUntil([&] { return hostDialog.lbPlayers->count() == 0; }, 3000)) << hostDialog.lbPlayers->count();
    EXPECT_TRUE(t.H().PlayerList.isEmpty());
    EXPECT_EQ(offered(t.H()), 0);
    EXPECT_EQ(offered(t.J()), 0);
    // Off the menu as well: a key reaches nothing that cannot act.
    EXPECT_FALSE(t.J().miReconnect->isEnabled());
}

// Opening Direct Connect during a game asks first; declined, nothing happens.
TEST(TwoTablesConnection, OpeningDirectConnectDuringAGameAsksFirst) {
    TwoTables t;
    ASSERT_TRUE(t.ConnectThroughPanel());
    t.host->Form2->hide();
    const qsizetype lines = ChatLines(t.J()).size();
    t.hostPrompts.YesNoAnswers = {TPrompts::Answer::No};
    t.H().miNewGame->trigger();
    EXPECT_EQ(t.hostPrompts.Questions.last(), "Direct Connect");
    EXPECT_TRUE(t.hostPrompts.QuestionTexts.last().contains("Blue"))
        << t.hostPrompts.QuestionTexts.last().toStdString();
    EXPECT_FALSE(t.host->Form2->isVisible());
    PumpEvents(200);
    EXPECT_FALSE(ChatLines(t.J()).mid(lines).join('\n').contains("starting a new game"));
    EXPECT_TRUE(t.H().ClientConnected() && t.J().ClientConnected());

    t.hostPrompts.YesNoAnswers = {TPrompts::Answer::Yes};
    t.H().miNewGame->trigger();
    EXPECT_TRUE(t.host->Form2->isVisible());
    ASSERT_TRUE(WaitUntil([&] { return ChatLines(t.J()).contains("Red is starting a new game."); }));

    // Alone, nothing is asked.
    TwoTables alone;
    alone.H().miNewGame->trigger();
    EXPECT_TRUE(alone.hostPrompts.Questions.isEmpty());
    EXPECT_TRUE(alone.host->Form2->isVisible());
}
