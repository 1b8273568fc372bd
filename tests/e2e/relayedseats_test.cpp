// Seats of a game relayed through the central server. The host's game port
// takes no one while the game runs through the server: a connection to it
// is closed before anything it sends is read. And a stranger who logs in to
// the server as one of the players (its password known) is the relay
// partner's new connection: it proves the seat or is refused, whichever
// seat it takes, gets nothing of the game, and the real player comes back.
#include "LinkFaultFixture.h"
#include "RawPeer.h"
#include "support/CentralClient.h"
#include "support/SavedRecords.h"

namespace {

// A stranger at the central server: checked in under a player's account,
// naming the other player as partner, speaking the game's frames through
// the relay.
struct RelayStranger : ReceivedCommands {
    CentralClient c;
    QByteArray received;
    QString to;

    bool logIn(quint16 port, const QString &as, const QString &partner) {
        to = partner;
        if (!c.connectTo(port))
            return false;
        const QList<QByteArray> reply = c.ask({"CheckIn", as.toUtf8(), "pw", "Login"}, "CheckInReply");
        c.send({"GamePartner", partner.toUtf8()});
        return reply.value(1) == "1";
    }
    void read() {
        c.read();
        received += c.frames;
        take(c.frames);
    }
    void send(qint32 packet, const QByteArray &command) {
        c.send({"ForwardPacket", to.toUtf8(), CommandFrame(packet, command, DefaultPeerKey())});
    }
    bool await(const QByteArray &prefix, int ms = 20000) {
        return WaitUntil(
            [&] {
                read();
                return count(prefix) > 0;
            },
            ms);
    }
};

struct RelayedSeats : LinkFaultFixture {
    // The real player of the seat logs in again, through the proxy.
    void LogsInAgain(int seat) {
        TInstance &app = seat ? *t.joiner : *t.host;
        const QString name = seat ? "Blue" : "Red";
        ASSERT_TRUE(lobby(app).ConnectCentralServer("127.0.0.1", QString::number(proxy->port()), name, "pw", true));
    }
};

} // namespace

TEST_F(RelayedSeats, TheHostsGamePortTakesNoOneWhileTheGameRunsThroughTheServer) {
    StartRelayed();
    ASSERT_TRUE(t.H().ServerSocket->FCon.Listening());
    const qint32 applied = t.H().CurrentPacketNumber, blueLife = t.H().Player[1].Life;
    for (int attempt = 0; attempt < 3; ++attempt) {
        RawPeer mallory;
        ASSERT_TRUE(mallory.connectTo(t.port));
        // As Blue's table would, and numbered far ahead.
        mallory.send(1000000, "SetLife|-77|1|");
        mallory.send(1000001, "Chat|Chat|Blue says: trust me|");
        ASSERT_TRUE(WaitUntil([&] {
            mallory.read();
            return mallory.closed();
        })) << Trace();
        EXPECT_TRUE(mallory.commands.isEmpty()) << "nothing at all goes to it";
    }
    EXPECT_EQ(Count(t.H(), "connected to your game's port while your game runs through the central server; refused."),
              3)
        << Trace();
    EXPECT_EQ(t.H().CurrentPacketNumber, applied);
    EXPECT_EQ(t.H().Player[1].Life, blueLife);
    EXPECT_FALSE(Said(t.H(), "trust me"));
    // The game goes on, both ways, and the tables agree.
    MovesOnBothSides();
    ASSERT_TRUE(AwaitEqual(15000)) << GameDifference(t.H(), t.J()).toStdString() << Trace();
    EXPECT_EQ(t.H().ServerSocket->FCon.Connections().size(), 1) << "only the host's own client";
}

