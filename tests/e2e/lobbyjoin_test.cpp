// Two programs meet in the lobby: one advertises, the other joins, and the
// game is handed to both tables, directly or relayed by the central server.
#include "RawPeer.h"
#include "central/AccountStore.h"
#include "central/CentralGameServer.h"
#include "core/Protocol.h"
#include "core/ui/MainUnit.h"
#include "lobby/ui/LobbyGames.h"
#include "lobby/ui/ircChat.h"
#include "session/ui/GameLinkWatch.h"
#include "session/ui/GameSockets.h"
#include "support/CentralClient.h"
#include "support/CentralProcess.h"
#include "support/FaultProxy.h"
#include "support/QtPrint.h"
#include "support/ServerProcess.h"
#include "support/StandInChat.h"
#include "support/TempFolder.h"
#include "support/TestCertificates.h"
#include "support/TwoTables.h"

#include <QElapsedTimer>
#include <QFile>
#include <QLineEdit>
#include <QRegularExpression>
#include <QTcpSocket>
#include <QTimer>
#include <gtest/gtest.h>

namespace {

TLobbyGames &lobby(TInstance &app) {
    return *app.xmppChatForm->Lobby;
}

// How long this thread has run on a processor, and how long it has waited,
// ready to run, for one (ms): on a busy machine the waiting is the machine's
// delay, not the program's.
struct TThreadTimes {
    double RunMs = 0, ReadyWaitMs = 0;
};
TThreadTimes ThreadTimes() {
    QFile stat("/proc/thread-self/schedstat");
    if (!stat.open(QIODevice::ReadOnly))
        return {};
    const QList<QByteArray> f = stat.readAll().split(' ');
    return {f.value(0).toDouble() / 1e6, f.value(1).toDouble() / 1e6};
}

// Stands in for the chat service: room messages reach every lobby (the
// sender's too), personal messages their addressee, each a moment later.
class LobbyJoin : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(accounts.Open(data.path()));
        central.OnLog = [](const QString &) {};
        // The lobby's link goes through TLS, its certificate vouched for by
        // the test authority (for the name "localhost").
        ASSERT_TRUE(central.UseTls(TestAuthority().certFile(), TestAuthority().keyFile()));
        central.AllowPlain = true; // the tests' own bare clients
        ASSERT_TRUE(central.Listen(QHostAddress::LocalHost, 0));
        t.host->xmppChatForm->ebUserName->setText("Red");
        t.joiner->xmppChatForm->ebUserName->setText("Blue");
        lobbies = {&lobby(*t.host), &lobby(*t.joiner)};
        lobby(*t.host).SetAccount("Red@localhost");
        lobby(*t.joiner).SetAccount("Blue@localhost");
        for (TLobbyGames *l : lobbies) {
            l->GamePort = "0"; // the system picks the port as the game is hosted
            l->CentralServerSocket.ExtraAuthorities = QSslCertificate::fromPath(TestAuthority().caFile());
        }
        WireStandInChat(lobbies);
        const QString port = QString::number(central.Port());
        ASSERT_TRUE(lobby(*t.host).ConnectCentralServer("localhost", port, "Red", "secret", false));
        ASSERT_TRUE(WaitUntil([&] { return !lobby(*t.host).IPAddress.isEmpty(); }));
        ASSERT_TRUE(lobby(*t.joiner).ConnectCentralServer("localhost", port, "Blue", "secret", false));
        ASSERT_TRUE(WaitUntil([&] { return !lobby(*t.joiner).IPAddress.isEmpty(); }));
        EXPECT_EQ(lobby(*t.host).IPAddress, "127.0.0.1");
        // Private, and vouched for by the authority: nothing trusted on first use.
        EXPECT_EQ(lobby(*t.host).CentralServerSocket.Privacy(), TLinkPrivacy::Private);
        EXPECT_TRUE(ChatLines(t.H()).filter("no certificate authority vouches for").isEmpty());
        // On one machine the server sees every player at 127.0.0.1, which the
        // table takes for its own loopback; another loopback address stands
        // for the host's public one.
        lobby(*t.host).IPAddress = "127.0.0.3";
        t.H().ServerSocket->FCon.ListenAddress = QHostAddress::AnyIPv4;
        // The tests count relayed frames: no heartbeat comes between.
        for (TForm1 *f : {&t.H(), &t.J()})
            f->LinkWatch->BeatMs = 600000;
    }
    void advertise() {
        lobby(*t.host).CreateGame("Magic", "Standard", "Casual", "quick game", "");
        t.port = t.H().ServerSocket->FCon.ListeningPort();
    }
    // The host advertises, the joiner sees the advert and joins it.
    void advertiseAndJoin() {
        advertise();
        ASSERT_TRUE(WaitUntil([&] { return lobby(*t.joiner).Games.Rows().size() == 1; }));
        EXPECT_EQ(lobby(*t.host).Games.Rows().size(), 1); // the own row, once
        ASSERT_TRUE(lobby(*t.joiner).Join(0));
    }
    // Both tables seated in a relayed game. The host learns the route from
    // the joiner's hello and takes its seat only at the joiner's first
    // command, which comes right behind.
    bool relayedAndSeated() {
        return WaitUntil([&] {
            return t.H().ServerBasedGame && t.J().ServerBasedGame && t.H().PlayerList.size() == 2 &&
                   t.J().PlayerList.size() == 2;
        });
    }
    void expectSeats() {
        for (TForm1 *f : {&t.H(), &t.J()})
            EXPECT_EQ(f->PlayerList, (QStringList{"Red", "Blue"}));
        EXPECT_EQ(t.H().PlayerNumber, 0);
        EXPECT_EQ(t.J().PlayerNumber, 1);
        // The advert is cancelled once the joiner's table has its seat.
        EXPECT_FALSE(lobby(*t.host).AdvertOpen());
        EXPECT_TRUE(WaitUntil([&] { return lobby(*t.joiner).Games.Rows().isEmpty(); }));
    }

    TempFolder data;
    TAccountStore accounts{TAccountStore::TCost{64, 1}};
    TCentralGameServer central{"%7/\\KW,!(5|\\|\\8M", accounts};
    TwoTables t{"Red", "Blue"};
    QList<TLobbyGames *> lobbies;
};

} // namespace

