// A game whose link drops: both tables say which link was lost, nothing goes
// into the dead link, the program gets a link back (the same route first,
// then the other) and asks for the other table, so both tables end equal.
// Direct games over loopback; relayed games through the real central server
// program, stopped and started again on the same port. A join that can reach
// the host by no route stops without resetting either table.
#include "core/ui/MainUnit.h"
#include "lobby/ui/LobbyGames.h"
#include "lobby/ui/ircChat.h"
#include "session/ui/GameLinkWatch.h"
#include "session/ui/GameSockets.h"
#include "support/CentralProcess.h"
#include "support/QtPrint.h"
#include "support/SavedRecords.h"
#include "support/ServerProcess.h"
#include "support/StandInChat.h"
#include "support/TwoTables.h"

#include <QAction>
#include <QGroupBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTcpSocket>
#include <QTextBlock>
#include <QTimer>
#include <gtest/gtest.h>

namespace {

bool Said(TForm1 &f, const QString &part) {
    return ChatLines(f).join('\n').contains(part);
}

std::string Pane(TForm1 &f) {
    return ChatLines(f).join('\n').toStdString();
}

TLobbyGames &Lobby(TInstance &app) {
    return *app.xmppChatForm->Lobby;
}

QStringList LobbyPane(TInstance &app) {
    QStringList lines;
    for (QTextBlock b = app.xmppChatForm->RichMemo1->document()->begin(); b.isValid(); b = b.next())
        lines << b.text();
    return lines;
}

void Quicken(TForm1 &f) {
    f.LinkWatch->RetryMs = 300;
    f.LinkWatch->AttemptWaitMs = 2000;
    f.LinkWatch->PartnerWaitMs = 20000;
}

// The two tables show the same game: every zone, both tables, life and poison.
QString GameDifference(TwoTables &t) {
    const QString zones = TableDifference(t.H(), t.J());
    if (!zones.isEmpty())
        return zones;
    for (qint32 p = 0; p < 2; ++p)
        if (t.H().Player[p].Life != t.J().Player[p].Life || t.H().Player[p].Poison != t.J().Player[p].Poison)
            return QString("life or poison of player %1: %2/%3 against %4/%5")
                .arg(p)
                .arg(t.H().Player[p].Life)
                .arg(t.H().Player[p].Poison)
                .arg(t.J().Player[p].Life)
                .arg(t.J().Player[p].Poison);
    return QString();
}

// A few moves on both tables, sent as the table sends them.
void PlaySomeMoves(TwoTables &t, qint32 firstId) {
    DealBear(t.H(), firstId, 100);
    DealBear(t.J(), firstId + 1, 140);
    t.H().miLifeDownClick();
    t.H().miLifeDownClick();
    t.H().miIncrementPoisonClick();
}

class DirectGameLink : public ::testing::Test {
protected:
    // False: the joiner plays as a copy from before the game session.
    virtual bool joinerSpeaks() const { return true; }
    void SetUp() override {
        t.J().LinkWatch->Speaks = joinerSpeaks();
        ASSERT_TRUE(t.ConnectThroughPanel());
        for (TForm1 *f : {&t.H(), &t.J()}) {
            Quicken(*f);
            f->Player[0].Name = "Red";
            f->Player[1].Name = "Blue";
        }
        PrepareBearTable(t.H(), t.hostFolder);
        PrepareBearTable(t.J(), t.joinerFolder);
        PlaySomeMoves(t, 700);
        ASSERT_TRUE(WaitUntil([&] { return GameDifference(t).isEmpty(); })) << GameDifference(t).toStdString();
    }

    // Cuts the joiner's connection at the host's hub; both ends see it close.
    void CutLink() {
        const quint16 joinerPort = t.J().ClientSocket->FCon.LocalPort();
        for (TLTcp::Socket s : t.H().ServerSocket->FCon.Connections())
            if (s->peerPort() == joinerPort)
                s->abort();
    }

    bool bothSayLost() {
        return Said(t.H(), "Blue's connection to your table was lost.") &&
               Said(t.J(), "The direct connection to Red's table was lost.");
    }

    TwoTables t;
};

class OlderJoinerGameLink : public DirectGameLink {
protected:
    bool joinerSpeaks() const override { return false; }
};

} // namespace

