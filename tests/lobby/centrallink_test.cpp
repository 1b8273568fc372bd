#include "core/Protocol.h"
#include "core/ui/Instance.h"
#include "core/ui/MainUnit.h"
#include "lobby/CentralServer.h"
#include "lobby/ui/LobbyGames.h"
#include "lobby/ui/ircChat.h"
#include "platform/ui/Prompts.h"
#include "platform/Cipher.h"
#include "support/CentralStandIn.h"
#include "support/QtPrint.h"
#include "support/TempFolder.h"
#include "support/TwoTables.h"

#include <gtest/gtest.h>

namespace {
const QByteArray Key = "%7/\\KW,!(5|\\|\\8M";

QByteArray envelope(const QByteArray &plain) {
    return "ServerBegin " + Encrypt(plain, Key) + " ServerEnd";
}

struct Link {
    TSTCPClient c;
    QStringList status;
    QList<QList<QByteArray>> messages;
    QByteArray frames;
    explicit Link(const QString &account) {
        c.Key = Key;
        c.Account = account;
        c.OnStatus = [this](const QString &l) { status.append(l); };
        c.OnMessage = [this](const QList<QByteArray> &m) { messages.append(m); };
        c.OnPeerFrames = [this](const QByteArray &f) { frames += f; };
        c.OnRunDone = [this](bool up) { done = up ? 1 : 0; };
    }
    // Starts an attempt and polls until it has ended: true when connected.
    bool run(const QString &address, const QString &port, const QList<QByteArray> &checkIn) {
        done = -1;
        if (!c.Run(address, port, checkIn))
            return false;
        EXPECT_TRUE(c.Connecting());
        EXPECT_TRUE(WaitUntil([&] {
            c.CallAction();
            return done >= 0;
        }));
        return done == 1;
    }
    int done = -1;
    bool waitFor(const QByteArray &name) {
        return WaitUntil([&] {
            c.CallAction();
            for (const auto &m : messages)
                if (m.value(0) == name)
                    return true;
            return false;
        });
    }
};
} // namespace

TEST(CentralEnvelopes, ChunksAreReadWholeAndInOrder) {
    const auto read = ReadServerEnvelopes(
        envelope("IPAddress|1.2.3.4") + envelope("IPAddress|5.6.7.8|") + envelope("LoginReply|1|fine|"), Key);
    ASSERT_EQ(read.size(), 3);
    EXPECT_EQ(read[0], (QList<QByteArray>{"IPAddress", "1.2.3.4"}));
    EXPECT_EQ(read[1], (QList<QByteArray>{"IPAddress", "5.6.7.8"}));
    EXPECT_EQ(read[2].value(0), "LoginReply");

    // A split envelope is not reassembled: neither half yields a message.
    const QByteArray whole = envelope("CheckInReply|1|hi|");
    EXPECT_TRUE(ReadServerEnvelopes(whole.left(20), Key).isEmpty());
    const auto rest = ReadServerEnvelopes(whole.mid(20), Key);
    for (const auto &m : rest)
        EXPECT_NE(m.value(0), "CheckInReply");

    EXPECT_EQ(ClassifyServerChunk(whole + "BeginCommand x EndCommand"), TServerChunk::PeerFrames);
    EXPECT_EQ(ClassifyServerChunk(whole), TServerChunk::Envelopes);
    EXPECT_EQ(ClassifyServerChunk("hello"), TServerChunk::Dropped);
}

TEST(CentralEnvelopes, OkReadsNumbersAndWordsInAnyCase) {
    struct {
        QByteArray text;
        bool ok;
    } rows[] = {{"0", false},     {"1", true},    {"-1", true},   {"TRUE", true},
                {"false", false}, {"tRuE", true}, {"yes", false}, {"", false}};
    for (const auto &r : rows)
        EXPECT_EQ(ServerReplyOk({"X", r.text}, 1), r.ok) << r.text.constData();
    EXPECT_FALSE(ServerReplyOk({"X"}, 1));
}