TEST_F(LobbyJoin, ADirectGameWhenTheHostCanBeDialled) {
    // The host's reported address is a loopback one other than 127.0.0.1, so
    // the joiner's dial counts as a direct connection. The joiner's own game
    // port is another: it dials the one the host's advert names.
    lobby(*t.joiner).GamePort = QString::number(FreePort());
    advertise();
    ASSERT_TRUE(WaitUntil([&] { return lobby(*t.joiner).Games.Rows().size() == 1; }));
    ASSERT_NE(lobby(*t.joiner).Games.Entry("Red"), nullptr);
    EXPECT_EQ(lobby(*t.joiner).Games.Entry("Red")->TimeOutIP, "127.0.0.3:" + QString::number(t.port));
    ASSERT_TRUE(lobby(*t.joiner).Join(0));
    // The host takes its seat when the joiner's first command arrives.
    ASSERT_TRUE(WaitUntil([&] {
        return t.J().DirectConnect && t.H().ServerSocket->FCon.Connections().size() == 2 &&
               t.H().PlayerList.size() == 2;
    }));
    expectSeats();
    EXPECT_TRUE(t.J().DirectConnect);
    EXPECT_FALSE(t.J().ServerBasedGame);
    EXPECT_FALSE(t.H().ServerBasedGame);
    EXPECT_FALSE(t.joiner->xmppChatForm->DirectConnectTimer->isActive());
    EXPECT_EQ(central.RelayedCount(), 0);

    t.J().SendData("Chat|Chat|Blue says: hi|");
    ASSERT_TRUE(WaitUntil([&] { return ChatLines(t.H()).contains("Blue says: hi"); }));
    // The two named each other to the central server, which would relay
    // between them; a table in a direct game applies no relayed command.
    EXPECT_TRUE(WaitUntil([&] { return central.InOneGame("Red", "Blue"); }));
    t.H().ServerBasedGame = true;
    t.H().SendData("Chat|Chat|Red says: around the back|");
    t.H().ServerBasedGame = false;
    ASSERT_TRUE(WaitUntil([&] { return central.RelayedCount() == 1; }));
    t.H().SendData("Chat|Chat|Red says: the front door|");
    ASSERT_TRUE(WaitUntil([&] { return ChatLines(t.J()).contains("Red says: the front door"); }));
    EXPECT_FALSE(ChatLines(t.J()).contains("Red says: around the back"));
    // A second request after the advert closed changes nothing on the host.
    lobby(*t.joiner).RequestedHost = "Red";
    lobby(*t.joiner).SendPersonal("Red", lobby(*t.joiner).xmppEncrypt("BeginPlayRequest|Blue|"));
    PumpEvents(100);
    EXPECT_EQ(t.H().PlayerList, (QStringList{"Red", "Blue"}));
}