TEST_F(DirectGameLink, ALostLinkIsSaidOnBothSidesAndEveryMoveOfBothSidesArrivesAfterIt) {
    t.J().LinkWatch->RetryMs = 1500;
    CutLink();
    ASSERT_TRUE(WaitUntil([&] { return bothSayLost(); })) << Pane(t.H()) << "\n---\n" << Pane(t.J());
    EXPECT_TRUE(Said(t.H(), "Moves made now wait on your table and go to Blue's table when the link is back; "
                            "nothing is lost."));
    EXPECT_TRUE(Said(t.J(), "Moves made now wait on your table and go to Red's table when the link is back; "
                            "nothing is lost."));
    EXPECT_TRUE(t.H().LinkWatch->Down());
    EXPECT_TRUE(t.J().LinkWatch->Down());
    EXPECT_EQ(t.H().Player[0].Tabletop.Deck[ZoneHand].Self.size(), 1);
    EXPECT_EQ(t.J().Player[0].Life, 18);

    // Both play on: numbered and kept, nothing written into the dead link.
    const qint32 sent = t.H().PacketCount;
    t.H().miLifeDownClick();
    DealBear(t.H(), 710, 180);
    EXPECT_EQ(t.H().PacketCount, sent + 3);
    EXPECT_TRUE(Said(t.H(), "Not sent yet: the link to Blue's table is down; this and what follows go to Blue's "
                            "table when the link is back."));
    t.J().miLifeUpClick();

    ASSERT_TRUE(
        WaitUntil([&] { return Said(t.J(), "Back in touch with Red's table") && Said(t.H(), "Back in touch"); }, 15000))
        << Pane(t.H()) << "\n---\n"
        << Pane(t.J());
    EXPECT_TRUE(Said(t.J(), "Reconnecting: dialling Red at 127.0.0.1 port " + QString::number(t.port) +
                                ", with growing pauses..."));
    EXPECT_TRUE(Said(t.J(), "Connected to Red's table again."));
    EXPECT_TRUE(Said(t.H(), "Blue is connected to your table again."));
    // A life change (its total and its chat line) and a dealt card went
    // across; the joiner's life change (two commands) came back.
    // No counts that mix the tables' bookkeeping with the moves.
    EXPECT_TRUE(Said(t.H(), "Back in touch with Blue's table: everything done on either table while the link was down "
                            "is on both now."))
        << Pane(t.H());
    // Nothing was asked and no table was sent whole.
    EXPECT_FALSE(Said(t.J(), "Asking Red to send the table again"));
    EXPECT_TRUE(t.hostPrompts.Questions.isEmpty());
    ASSERT_TRUE(WaitUntil([&] { return GameDifference(t).isEmpty(); })) << GameDifference(t).toStdString();
    EXPECT_EQ(t.J().Player[0].Life, 17);
    EXPECT_EQ(t.H().Player[1].Life, 21) << "the joiner's move made during the outage is on the host's table";
    EXPECT_EQ(t.J().Player[0].Tabletop.Deck[ZoneHand].Self.size(), 2);
    EXPECT_EQ(t.J().PlayerNumber, 1);
    EXPECT_FALSE(t.H().LinkWatch->Down() || t.J().LinkWatch->Down());
    EXPECT_FALSE(t.H().LinkWatch->Trying() || t.J().LinkWatch->Trying());

    // The game goes on over the new connection, both ways.
    DealBear(t.J(), 720, 220);
    t.H().miLifeUpClick();
    ASSERT_TRUE(WaitUntil([&] { return GameDifference(t).isEmpty(); })) << GameDifference(t).toStdString();
    EXPECT_EQ(t.J().Player[0].Life, 18);
}