TEST(CentralLink, ChecksInAndReadsTheReplies) {
    CentralStandIn server;
    server.reportedAddress = "10.1.2.3";
    Link red("Red@localhost");
    ASSERT_TRUE(red.run("127.0.0.1", QString::number(server.port()), {"CheckIn", "Red", "pw", "Login"}));
    EXPECT_EQ(red.status,
              (QStringList{"Attempting talk to the central server...", "Connected to the central server."}));
    ASSERT_TRUE(red.waitFor("CheckInReply"));
    EXPECT_EQ(server.received.value(0), "CheckIn|Red|pw|Login|");
    EXPECT_EQ(red.messages.value(0), (QList<QByteArray>{"IPAddress", "10.1.2.3"}));
    EXPECT_TRUE(ServerReplyOk(red.messages.value(1), 1));

    red.c.Send({"Ping"});
    ASSERT_TRUE(WaitUntil([&] { return server.receivedNamed("Ping").size() == 1; }));
    EXPECT_EQ(server.receivedNamed("Ping")[0], "Ping|");
}

TEST(CentralLink, AnUnreachableServerIsReportedAndAPortThatIsNoNumberSendsNothing) {
    Link red("Red@localhost");
    red.c.tiCentralServerConnect.setInterval(300);
    // The attempt returns at once; the refusal is shown, the give-up waits for
    // the time-out.
    ASSERT_TRUE(red.c.Run("127.0.0.1", QString::number(FreePort()), {"CheckIn", "Red", "pw", "Login"}));
    EXPECT_TRUE(red.c.Connecting());
    EXPECT_FALSE(red.c.FQuit);
    ASSERT_TRUE(WaitUntil([&] {
        red.c.CallAction();
        return red.done >= 0;
    }));
    EXPECT_EQ(red.done, 0);
    EXPECT_TRUE(red.c.FQuit);
    EXPECT_EQ(red.status.value(0), "Attempting talk to the central server...");
    EXPECT_EQ(red.status.value(1), TLTcp::RefusedMessage());

    Link blue("Blue@localhost");
    EXPECT_FALSE(blue.c.Run("127.0.0.1", "44x7", {"CheckIn"}));
    EXPECT_EQ(blue.status.size(), 1);
    EXPECT_FALSE(blue.c.Connected());
}

class CentralRelay : public OneTableTest {};

TEST_F(CentralRelay, ARelayedCommandReachesTheOtherPlayerAsItsFrame) {
    CentralStandIn server;
    Link red("Red@localhost"), blue("Blue@localhost");
    const QString port = QString::number(server.port());
    ASSERT_TRUE(red.run("127.0.0.1", port, {"CheckIn", "Red", "a", "Login"}));
    ASSERT_TRUE(blue.run("127.0.0.1", port, {"CheckIn", "Blue", "b", "Login"}));
    ASSERT_TRUE(red.waitFor("CheckInReply") && blue.waitFor("CheckInReply"));

    f->CentralServerSocket = &red.c;
    f->ServerBasedGame = true;
    f->PlayerList = QStringList{"Red", "Blue"};
    f->PacketCount = 0;
    f->SendData("Chat|Chat|hello|");
    ASSERT_TRUE(WaitUntil([&] {
        blue.c.CallAction();
        return blue.frames.contains(" EndCommand");
    }));
    ASSERT_EQ(server.receivedNamed("ForwardPacket").size(), 1);
    EXPECT_TRUE(server.receivedNamed("ForwardPacket")[0].startsWith("ForwardPacket|Blue|BeginCommand "));
    QByteArray buffer = blue.frames, cipher, payload;
    qint32 packet = 0;
    ASSERT_EQ(CutFrame(buffer, cipher), TFrameCut::Frame);
    ASSERT_TRUE(DecodeFrame(cipher, f->Passphrases.PeerCommandPassphrase, packet, payload));
    EXPECT_EQ(packet, 1);
    EXPECT_EQ(payload, "Chat|Chat|hello|");
    ASSERT_TRUE(red.waitFor("ForwardPacketReply"));
    EXPECT_TRUE(ServerReplyOk(red.messages.last(), 1));
    f->CentralServerSocket = nullptr;
}

TEST(CentralLink, ClosingTheProgramEndsTheLinkFirst) {
    CentralStandIn server;
    TempFolder folder;
    TScriptedPrompts prompts;
    TInstance app(folder.path(), &prompts);
    TLobbyGames &lobby = *app.xmppChatForm->Lobby;
    lobby.CentralServerSocket.Key = Key;
    ASSERT_TRUE(lobby.ConnectCentralServer("127.0.0.1", QString::number(server.port()), "Red", "pw", true));
    ASSERT_TRUE(WaitUntil([&] { return lobby.CentralServerSocket.Connected(); }));
    app.Form1->FormDestroy();
    EXPECT_FALSE(lobby.CentralServerSocket.Connected());
    EXPECT_FALSE(lobby.CentralServerTimer->isActive());
}