TEST_F(LobbyJoin, NobodyIsTakenOnAnAdvertisedPortBeforeAJoinAndTheRealJoinerIsAfterIt) {
    advertise();
    ASSERT_TRUE(WaitUntil([&] { return lobby(*t.joiner).Games.Rows().size() == 1; }));
    // A stranger finds the advertised port and dials it at once.
    QTcpSocket stranger;
    stranger.connectToHost("127.0.0.1", quint16(t.port));
    ASSERT_TRUE(stranger.waitForConnected(2000));
    stranger.write(CommandFrame(1, "AddPlayer|Mallory|", DefaultPeerKey()));
    ASSERT_TRUE(WaitUntil([&] { return stranger.state() == QAbstractSocket::UnconnectedState; }));
    EXPECT_TRUE(ChatLines(t.H()).contains(
        "Someone at 127.0.0.1 connected to your game's port before anyone asked to join the game; refused."));
    EXPECT_FALSE(t.H().PlayerList.contains("Mallory"));
    // The player who asks in the lobby comes in.
    ASSERT_TRUE(lobby(*t.joiner).Join(0));
    ASSERT_TRUE(WaitUntil([&] { return t.H().PlayerList.size() == 2 && t.J().PlayerList.size() == 2; }));
    expectSeats();
}

TEST_F(LobbyJoin, ARelayedGameWhenTheDialFails) {
    // Nothing takes the host's game port at its reported address.
    lobby(*t.host).IPAddress = "::1";
    t.joiner->xmppChatForm->DirectConnectTimer->setInterval(300);
    advertiseAndJoin();
    ASSERT_TRUE(relayedAndSeated());
    expectSeats();
    const QStringList lines = ChatLines(t.J());
    EXPECT_TRUE(lines.contains("Could not connect directly."));
    EXPECT_TRUE(lines.contains("Attempting to connect via the central server..."));
    // The two tables' hellos, the route, the fresh-game request, the ten
    // commands of the joiner's set-up with no deck loaded, and the host's ten
    // in answer to that request with the new game's identity.
    ASSERT_TRUE(WaitUntil([&] { return central.RelayedCount() >= 25; }));
    PumpEvents(100);
    EXPECT_EQ(central.RelayedCount(), 25);

    // The host's answer travels back through the server too.
    t.H().SendData("Chat|Chat|Red says: welcome|");
    ASSERT_TRUE(WaitUntil([&] { return ChatLines(t.J()).contains("Red says: welcome"); }));
    EXPECT_EQ(central.RelayedCount(), 26);
}

TEST_F(LobbyJoin, UnaskedAnswersAndAdvertsInAnotherNameAreRefused) {
    // An accept from a host nobody asked leaves the table alone.
    const QStringList before = t.J().PlayerList;
    lobby(*t.host).SendPersonal("Blue", lobby(*t.host).xmppEncrypt("BeginPlayAccept|127.0.0.3|Red|"));
    // An advert in somebody else's name is not listed.
    lobby(*t.host).SendRoom(
        lobby(*t.host).xmppEncrypt("AdvertizeGame|Mallory|Magic|Standard|Casual|x||2|0|127.0.0.1|"));
    // A relayed frame outside a lobby game does not reach the table: the
    // server refuses it, as neither has named the other.
    t.H().ServerBasedGame = true;
    t.H().PlayerList = QStringList{"Red", "Blue"};
    t.H().SendData("Chat|Chat|Red says: sneaky|");
    PumpEvents(200);
    t.H().ServerBasedGame = false;
    EXPECT_EQ(t.J().PlayerList, before);
    EXPECT_FALSE(t.joiner->xmppChatForm->DirectConnectTimer->isActive());
    EXPECT_TRUE(lobby(*t.joiner).Games.Rows().isEmpty());
    EXPECT_FALSE(ChatLines(t.J()).contains("Red says: sneaky"));
    EXPECT_EQ(central.RelayedCount(), 0);
    EXPECT_TRUE(ChatLines(t.H()).join('\n').contains("Blue is not connected to the central server, so the game cannot "
                                                     "be relayed."))
        << ChatLines(t.H()).join('\n').toStdString();
}