TEST_F(OlderJoinerGameLink, TheHostsTableIsTakenAsBeforeAndWhatWasNotSentIsSaid) {
    // Neither said hello to the other: nothing is kept for resending, and no beat goes.
    EXPECT_FALSE(t.H().LinkWatch->Session.PeerSpeaks());
    EXPECT_FALSE(t.J().LinkWatch->Session.PeerSpeaks());
    const qsizetype asked = t.hostPrompts.Questions.count("Someone Takes Blue's Seat");
    t.J().LinkWatch->RetryMs = 1500;
    CutLink();
    ASSERT_TRUE(WaitUntil([&] { return bothSayLost(); })) << Pane(t.H()) << "\n---\n" << Pane(t.J());
    EXPECT_TRUE(Said(t.H(), "Moves made now do not reach Blue's table; your table stays as it is."));
    const qint32 sent = t.H().PacketCount;
    t.H().miLifeDownClick();
    DealBear(t.H(), 710, 180);
    EXPECT_EQ(t.H().PacketCount, sent);
    EXPECT_TRUE(Said(t.H(), "Not sent: the link to Blue's table is down, so this shows only on your table."));
    t.J().miLifeUpClick();
    ASSERT_TRUE(
        WaitUntil([&] { return Said(t.J(), "Both tables are equal again.") && t.J().Player[0].Life == 17; }, 15000))
        << Pane(t.H()) << "\n---\n"
        << Pane(t.J());
    EXPECT_TRUE(Said(t.H(), "3 commands made while the link was down did not reach Blue."));
    // The older copy cannot prove its seat: the host was asked before anything went.
    EXPECT_EQ(t.hostPrompts.Questions.count("Someone Takes Blue's Seat"), asked + 1);
    EXPECT_TRUE(Said(t.H(), "Blue asked for the table: sending it"));
    EXPECT_EQ(GameDifference(t), QString());
    EXPECT_EQ(t.J().Player[1].Life, 20) << "the older copy's own move is taken back by the host's table";
}

TEST_F(DirectGameLink, TheTriesGoOnPastTheQuickOnesAndTheUserReconnectsOrLeavesByHand) {
    // The host cannot be dialled for now: every try is refused.
    const quint16 hostPort = t.J().LastDialPort;
    t.J().LastDialPort = RefusingLoopbackPort();
    t.J().LinkWatch->QuickTriesMs = 1500;
    // The next slow try is far off: only the user's click comes sooner.
    t.J().LinkWatch->SlowRetryMs = 60000;
    t.H().LinkWatch->PartnerWaitMs = 30000;
    CutLink();
    ASSERT_TRUE(WaitUntil(
        [&] { return Said(t.J(), "Still trying to reach Red every minute; your moves wait on your table."); }, 15000))
        << Pane(t.J());
    EXPECT_EQ(ChatLines(t.J()).filter("Reconnecting").size(), 1) << "tries are not said one by one";
    EXPECT_FALSE(Said(t.J(), "Could not reconnect"));
    EXPECT_TRUE(t.J().LinkWatch->Trying());
    EXPECT_TRUE(t.J().LinkWatch->Down());
    EXPECT_TRUE(Said(t.H(), "Waiting for Blue to connect to your table again..."));

    // By hand, once the host can be reached again: at once, not at the next
    // slow try.
    t.J().LastDialPort = hostPort;
    t.J().miReconnect->trigger();
    ASSERT_TRUE(WaitUntil([&] { return Said(t.J(), "Back in touch with Red's table"); }, 15000)) << Pane(t.J());
    EXPECT_EQ(GameDifference(t), QString());

    // Leaving ends the game on both sides; nobody tries to reconnect.
    const qsizetype hostTries = ChatLines(t.H()).filter("Reconnecting").size();
    t.J().miLeaveGame->trigger();
    EXPECT_TRUE(Said(t.J(), "You left the game with Red.  Your table stays as it is."));
    EXPECT_TRUE(t.J().PlayerList.isEmpty());
    ASSERT_TRUE(WaitUntil([&] {
        return Said(t.H(), "Blue left the game.  Your table stays as it is; the game's link is "
                           "closed.");
    })) << Pane(t.H());
    PumpEvents(300);
    for (TForm1 *f : {&t.H(), &t.J()}) {
        EXPECT_FALSE(f->LinkWatch->Down());
        EXPECT_FALSE(f->LinkWatch->Trying());
    }
    EXPECT_EQ(ChatLines(t.H()).filter("Reconnecting").size(), hostTries);
}

TEST_F(DirectGameLink, DisconnectStopsTheTriesAndKeepsTheGameForReconnect) {
    const quint16 hostPort = t.J().LastDialPort;
    t.J().LastDialPort = RefusingLoopbackPort();
    CutLink();
    ASSERT_TRUE(WaitUntil([&] { return Said(t.J(), "Reconnecting: dialling Red"); })) << Pane(t.J());
    t.J().Disconnect1->trigger();
    EXPECT_TRUE(Said(t.J(), "Stopped reconnecting to Red.  Your table stays as it is; choose Connection > Reconnect "
                            "to try again, or Connection > Leave Game."));
    EXPECT_FALSE(t.J().LinkWatch->Trying());
    EXPECT_TRUE(t.J().LinkWatch->Down());
    EXPECT_EQ(t.J().PlayerList, (QStringList{"Red", "Blue"}));
    const qsizetype lines = ChatLines(t.J()).size();
    PumpEvents(1500);
    EXPECT_EQ(ChatLines(t.J()).size(), lines) << "nothing more is tried or said";
    t.J().LastDialPort = hostPort;
    t.J().miReconnect->trigger();
    ASSERT_TRUE(WaitUntil([&] { return Said(t.J(), "Back in touch with Red's table"); }, 15000)) << Pane(t.J());
    EXPECT_EQ(GameDifference(t), QString());
}

