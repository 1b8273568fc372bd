// The Connection menu as the link comes and goes: an item is enabled exactly
// when it can act, on both tables, after every event of the link; and the
// acts that end a game ask first.
#include "core/ui/MainUnit.h"
#include "session/ui/GameLinkWatch.h"
#include "session/ui/GameSockets.h"
#include "support/QtPrint.h"
#include "support/ServerProcess.h"
#include "support/TwoTables.h"

#include <QAction>
#include <QMenu>
#include <gtest/gtest.h>

namespace {

// The items enabled, in menu order.
QString Enabled(TForm1 &f) {
    QStringList on;
    for (QAction *a : f.Connection1->actions())
        if (!a->isSeparator() && a->isEnabled())
            on << a->objectName();
    return on.join(' ');
}

const QString Everything = "miPing Disconnect1 miReconnect miLeaveGame miCompareTables miResynchronise";
// A lost link: the game stays, the tries can be stopped; nothing reaches the other table.
const QString LinkDown = "Disconnect1 miReconnect miLeaveGame";
// Tries stopped or given up: the game only.
const QString GameOnly = "miReconnect miLeaveGame";

bool Said(TForm1 &f, const QString &part) {
    return ChatLines(f).join('\n').contains(part);
}

class ConnectionMenu : public ::testing::Test {
protected:
    void SetUp() override {
        for (TForm1 *f : {&t.H(), &t.J()}) {
            f->LinkWatch->RetryMs = 300;
            f->LinkWatch->AttemptWaitMs = 2000;
        }
    }
    // Both tables show these items enabled (waiting for the link to settle).
    ::testing::AssertionResult Shows(const QString &host, const QString &joiner) {
        if (WaitUntil([&] { return Enabled(t.H()) == host && Enabled(t.J()) == joiner; }, 15000))
            return ::testing::AssertionSuccess();
        return ::testing::AssertionFailure() << "host: " << Enabled(t.H()).toStdString()
                                             << "\njoiner: " << Enabled(t.J()).toStdString() << "\n-- host:\n"
                                             << ChatLines(t.H()).join('\n').toStdString() << "\n-- joiner:\n"
                                             << ChatLines(t.J()).join('\n').toStdString();
    }
    // Cuts the joiner's connection at the host's hub; both ends see it close.
    void CutLink() {
        const quint16 joinerPort = t.J().ClientSocket->FCon.LocalPort();
        for (TLTcp::Socket s : t.H().ServerSocket->FCon.Connections())
            if (s->peerPort() == joinerPort)
                s->abort();
    }
    TwoTables t;
};

} // namespace

TEST_F(ConnectionMenu, FollowsEveryEventOfTheLinkOnBothTables) {
    // No game yet: nothing to ping, leave or reconnect.
    EXPECT_EQ(Enabled(t.H()), "");
    EXPECT_EQ(Enabled(t.J()), "");

    // Hosting alone: the own link is up, but nobody is at the other end.
    t.port = HostOnPanel(*t.host);
    ASSERT_TRUE(Shows("Disconnect1", ""));

    // The other player dials in: everything acts on both tables.
    DialOnPanel(*t.joiner, t.port);
    ASSERT_TRUE(Shows(Everything, Everything));

    // The link drops: both keep the game and try to get it back.
    const quint16 hostPort = t.J().LastDialPort;
    t.J().LastDialPort = RefusingLoopbackPort(); // refused until put back
    CutLink();
    ASSERT_TRUE(Shows(LinkDown, LinkDown));

    // Disconnect stops the joiner's tries: Reconnect or Leave Game remain.
    t.J().Disconnect1->trigger();
    EXPECT_TRUE(Said(t.J(), "Stopped reconnecting to Red."));
    ASSERT_TRUE(Shows(LinkDown, GameOnly));

    // Reconnect by hand brings it back: everything acts again.
    t.J().LastDialPort = hostPort;
    t.J().miReconnect->trigger();
    ASSERT_TRUE(Shows(Everything, Everything));

    // Disconnect, answered no, changes nothing.
    t.joinerPrompts.YesNoAnswers = {TPrompts::Answer::No};
    t.J().Disconnect1->trigger();
    EXPECT_EQ(t.joinerPrompts.Questions.last(), "Disconnect");
    PumpEvents(200);
    ASSERT_TRUE(Shows(Everything, Everything));
    EXPECT_EQ(t.J().PlayerList.size(), 2);

    // Answered yes: the game's link closes on both tables and nothing is
    // left to ping, compare, reconnect or leave.
    t.joinerPrompts.YesNoAnswers = {TPrompts::Answer::Yes};
    t.J().Disconnect1->trigger();
    ASSERT_TRUE(WaitUntil([&] { return Said(t.H(), "Blue left the game."); }))
        << ChatLines(t.H()).join('\n').toStdString();
    ASSERT_TRUE(Shows("", ""));
    // A shortcut of a greyed item does nothing.
    t.J().miPing->trigger();
    EXPECT_FALSE(t.J().AwaitingPong);
}

TEST_F(ConnectionMenu, LeavingAsksAndThenGreysTheGame) {
    ASSERT_TRUE(t.ConnectThroughPanel());
    ASSERT_TRUE(Shows(Everything, Everything));

    t.hostPrompts.YesNoAnswers = {TPrompts::Answer::No};
    t.H().miLeaveGame->trigger();
    EXPECT_EQ(t.hostPrompts.Questions.last(), "Leave Game");
    EXPECT_TRUE(t.hostPrompts.QuestionTexts.last().contains("Blue"))
        << t.hostPrompts.QuestionTexts.last().toStdString();
    EXPECT_EQ(t.H().PlayerList.size(), 2);
    EXPECT_FALSE(Said(t.H(), "You left the game"));

    t.hostPrompts.YesNoAnswers = {TPrompts::Answer::Yes};
    t.H().miLeaveGame->trigger();
    EXPECT_TRUE(Said(t.H(), "You left the game with Blue."));
    ASSERT_TRUE(WaitUntil([&] { return Said(t.J(), "Red left the game."); }))
        << ChatLines(t.J()).join('\n').toStdString();
    ASSERT_TRUE(Shows("", ""));
}

// The window's close button and Play > Quit ask while a game is on the
// table; answered no, the program goes on.
TEST_F(ConnectionMenu, ClosingTheWindowInAGameAsksFirst) {
    ASSERT_TRUE(t.ConnectThroughPanel());
    TForm1 &f = t.H();
    f.show();
    bool closed = false;
    QObject::connect(&f, &TForm1::Closed, [&] { closed = true; });
    t.hostPrompts.YesNoAnswers = {TPrompts::Answer::No};
    f.miQuit->trigger();
    EXPECT_EQ(t.hostPrompts.Questions.last(), "Quit");
    EXPECT_TRUE(t.hostPrompts.QuestionTexts.last().contains("The game with Blue ends"))
        << t.hostPrompts.QuestionTexts.last().toStdString();
    EXPECT_FALSE(closed);
    EXPECT_TRUE(f.isVisible());
    EXPECT_EQ(f.miQuit->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_Q));

    t.hostPrompts.YesNoAnswers = {TPrompts::Answer::Yes};
    EXPECT_TRUE(f.close());
    EXPECT_TRUE(closed);
}
