// A game never dies while its window is open. Through the fault proxy, with
// the link watch's times scaled down: an outage longer than the quick tries
// ends with both tables back by themselves; a central link that is lost
// (stalled past its silence, or closed) is dialled again and logged in
// again, in a direct game too; a joiner or a host killed and started again
// over its own folder finds its game where it played it, and nothing is
// replaced unasked; a returning partner whose old connection still seems
// open is taken back, not refused; and a flapping minute is one line.
#include "LinkFaultFixture.h"
#include "support/SavedRecords.h"

#include <QLabel>
#include <QTextBlock>
#include <QTextEdit>

namespace {

struct Continuity : LinkFaultFixture {
    // The quick tries last ms; then one try every slowMs.
    void ShortQuickTries(int ms, int slowMs) {
        for (TForm1 *f : {&t.H(), &t.J()}) {
            f->LinkWatch->QuickTriesMs = ms;
            f->LinkWatch->SlowRetryMs = slowMs;
        }
    }
    // A started direct game in which the joiner has drawn and the host lost
    // a life; both tables hold its identity (and so their autosaves).
    void PlayALittle() {
        StartDirect();
        t.J().miDrawClick();
        t.H().miLifeDownClick();
        ASSERT_TRUE(AwaitEqual(10000)) << GameDifference(t.H(), t.J()).toStdString();
        ASSERT_TRUE(WaitUntil([&] { return t.J().GameIdentity == t.H().GameIdentity; }));
    }
    static QStringList LobbyPane(TInstance &app) {
        QStringList lines;
        for (QTextBlock b = app.xmppChatForm->RichMemo1->document()->begin(); b.isValid(); b = b.next())
            lines << b.text();
        return lines;
    }
};

} // namespace

// The quick tries end while the route is still refused; the tries go on at
// the slow pace, said once; the route comes back and so does the game, with
// no click, every move of both sides on both tables.
TEST_F(Continuity, AnOutageLongerThanTheQuickTriesEndsWithBothTablesBackByThemselves) {
    StartDirect();
    ShortQuickTries(1500, 1000);
    proxy->SetAdmit(FaultProxy::Admit::Refuse);
    proxy->CloseAll();
    ASSERT_TRUE(WaitUntil([&] { return t.H().LinkWatch->Down() && t.J().LinkWatch->Down(); })) << Trace();
    MovesOnBothSides();
    ASSERT_TRUE(WaitUntil(
        [&] { return Said(t.J(), "Still trying to reach Red every 1 s; your moves wait on your table."); }, 10000))
        << Trace();
    // Well past the quick tries: the tries go on, and the menu's way out
    // and way back stay at hand.
    PumpEvents(2500);
    EXPECT_TRUE(t.J().LinkWatch->Trying()) << Trace();
    EXPECT_TRUE(t.J().miReconnect->isEnabled());
    EXPECT_TRUE(t.J().miLeaveGame->isEnabled());
    MovesOnBothSides();
    proxy->SetAdmit(FaultProxy::Admit::Accept);
    // Back within a slow try and its wait, with a wide margin for a busy machine.
    ASSERT_TRUE(AwaitEqual(t.J().LinkWatch->SlowRetryMs + t.J().LinkWatch->AttemptWaitMs + 15000))
        << GameDifference(t.H(), t.J()).toStdString() << Trace();
    ExpectBothSidesMoves(18, 22, 2);
    for (TForm1 *f : {&t.H(), &t.J()}) {
        EXPECT_FALSE(Said(*f, "Could not reconnect")) << Trace();
        EXPECT_FALSE(Said(*f, "no way left")) << Trace();
        EXPECT_EQ(Count(*f, "Still trying"), f == &t.J() ? 1 : 0) << Trace();
    }
    // The host waits without a limit.
    EXPECT_TRUE(Said(t.H(), "Waiting for Blue to connect to your table again...")) << Trace();
}