TEST_F(LobbyJoin, AThirdUsersRelayedCommandsNeverReachATable) {
    // Nothing takes the host's game port at its reported address: relayed.
    lobby(*t.host).IPAddress = "::1";
    t.joiner->xmppChatForm->DirectConnectTimer->setInterval(300);
    advertiseAndJoin();
    ASSERT_TRUE(WaitUntil([&] { return t.H().ServerBasedGame && central.RelayedCount() >= 25; }));
    // Mallory is checked in too, names Blue as partner and sends a command
    // as Red's table would, numbered as Red's next.
    CentralClient mallory;
    ASSERT_TRUE(mallory.connectTo(central.Port()));
    mallory.send({"CheckIn", "Mallory", "m", "Register"});
    mallory.send({"GamePartner", "Blue"});
    for (TForm1 *victim : {&t.J(), &t.H()}) {
        const QByteArray to = victim == &t.J() ? "Blue" : "Red";
        mallory.replies.clear();
        mallory.send({"ForwardPacket", to,
                      CommandFrame(t.H().PacketCount + 1, "Chat|Chat|Mallory says: gotcha|",
                                   t.H().Passphrases.PeerCommandPassphrase)});
        ASSERT_TRUE(WaitUntil([&] {
            mallory.read();
            return !mallory.reply("ForwardPacketReply").isEmpty();
        }));
        EXPECT_EQ(mallory.reply("ForwardPacketReply").value(1), "0") << to.toStdString();
    }
    // The partners' commands go on arriving, all and in order.
    const qint64 relayed = central.RelayedCount();
    for (int i = 0; i < 5; ++i) {
        t.H().SendData(QString("Chat|Chat|Red says: %1|").arg(i));
        t.J().SendData(QString("Chat|Chat|Blue says: %1|").arg(i));
    }
    ASSERT_TRUE(WaitUntil(
        [&] { return ChatLines(t.J()).contains("Red says: 4") && ChatLines(t.H()).contains("Blue says: 4"); }));
    EXPECT_EQ(central.RelayedCount(), relayed + 10);
    for (auto [table, who] : {std::pair{&t.J(), "Red"}, std::pair{&t.H(), "Blue"}}) {
        const QStringList said = ChatLines(*table).filter(QString(who) + " says: ");
        EXPECT_EQ(said.mid(said.size() - 5), (QStringList{"0", "1", "2", "3", "4"}.replaceInStrings(
                                                 QRegularExpression("^"), QString(who) + " says: ")));
        EXPECT_FALSE(ChatLines(*table).join('\n').contains("gotcha"));
    }
}