// A stranger that logged in as Blue reflects Red's challenge: Red answers
// no challenge, refuses the made-up proof, and takes the real Blue back.
TEST_F(RelayedSeats, AStrangerLoggedInAsTheJoinerIsRefusedAndTheJoinerComesBack) {
    StartRelayed();
    const QStringList before = TableRecords(t.H());
    RelayStranger mallory;
    ASSERT_TRUE(mallory.logIn(central->port(), "Blue", "Red")) << Trace();
    mallory.send(0, "SessionHello|1|" + RandomHex(8) + "||0|0|" + t.H().GameIdentity + "|0|1|");
    ASSERT_TRUE(mallory.await("SeatChallenge|")) << Trace();
    const QByteArray challenge = mallory.first("SeatChallenge|");
    mallory.send(0, challenge);
    mallory.send(0, "SessionHello|1|" + RandomHex(8) + "||0|0|" + t.H().GameIdentity + "|0|1|");
    ASSERT_TRUE(WaitUntil([&] {
        mallory.read();
        return mallory.count("SeatChallenge|") >= 2;
    })) << Trace();
    EXPECT_EQ(mallory.count("SeatProof|") + mallory.count("SeatCountersign|"), 0);
    mallory.send(0, "SeatProof|" + t.H().GameIdentity + "|" + RandomHex(16) + "|" + RandomHex(32) + "|");
    mallory.send(t.J().PacketCount + 1, "SetLife|-4242|1|");
    ASSERT_TRUE(WaitUntil([&] { return Said(t.H(), "as Blue, tried to take Blue's seat; refused."); })) << Trace();
    mallory.read();
    EXPECT_TRUE(mallory.gameCommands().isEmpty()) << mallory.gameCommands().join('\n').toStdString();
    EXPECT_FALSE(mallory.commands.join('\n').contains(t.H().SeatSecret));
    EXPECT_EQ(TableRecords(t.H()), before);
    EXPECT_NE(t.H().Player[1].Life, -4242);

    LogsInAgain(1);
    ASSERT_TRUE(AwaitEqual(40000)) << GameDifference(t.H(), t.J()).toStdString() << Trace();
    MovesOnBothSides();
    ASSERT_TRUE(AwaitEqual(20000)) << GameDifference(t.H(), t.J()).toStdString() << Trace();
}

// The other seat: a stranger logged in as Red challenges Blue and gets
// Blue's proof, made for Red with its nonce; it cannot countersign, Blue
// takes nothing from it and gives it nothing, and the real Red comes back.
TEST_F(RelayedSeats, AStrangerLoggedInAsTheHostIsRefusedAndTheHostComesBack) {
    StartRelayed();
    const QStringList before = TableRecords(t.J());
    RelayStranger mallory;
    ASSERT_TRUE(mallory.logIn(central->port(), "Red", "Blue")) << Trace();
    ASSERT_TRUE(mallory.await("SeatChallengeWanted|")) << Trace();
    mallory.send(0, "SeatChallenge|" + t.J().GameIdentity + "|" + RandomHex(16) + "|");
    ASSERT_TRUE(mallory.await("SeatProof|")) << Trace();
    mallory.send(t.H().PacketCount + 1, "SetLife|-4242|0|");
    mallory.send(0, "SeatCountersign|" + t.J().GameIdentity + "|" + RandomHex(32) + "|");
    ASSERT_TRUE(WaitUntil([&] { return Said(t.J(), "as Red, tried to take Red's seat; refused."); })) << Trace();
    mallory.read();
    EXPECT_TRUE(mallory.gameCommands().isEmpty()) << mallory.gameCommands().join('\n').toStdString();
    EXPECT_FALSE(mallory.commands.join('\n').contains(t.J().SeatSecret));
    EXPECT_EQ(TableRecords(t.J()), before);

    LogsInAgain(0);
    ASSERT_TRUE(AwaitEqual(40000)) << GameDifference(t.H(), t.J()).toStdString() << Trace();
    MovesOnBothSides();
    ASSERT_TRUE(AwaitEqual(20000)) << GameDifference(t.H(), t.J()).toStdString() << Trace();
}