// A relayed game whose central server is gone longer than the quick tries,
// then restarted (with TLS): both lobbies log in again by themselves and the
// game resumes.
TEST_F(Continuity, ACentralServerRestartedAfterTheQuickTriesBringsTheRelayedGameBack) {
    StartRelayed();
    ShortQuickTries(1500, 1000);
    central->stop();
    ASSERT_TRUE(WaitUntil([&] { return t.H().LinkWatch->Down() && t.J().LinkWatch->Down(); })) << Trace();
    MovesOnBothSides();
    ASSERT_TRUE(AwaitBothSay("Still trying to reach %1 every 1 s", 10000)) << Trace();
    ASSERT_TRUE(central->restart()) << central->log().toStdString();
    ASSERT_TRUE(AwaitEqual(30000)) << GameDifference(t.H(), t.J()).toStdString() << Trace();
    ExpectBothSidesMoves(19, 21, 1);
    for (TInstance *app : {t.host.get(), t.joiner.get()}) {
        EXPECT_TRUE(lobby(*app).CentralServerSocket.Up());
        EXPECT_EQ(lobby(*app).CentralServerSocket.Privacy(), TLinkPrivacy::Private);
        EXPECT_EQ(app->xmppChatForm->lbCentralServerLink->text(), "Central server: private (TLS)");
        EXPECT_TRUE(LobbyPane(*app).contains("Logged in to the central server again.")) << Trace();
    }
    EXPECT_TRUE(t.H().ServerBasedGame && t.J().ServerBasedGame);
    MovesOnBothSides();
    ASSERT_TRUE(AwaitEqual(10000)) << GameDifference(t.H(), t.J()).toStdString() << Trace();
}

// A direct game whose players are also logged in to the central server:
// the central link stalls past its silence (a sleeping laptop), then closes
// outright; each time the lobby dials again and logs in again by itself,
// and the game, which never ran through it, goes on untouched.
TEST_F(Continuity, TheCentralLinkComesBackAfterASilenceAndAfterAClose) {
    StartDirect();
    CentralProcess server;
    ASSERT_TRUE(server.ok()) << server.log().toStdString();
    FaultProxy route("127.0.0.1", server.port());
    ASSERT_TRUE(route.Listen());
    TLobbyGames &red = lobby(*t.host);
    t.host->xmppChatForm->ebUserName->setText("Red");
    red.SetAccount("Red@localhost");
    ASSERT_TRUE(red.ConnectCentralServer("127.0.0.1", QString::number(route.port()), "Red", "pw", false));
    ASSERT_TRUE(WaitUntil([&] { return red.CentralServerSocket.Up(); }, 10000)) << Trace();
    TSTCPClient &link = red.CentralServerSocket;
    link.tiCentralServerConnect.setInterval(1000);
    link.HeartbeatMs = 300;
    link.SilentSayMs = 1000;
    link.SilentLostMs = 2500;
    link.ReturnPace.FirstMs = 200;
    link.ReturnPace.MaxMs = 1000;

    route.Stall(true);
    ASSERT_TRUE(WaitUntil([&] { return Said(t.H(), "the connection is taken for lost."); }, 10000)) << Trace();
    EXPECT_EQ(link.Privacy(), TLinkPrivacy::Down);
    EXPECT_EQ(t.host->xmppChatForm->lbCentralServerLink->text(), "Central server: not connected (trying again)");
    MovesOnBothSides();
    route.Stall(false);
    ASSERT_TRUE(WaitUntil([&] { return link.Up(); }, 15000)) << Trace();
    EXPECT_TRUE(Said(t.H(), "Connected to the central server again.")) << Trace();
    EXPECT_EQ(t.host->xmppChatForm->lbCentralServerLink->text(), "Central server: private (TLS)");

    // Closed outright, and refused for a while.
    const qsizetype before = ChatLines(t.H()).size();
    route.SetAdmit(FaultProxy::Admit::Refuse);
    route.CloseAll();
    ASSERT_TRUE(WaitUntil([&] { return !link.Connected(); })) << Trace();
    PumpEvents(2000);
    route.SetAdmit(FaultProxy::Admit::Accept);
    ASSERT_TRUE(WaitUntil([&] { return link.Up(); }, 15000)) << Trace();
    const QString since = ChatLines(t.H()).mid(before).join('\n');
    EXPECT_TRUE(since.contains("Connected to the central server again.")) << Trace();
    // The refused tries are not said one by one, nor in a developer's words.
    EXPECT_FALSE(since.contains("Error on connect")) << Trace();
    EXPECT_LE(since.count("refused"), 1) << Trace();
    EXPECT_TRUE(LobbyPane(*t.host).contains("Logged in to the central server again."));

    // The direct game was never touched.
    EXPECT_FALSE(t.H().ServerBasedGame || t.J().ServerBasedGame);
    ASSERT_TRUE(AwaitEqual(10000)) << GameDifference(t.H(), t.J()).toStdString() << Trace();
    ExpectBothSidesMoves(19, 21, 1);
}