TEST_F(DirectGameLink, AnUnexpectedRequestForTheTableIsStillAskedAbout) {
    // The link is up: the Reconnect item asks for the other table, and the
    // other user decides.
    t.hostPrompts.YesNoAnswers = {TPrompts::Answer::Yes};
    const QString before = GameDifference(t);
    t.J().miReconnect->trigger();
    ASSERT_TRUE(WaitUntil([&] { return Said(t.J(), "Both tables are equal again."); })) << Pane(t.J());
    EXPECT_TRUE(t.hostPrompts.Questions.contains("Resynchronise Tables"));
    EXPECT_EQ(GameDifference(t), before);
}

namespace {

// Two programs that meet through the lobby (the chat service stood in for:
// room messages reach every lobby, personal messages their addressee) and
// play through the real central server program.
class RelayedGameLink : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(central.ok()) << central.log().toStdString();
        t.host->xmppChatForm->ebUserName->setText("Red");
        t.joiner->xmppChatForm->ebUserName->setText("Blue");
        lobbies = {&Lobby(*t.host), &Lobby(*t.joiner)};
        Lobby(*t.host).SetAccount("Red@localhost");
        Lobby(*t.joiner).SetAccount("Blue@localhost");
        for (TLobbyGames *l : lobbies)
            l->GamePort = "0"; // the system picks the port as the game is hosted
        WireStandInChat(lobbies);
        const QString port = QString::number(central.port());
        ASSERT_TRUE(Lobby(*t.host).ConnectCentralServer("127.0.0.1", port, "Red", "secret", false));
        ASSERT_TRUE(Lobby(*t.joiner).ConnectCentralServer("127.0.0.1", port, "Blue", "secret", false));
        ASSERT_TRUE(WaitUntil([&] {
            return Lobby(*t.host).CentralServerSocket.Up() && Lobby(*t.joiner).CentralServerSocket.Up();
        })) << Pane(t.H());
        // Nothing takes the host's game port at its reported address: the
        // game is relayed.
        Lobby(*t.host).IPAddress = "::1";
        t.joiner->xmppChatForm->DirectConnectTimer->setInterval(300);
        for (TForm1 *f : {&t.H(), &t.J()}) {
            Quicken(*f);
        }
        for (TLobbyGames *l : lobbies)
            l->CentralServerSocket.tiCentralServerConnect.setInterval(1000);
    }
    void advertiseAndJoin() {
        Lobby(*t.host).CreateGame("Magic", "Standard", "Casual", "relayed", "");
        t.port = t.H().ServerSocket->FCon.ListeningPort();
        ASSERT_TRUE(WaitUntil([&] { return Lobby(*t.joiner).Games.Rows().size() == 1; }));
        ASSERT_TRUE(Lobby(*t.joiner).Join(0));
    }

    CentralProcess central;
    TwoTables t{"Red", "Blue"};
    QList<TLobbyGames *> lobbies;
};

} // namespace