TEST_F(LobbyJoin, AHangingDialNeitherHoldsTheWindowNorDelaysTheRelay) {
    lobby(*t.host).IPAddress = "::1";
    QTimer &decision = *t.joiner->xmppChatForm->DirectConnectTimer;
    ASSERT_EQ(decision.interval(), 2000);
    ASSERT_EQ(decision.timerType(), Qt::PreciseTimer);

    advertise();
    // The host's reported address drops every connection attempt unanswered,
    // as a router that forwards nothing does.
    FaultProxy silent("127.0.0.1", RefusingLoopbackPort());
    silent.SetAdmit(FaultProxy::Admit::Ignore);
    ASSERT_TRUE(silent.Listen(t.port, QHostAddress::LocalHostIPv6));
    ASSERT_TRUE(WaitUntil([&] { return lobby(*t.joiner).Games.Rows().size() == 1; }));
    ASSERT_TRUE(lobby(*t.joiner).Join(0));
    ASSERT_TRUE(WaitUntil([&] { return decision.isActive(); }));
    QElapsedTimer sinceDial, sinceBeat;
    // The timer was started just before the dial: count from there.
    const qint64 dialledBefore = decision.interval() - decision.remainingTime();
    sinceDial.start();
    sinceBeat.start();
    // The longest gap between two beats of a 5 ms timer, less the time the
    // thread stood ready while other programs had the processors; of it, how
    // long the thread ran, and whether the relay was chosen in it.
    double worstGap = 0, worstGapRunMs = 0;
    bool worstGapDecided = false;
    TThreadTimes last = ThreadTimes();
    qint64 worstRawGap = 0, decidedAt = -1;
    QTimer beat;
    beat.setInterval(5);
    QObject::connect(&beat, &QTimer::timeout, [&] {
        if (decidedAt >= 0)
            return;
        const qint64 gap = sinceBeat.restart();
        const TThreadTimes now = ThreadTimes();
        if (t.J().ServerBasedGame)
            decidedAt = dialledBefore + sinceDial.elapsed();
        if (const double held = gap - (now.ReadyWaitMs - last.ReadyWaitMs); held > worstGap) {
            worstGap = held;
            worstGapRunMs = now.RunMs - last.RunMs;
            worstGapDecided = decidedAt >= 0;
        }
        worstRawGap = qMax(worstRawGap, gap);
        last = now;
    });
    beat.start();
    EXPECT_TRUE(t.J().ClientSocket->FCon.Dialling());
    ASSERT_TRUE(WaitUntil([&] { return decidedAt >= 0; }, 8000));
    // A dial that held the window would hold it for seconds; the bound
    // leaves room for a busy machine.
    EXPECT_LT(worstGap, 250) << "the window answers while the dial hangs (the longest gap ran " << worstGapRunMs
                             << " ms, " << (worstGapDecided ? "choosing the relay" : "before the relay was chosen")
                             << ")";
    EXPECT_LT(worstRawGap, 1000);
    RecordProperty("worstGapMs", int(worstGap));
    RecordProperty("relayAfterMs", int(decidedAt));
    EXPECT_GE(decidedAt, 1995);
    EXPECT_LT(decidedAt, 2600);
    ASSERT_TRUE(relayedAndSeated());
    expectSeats();
    const QStringList lines = ChatLines(t.J());
    EXPECT_TRUE(lines.contains("Connecting directly to the other table at [::1]:" + QString::number(t.port) + "..."))
        << lines.join('\n').toStdString();
    EXPECT_TRUE(lines.contains("Could not connect directly."));
    EXPECT_TRUE(lines.contains("Attempting to connect via the central server..."));
    // The dial was given up: nothing connects late and decides again.
    EXPECT_FALSE(t.J().ClientSocket->FCon.Dialling());
    silent.SetAdmit(FaultProxy::Admit::Accept);
    PumpEvents(300);
    EXPECT_FALSE(t.J().DirectConnect);
    EXPECT_EQ(ChatLines(t.J()).count("Handshake complete."), 0);
}

TEST_F(LobbyJoin, TheJoinerTakesItsSeatBeforeTheTableIsReset) {
    // A program that has not played yet sits in seat 0.
    t.J().PlayerNumber = 0;
    t.J().InitializeAll();
    lobby(*t.host).IPAddress = "::1";
    advertiseAndJoin();
    ASSERT_TRUE(WaitUntil([&] { return t.J().PlayerNumber == 1; }));
    EXPECT_EQ(t.J().OpponentNumber, 0);
    EXPECT_EQ(t.J().Player[1].Tabletop.Self.value(ZoneTable), t.J().Image32);
    EXPECT_EQ(t.J().Player[1].Tabletop.Self.value(ZoneHand), t.J().ttHand);
    EXPECT_EQ(t.J().Player[0].Tabletop.Self.value(ZoneTable), nullptr);
    EXPECT_EQ(t.H().OpponentNumber, 1);
    EXPECT_EQ(t.H().Player[0].Tabletop.Self.value(ZoneTable), t.H().Image32);
}

namespace {

// Room members who saw the advert dial the host's port the moment the join
// was accepted: one speaks the session without the token, one shows a token
// it made up, one sends garbage, one says nothing, one speaks as an older
// copy (the host's player is asked about it).
struct JoinRacers {
    RawPeer session, madeUp, garbage, silent, older;
    QList<RawPeer *> all() { return {&session, &madeUp, &garbage, &silent, &older}; }
    bool dial(quint16 port) {
        for (RawPeer *p : all())
            if (!p->connectTo(port))
                return false;
        const QList<RawPeer *> racers = all();
        if (!WaitUntil([&] {
                for (RawPeer *p : racers)
                    p->read();
                return std::all_of(racers.begin(), racers.end(),
                                   [](RawPeer *p) { return !p->first("SeatJoinNonce|").isEmpty(); });
            }))
            return false;
        session.hello(QByteArray());
        session.send(1, "ServerBasedGame|0|");
        madeUp.send(0, "SeatJoin|" + RandomHex(32) + "|");
        madeUp.send(1, "SetLife|-1|1|");
        garbage.socket->write("GET / HTTP/1.0\r\n\r\n EndCommand");
        older.send(1, "ServerBasedGame|0|");
        older.send(2, "DontSendMeLoadedGamePls|");
        return true;
    }
};

} // namespace