// A log-in the server refuses leaves no link: no word of its silence, and
// the lobby does not show a private link that is not there.
TEST_F(Continuity, ARefusedLogInLeavesNoLinkAndNoSilenceLines) {
    CentralProcess server;
    ASSERT_TRUE(server.ok()) << server.log().toStdString();
    const QString port = QString::number(server.port());
    TLobbyGames &red = lobby(*t.host), &blue = lobby(*t.joiner);
    red.SetAccount("Red@localhost");
    ASSERT_TRUE(red.ConnectCentralServer("127.0.0.1", port, "Red", "pw", false));
    ASSERT_TRUE(WaitUntil([&] { return red.CentralServerSocket.Up(); }, 10000)) << Trace();
    // Another program logs in to Red's account with a wrong password.
    blue.SetAccount("Red@localhost");
    t.joiner->xmppChatForm->ebUserName->setText("Red");
    TSTCPClient &link = blue.CentralServerSocket;
    link.HeartbeatMs = 300;
    link.SilentSayMs = 1000;
    link.SilentLostMs = 2500;
    ASSERT_TRUE(blue.ConnectCentralServer("127.0.0.1", port, "Red", "wrong", true));
    ASSERT_TRUE(WaitUntil([&] { return LobbyPane(*t.joiner).join('\n').contains("did not let you in"); }, 10000))
        << LobbyPane(*t.joiner).join('\n').toStdString();
    ASSERT_TRUE(WaitUntil([&] { return link.Privacy() == TLinkPrivacy::Down; })) << Trace();
    EXPECT_EQ(t.joiner->xmppChatForm->lbCentralServerLink->text(), "Central server: not connected");
    PumpEvents(link.SilentLostMs + 1000);
    EXPECT_FALSE(Said(t.J(), "No answer from the central server")) << Trace();
    EXPECT_FALSE(link.Connected());
    EXPECT_FALSE(link.Returning()) << "a refused log-in is not tried again by itself";
    EXPECT_TRUE(red.CentralServerSocket.Up());
}

// The joiner's program killed and started again over its own folder: it
// dials the host where it played, proves its seat and is offered its game;
// both players are asked, and both tables end the same.
TEST_F(Continuity, ADirectJoinerStartedAgainFindsItsGameByItself) {
    PlayALittle();
    const QStringList hostTable = TableRecords(t.H());
    t.KillAndRestartJoiner();
    ASSERT_TRUE(WaitUntil([&] { return t.H().LinkWatch->Down(); })) << Trace();
    PrepareSeat(1, false);
    // What the program does once its window is up: no dial by hand.
    t.J().LinkWatch->ReturnToLastGame();
    EXPECT_TRUE(Said(t.J(), "Your last game with Red was cut off: looking for Red's table at 127.0.0.1 port " +
                                QString::number(proxy->port())))
        << Trace();
    ASSERT_TRUE(WaitUntil([&] { return Said(t.J(), "You play on from Red's table"); }, 20000)) << Trace();
    EXPECT_TRUE(t.hostPrompts.Questions.contains("Resume the Game"));
    EXPECT_TRUE(t.joinerPrompts.Questions.contains("Resume the Game"));
    EXPECT_FALSE(t.hostPrompts.Questions.contains("Someone Takes Blue's Seat")) << "it proved its seat";
    ASSERT_TRUE(AwaitEqual(10000)) << GameDifference(t.H(), t.J()).toStdString() << Trace();
    EXPECT_EQ(TableRecords(t.H()), hostTable) << "the host's table was not replaced";
    EXPECT_EQ(t.J().Player[1].Tabletop.Deck[ZoneHand].Self.size(), 1);
    EXPECT_FALSE(t.J().LinkWatch->Returning());
    EXPECT_FALSE(t.J().ServerBasedGame);
    MovesOnBothSides();
    ASSERT_TRUE(AwaitEqual(10000)) << GameDifference(t.H(), t.J()).toStdString() << Trace();
}