TEST_F(RelayedGameLink, TheCentralServerStoppedMidGameIsSaidAndTheGameComesBack) {
    advertiseAndJoin();
    ASSERT_TRUE(WaitUntil([&] {
        return t.H().ServerBasedGame && t.J().ServerBasedGame && t.H().PlayerList.size() == 2 &&
               Said(t.H(), "Blue is ready to play.");
    })) << Pane(t.H())
        << "\n---\n"
        << Pane(t.J());
    PrepareBearTable(t.H(), t.hostFolder);
    PrepareBearTable(t.J(), t.joinerFolder);
    PlaySomeMoves(t, 800);
    ASSERT_TRUE(WaitUntil([&] { return GameDifference(t).isEmpty(); })) << GameDifference(t).toStdString();

    central.stop();
    ASSERT_TRUE(WaitUntil([&] {
        return Said(t.H(), "The connection to the central server was lost, and your game with Blue ran through it.") &&
               Said(t.J(), "The connection to the central server was lost, and your game with Red ran through it.");
    })) << Pane(t.H())
        << "\n---\n"
        << Pane(t.J());
    // Moves made meanwhile wait on their own table and go later.
    const qint32 sent = t.H().PacketCount;
    DealBear(t.H(), 810, 180);
    t.H().miLifeDownClick();
    EXPECT_EQ(t.H().PacketCount, sent + 3);
    EXPECT_TRUE(Said(t.H(), "Not sent yet: the link to Blue's table is down"));
    t.J().miLifeUpClick();
    ASSERT_TRUE(WaitUntil([&] {
        return Said(t.H(), "Reconnecting: calling the central server, with growing pauses") &&
               Said(t.J(), "Reconnecting: calling the central server, with growing pauses");
    })) << Pane(t.J());

    ASSERT_TRUE(central.restart()) << central.log().toStdString();
    ASSERT_TRUE(WaitUntil([&] { return Said(t.J(), "Back in touch") && Said(t.H(), "Back in touch"); }, 20000))
        << Pane(t.H()) << "\n---\n"
        << Pane(t.J());
    for (TForm1 *f : {&t.H(), &t.J()})
        EXPECT_TRUE(Said(*f, "Connected to the central server again.")) << Pane(*f);
    ASSERT_TRUE(WaitUntil([&] { return GameDifference(t).isEmpty(); })) << GameDifference(t).toStdString();
    EXPECT_EQ(t.J().Player[0].Tabletop.Deck[ZoneHand].Self.size(), 2);
    EXPECT_EQ(t.J().Player[0].Life, 17);
    EXPECT_EQ(t.H().Player[1].Life, 21);
    EXPECT_TRUE(t.H().ServerBasedGame && t.J().ServerBasedGame);
    // The lobby did not log in anew: no second chat session was started.
    EXPECT_EQ(LobbyPane(*t.host).count("Connecting..."), 1);

    // The game is relayed again, both ways.
    DealBear(t.J(), 820, 220);
    t.H().miLifeUpClick();
    ASSERT_TRUE(WaitUntil([&] { return GameDifference(t).isEmpty(); })) << GameDifference(t).toStdString();
}

TEST_F(RelayedGameLink, AJoinThatNoRouteReachesStopsOnBothSidesAndResetsNoTable) {
    // Both players have something on their tables before the join.
    PrepareBearTable(t.H(), t.hostFolder);
    PrepareBearTable(t.J(), t.joinerFolder);
    DealBear(t.H(), 900, 100);
    DealBear(t.J(), 901, 100);
    const QStringList host = TableRecords(t.H()), joiner = TableRecords(t.J());
    const qint32 joinerSeat = t.J().PlayerNumber;

    advertiseAndJoin();
    central.stop();
    ASSERT_TRUE(WaitUntil([&] { return Said(t.J(), "Could not join Red's game"); })) << Pane(t.J());
    ASSERT_TRUE(WaitUntil([&] { return Said(t.H(), "The game with Blue did not start"); })) << Pane(t.H());
    EXPECT_TRUE(Said(t.J(), "the central server that would relay the game is not connected.  Your table is "
                            "unchanged."));
    EXPECT_TRUE(LobbyPane(*t.joiner).join('\n').contains("Could not join Red's game"));
    EXPECT_TRUE(LobbyPane(*t.host).join('\n').contains("The game with Blue did not start"));
    EXPECT_FALSE(Said(t.J(), "is ready to play."));
    EXPECT_EQ(TableRecords(t.H()), host);
    EXPECT_EQ(TableRecords(t.J()), joiner);
    EXPECT_EQ(t.J().PlayerNumber, joinerSeat);
    EXPECT_FALSE(t.H().ServerBasedGame || t.J().ServerBasedGame);
    // (Their group boxes wait for the chat rooms, which this stand-in has none of.)
    EXPECT_TRUE(t.host->xmppChatForm->bCreateGame->isEnabledTo(t.host->xmppChatForm->gbCreateGame));
    EXPECT_TRUE(t.joiner->xmppChatForm->bJoin->isEnabledTo(t.joiner->xmppChatForm->gbFindGame));
    EXPECT_TRUE(Lobby(*t.host).Partner.isEmpty());
    EXPECT_TRUE(Lobby(*t.joiner).Partner.isEmpty());
}