// The join race: the accepted joiner's token is its own, shown once and
// bound to the nonce the host's hub gave its connection; nobody else on the
// port gets anything but that nonce, and the real joiner plays. The advert
// stays until the joiner has shown it.
struct JoinRace : LobbyJoin, ::testing::WithParamInterface<bool> {
    bool relayed = GetParam();
    void SetUp() override {
        LobbyJoin::SetUp();
        // Relayed: nothing takes the host's game port at its reported address.
        if (relayed) {
            lobby(*t.host).IPAddress = "::1";
            t.joiner->xmppChatForm->DirectConnectTimer->setInterval(300);
        }
    }
};

TEST_P(JoinRace, RoomMembersRacingTheAcceptedJoinerGetNothingAndTheJoinerPlays) {
    t.H().ServerSocket->JoinProofWaitMs = 1500;
    // Every racer's refusal is said in full here.
    t.H().ServerSocket->RefusalLinesPerMinute = 10;
    t.hostPrompts.HoldQuestions = true;
    // The accept is held back until the racers are on the port.
    const auto accept = lobby(*t.host).SendPersonal;
    QList<std::pair<QString, QByteArray>> held;
    lobby(*t.host).SendPersonal = [&held](const QString &user, const QByteArray &body) { held.append({user, body}); };
    advertiseAndJoin();
    ASSERT_TRUE(WaitUntil([&] { return t.H().ServerSocket->ExpectsJoiner(); }));
    EXPECT_TRUE(lobby(*t.host).AdvertOpen()) << "nobody has the seat yet";
    JoinRacers racers;
    ASSERT_TRUE(racers.dial(quint16(t.port))) << ChatLines(t.H()).join(QChar(10)).toStdString();
    ASSERT_TRUE(WaitUntil([&] {
        for (RawPeer *p : {&racers.session, &racers.madeUp, &racers.garbage, &racers.silent})
            p->read();
        return racers.session.closed() && racers.madeUp.closed() && racers.garbage.closed() && racers.silent.closed();
    })) << ChatLines(t.H()).join('\n').toStdString();
    ASSERT_TRUE(WaitUntil([&] { return t.hostPrompts.Questions.contains("Someone Joins as Blue"); }));
    EXPECT_TRUE(ChatLines(t.H()).contains(
        "Refused a connection from 127.0.0.1: it did not show Blue's join token.  Still waiting for Blue."));
    EXPECT_TRUE(ChatLines(t.H()).contains(
        "Refused a connection from 127.0.0.1: it did not show Blue's join token in time.  Still waiting for Blue."));
    EXPECT_LT(t.H().PlayerList.size(), 2);
    EXPECT_TRUE(lobby(*t.host).AdvertOpen());

    // The real joiner's accept arrives (direct, or through the central
    // server when its dial reaches nothing); it plays.
    lobby(*t.host).SendPersonal = accept;
    for (const auto &[user, body] : held)
        accept(user, body);
    ASSERT_TRUE(WaitUntil([&] { return t.H().PlayerList.size() == 2 && t.J().PlayerList.size() == 2; }, 10000));
    expectSeats();
    EXPECT_EQ(t.J().DirectConnect, !relayed);
    EXPECT_EQ(t.H().ServerBasedGame, relayed);
    // The older copy that waited on the player's answer went with the question.
    ASSERT_TRUE(WaitUntil([&] { return racers.older.closed(); }));
    EXPECT_TRUE(t.hostPrompts.OpenQuestions.isEmpty());
    for (RawPeer *p : racers.all()) {
        p->read();
        EXPECT_EQ(p->commands.size(), 1) << p->commands.join('\n').toStdString();
        EXPECT_TRUE(p->first("SeatJoinNonce|") == p->commands.value(0));
    }
    EXPECT_FALSE(t.H().ServerSocket->ExpectsJoiner());
    EXPECT_EQ(t.H().ServerSocket->FCon.Connections().size(), relayed ? 1 : 2);
    // The two play.
    t.J().SendData("Chat|Chat|Blue says: here|");
    ASSERT_TRUE(WaitUntil([&] { return ChatLines(t.H()).contains("Blue says: here"); }));
}

INSTANTIATE_TEST_SUITE_P(DirectAndRelayed, JoinRace, ::testing::Bool(), [](const ::testing::TestParamInfo<bool> &info) {
    return std::string(info.param ? "Relayed" : "Direct");
});