// The joiner of a relayed game started again logs in: it says hello through
// the relay itself, so the host, whose next hello is far off, hears of it
// at once and is asked; both play on from the host's table.
TEST_F(Continuity, ARelayedJoinerStartedAgainIsNotKeptWaitingForTheHostsNextHello) {
    StartRelayed();
    t.J().miDrawClick();
    t.H().miLifeDownClick();
    ASSERT_TRUE(AwaitEqual(10000)) << GameDifference(t.H(), t.J()).toStdString();
    ASSERT_TRUE(WaitUntil([&] { return t.J().GameIdentity == t.H().GameIdentity; }));
    TGameLinkWatch &red = *t.H().LinkWatch;
    red.RetryMs = red.RetryMaxMs = 600000;
    t.KillAndRestartJoiner();
    ASSERT_TRUE(
        WaitUntil([&] { return Said(t.H(), "Waiting for Blue's table to answer through the central server"); }, 15000))
        << Trace();
    PrepareSeat(1, false);
    TLobbyGames &blue = lobby(*t.joiner);
    t.joiner->xmppChatForm->ebUserName->setText("Blue");
    blue.SetAccount("Blue@localhost");
    ASSERT_TRUE(blue.ConnectCentralServer("127.0.0.1", QString::number(proxy->port()), "Blue", "pw", true));
    ASSERT_TRUE(WaitUntil([&] { return Said(t.J(), "You play on from Red's table"); }, 15000)) << Trace();
    EXPECT_TRUE(t.hostPrompts.Questions.contains("Resume the Game"));
    EXPECT_TRUE(t.joinerPrompts.Questions.contains("Resume the Game"));
    ASSERT_TRUE(AwaitEqual(10000)) << GameDifference(t.H(), t.J()).toStdString() << Trace();
    EXPECT_TRUE(t.H().ServerBasedGame && t.J().ServerBasedGame);
    MovesOnBothSides();
    ASSERT_TRUE(AwaitEqual(10000)) << GameDifference(t.H(), t.J()).toStdString() << Trace();
}

// The joiner started again, and the host says no: nothing is replaced on
// either table, and the joiner is told.
TEST_F(Continuity, ADirectJoinerStartedAgainIsGivenNothingUnasked) {
    PlayALittle();
    const QStringList hostTable = TableRecords(t.H());
    t.hostPrompts.YesNoAnswers = {TPrompts::Answer::No};
    t.KillAndRestartJoiner();
    ASSERT_TRUE(WaitUntil([&] { return t.H().LinkWatch->Down(); })) << Trace();
    PrepareSeat(1, false);
    t.J().LinkWatch->ReturnToLastGame();
    ASSERT_TRUE(WaitUntil([&] { return Said(t.J(), "Red keeps the game on Red's table"); }, 20000)) << Trace();
    PumpEvents(500);
    EXPECT_EQ(TableRecords(t.H()), hostTable);
    EXPECT_TRUE(t.J().Player[1].Tabletop.Deck[ZoneLibrary].Self.isEmpty()) << "no game of its own was dealt";
    EXPECT_FALSE(t.joinerPrompts.Questions.contains("Resume the Game"));
}

// The host's program killed and started again over its own folder: it
// listens on its game's port again, so the joiner's own tries reach it and
// the game stays direct; the joiner, which still holds the game, is asked
// to give it, and the host to take it.
TEST_F(Continuity, ADirectHostStartedAgainListensOnItsPortAndGetsItsGameBack) {
    PlayALittle();
    const QStringList joinerTable = TableRecords(t.J());
    const qsizetype blueHand = t.J().Player[1].Tabletop.Deck[ZoneHand].Self.size();
    t.KillAndRestartHost();
    ASSERT_TRUE(WaitUntil([&] { return t.J().LinkWatch->Down(); })) << Trace();
    PrepareSeat(0, false);
    t.H().LinkWatch->ReturnToLastGame();
    EXPECT_TRUE(t.H().ServerSocket->FCon.Listening());
    EXPECT_TRUE(Said(t.H(), "your table listens on port " + QString::number(t.port) + " again")) << Trace();
    ASSERT_TRUE(WaitUntil([&] { return Said(t.H(), "You play on from Blue's table"); }, 20000)) << Trace();
    EXPECT_TRUE(t.hostPrompts.Questions.contains("Resume the Game"));
    EXPECT_TRUE(t.joinerPrompts.Questions.contains("Resume the Game"));
    ASSERT_TRUE(AwaitEqual(10000)) << GameDifference(t.H(), t.J()).toStdString() << Trace();
    EXPECT_EQ(TableRecords(t.J()), joinerTable) << "the joiner's table was not replaced";
    EXPECT_EQ(t.H().Player[1].Tabletop.Deck[ZoneHand].Self.size(), blueHand);
    EXPECT_EQ(t.H().Player[0].Life, 19);
    EXPECT_EQ(t.H().PlayerNumber, 0);
    EXPECT_FALSE(t.H().ServerBasedGame || t.J().ServerBasedGame) << "the game stays direct";
    MovesOnBothSides();
    ASSERT_TRUE(AwaitEqual(10000)) << GameDifference(t.H(), t.J()).toStdString() << Trace();
}

// The joiner's end of a stalled route goes; the host, slower to take its
// side for lost, still holds the old connection when the joiner dials
// again: the new one is its partner's return, not a third player.
TEST_F(Continuity, AReturningPartnerIsTakenBackWhileItsOldConnectionStillSeemsOpen) {
    StartDirect();
    t.H().LinkWatch->SilentLostMs = 60000;
    proxy->Stall(true, FaultProxy::TNewDials::Reach);
    ASSERT_TRUE(WaitUntil([&] { return t.J().LinkWatch->Down(); }, 10000)) << Trace();
    // The joiner's next dial reaches the host's hub through the stalled proxy.
    ASSERT_TRUE(WaitUntil([&] { return t.H().LinkWatch->Holding() || t.H().LinkWatch->Down(); }, 10000)) << Trace();
    proxy->Stall(false);
    MovesOnBothSides();
    ASSERT_TRUE(AwaitEqual(20000)) << GameDifference(t.H(), t.J()).toStdString() << Trace();
    EXPECT_FALSE(Said(t.H(), "Refused a connection")) << Trace();
    EXPECT_FALSE(Said(t.H(), "already has its two players")) << Trace();
    EXPECT_TRUE(Said(t.H(), "Blue is connected to your table again.")) << Trace();
    EXPECT_FALSE(t.hostPrompts.Questions.contains("Someone Takes Blue's Seat"));
}

// A minute of a link that keeps dropping: the first drop is said as any
// other, the rest fold into one line that counts them, and the pane does
// not fill with socket words.
TEST_F(Continuity, AFlappingLinkIsOneLineThatCounts) {
    StartDirect();
    const qsizetype hostFrom = ChatLines(t.H()).size(), joinerFrom = ChatLines(t.J()).size();
    constexpr int drops = 6;
    for (int i = 0; i < drops; ++i) {
        proxy->CloseAll();
        ASSERT_TRUE(WaitUntil([&] { return t.H().LinkWatch->Down() && t.J().LinkWatch->Down(); })) << Trace();
        if (i % 2 == 0)
            MovesOnBothSides();
        ASSERT_TRUE(AwaitEqual(20000)) << "drop " << i << GameDifference(t.H(), t.J()).toStdString() << Trace();
    }
    for (TForm1 *f : {&t.H(), &t.J()}) {
        const QStringList since = ChatLines(*f).mid(f == &t.H() ? hostFrom : joinerFrom);
        const QString other = f == &t.H() ? "Blue" : "Red";
        EXPECT_EQ(since.filter("The link to " + other + "'s table dropped").size(), 1) << Trace();
        EXPECT_TRUE(since.contains("The link to " + other + "'s table dropped " + QString::number(drops) +
                                   " times in the last minute; nothing was lost."))
            << Trace();
        for (const char *word : {"Ready and waiting", "Lost connection", "Client lost connection", "Refused",
                                 "Connection accepted", "commands sent"})
            EXPECT_EQ(since.filter(word).size(), 0) << word << Trace();
        EXPECT_LE(since.filter("table was lost").size(), 1) << Trace();
        EXPECT_LE(since.filter("Not sent yet").size(), 1) << Trace();
        EXPECT_LE(since.filter("Back in touch").size(), 1) << Trace();
        // The moves' own lines aside, a handful of lines for the whole minute.
        QStringList link;
        for (const QString &line : since)
            if (!line.contains(" says: ") && !line.contains("life") && !line.contains("poison") &&
                !line.contains("draws") && !line.contains("plays") && !line.contains("Not sent yet"))
                link << line;
        EXPECT_LE(link.size(), 8) << link.join('\n').toStdString();
    }
    ExpectBothSidesMoves(17, 23, 3);
}
