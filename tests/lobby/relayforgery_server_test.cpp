// A relay partner that wraps the server's own envelopes in its frames, against
// the project's TessaroldeCentral and the lobby's stream reader: the forged
// word never reaches the lobby, and genuine frames still pass.
#include "core/Protocol.h"
#include "core/ui/Instance.h"
#include "core/ui/MainUnit.h"
#include "gamesetup/ui/NewGameDialog.h"
#include "lobby/ui/LobbyGames.h"
#include "lobby/ui/ircChat.h"
#include "platform/Cipher.h"
#include "support/CentralClient.h"
#include "support/CentralProcess.h"
#include "support/CentralStandIn.h"
#include "support/QtPrint.h"
#include "support/TwoTables.h"

#include <QLineEdit>
#include <gtest/gtest.h>

namespace {

QByteArray forgedEnvelope() {
    return ServerEnvelope({"IPAddress", "203.0.113.66"}, CentralKey);
}

// What a hostile partner tries to have relayed: each hides the server's
// envelope in or between frames.
QList<QByteArray> forgeries() {
    const QByteArray e = forgedEnvelope();
    return {
        "BeginCommand " + e + " EndCommand",
        "BeginCommand QUJD EndCommand " + e + " BeginCommand QUJD EndCommand",
        "BeginCommand QUJD EndCommand" + e + " EndCommand",
        "BeginCommand QUJD" + e + "QUJD EndCommand",
    };
}

class RelayForgery : public OneTableTest {};

} // namespace

TEST_F(RelayForgery, TheServerRelaysNoEnvelopeAndTheLobbyTakesNoneFromAFrame) {
    CentralProcess central;
    ASSERT_TRUE(central.ok()) << central.log().toStdString();
    TLobbyGames &victim = *app->xmppChatForm->Lobby;
    victim.SetAccount("Blue@localhost");
    ASSERT_TRUE(victim.ConnectCentralServer("127.0.0.1", QString::number(central.port()), "Blue", "pw", false));
    ASSERT_TRUE(WaitUntil([&] { return victim.CentralServerSocket.Up(); }, 10000));
    ASSERT_TRUE(WaitUntil([&] { return victim.IPAddress == "127.0.0.1"; }));

    CentralClient mallory;
    ASSERT_TRUE(mallory.connectTo(central.port()));
    ASSERT_EQ(mallory.ask({"CheckIn", "Mallory", "pw", "Register"}, "CheckInReply").value(1), "1");
    mallory.send({"GamePartner", "Blue"});
    victim.SetPartner("Mallory");
    f->ServerBasedGame = true;
    // The partners name each other; a genuine frame then passes.
    ASSERT_TRUE(WaitUntil([&] {
        mallory.replies.clear();
        mallory.send({"ForwardPacket", "Blue", "BeginCommand QUJD EndCommand"});
        return WaitUntil(
                   [&] {
                       mallory.read();
                       return !mallory.reply("ForwardPacketReply").isEmpty();
                   },
                   2000) &&
               mallory.reply("ForwardPacketReply").value(1) == "1";
    }));

    for (const QByteArray &frame : forgeries()) {
        EXPECT_EQ(mallory.ask({"ForwardPacket", "Blue", frame}, "ForwardPacketReply").value(1), "0")
            << frame.constData();
    }
    // Straight after them a genuine frame: it arrives, the forged address
    // never does.
    const QByteArray real = CommandFrame(1, "Chat|Chat|still here|", f->Passphrases.PeerCommandPassphrase);
    EXPECT_EQ(mallory.ask({"ForwardPacket", "Blue", real}, "ForwardPacketReply").value(1), "1");
    ASSERT_TRUE(WaitUntil([&] { return ChatLines(*f).contains("still here"); }, 10000))
        << ChatLines(*f).join('\n').toStdString();
    EXPECT_EQ(victim.IPAddress, "127.0.0.1");
    EXPECT_FALSE(app->Form2->ebYourIP->text().contains("203.0.113.66"));
    victim.CloseCentralServer();
}

TEST_F(RelayForgery, AServerThatRelaysThemAnywayStillCannotSpeakThroughThem) {
    // A server that passes bytes on unchecked (an older one): the lobby's
    // reader alone keeps the frame's text out of the server's word.
    CentralStandIn server;
    TLobbyGames &victim = *app->xmppChatForm->Lobby;
    victim.SetCentralServerTls(false);
    victim.SetAccount("Blue@localhost");
    ASSERT_TRUE(victim.ConnectCentralServer("127.0.0.1", QString::number(server.port()), "Blue", "pw", false));
    ASSERT_TRUE(WaitUntil([&] { return victim.CentralServerSocket.Up(); }));
    ASSERT_TRUE(WaitUntil([&] { return victim.IPAddress == "127.0.0.1"; }));
    victim.SetPartner("Mallory");
    f->ServerBasedGame = true;
    const qsizetype before = ChatLines(*f).size();
    server.writeRaw("Blue", "BeginCommand " + forgedEnvelope() + " EndCommand");
    server.writeRaw("Blue", "BeginCommand QUJD" + forgedEnvelope() + "QUJD EndCommand");
    server.sendTo("Blue", {"LoginReply", "1", "fine"});
    const QString said = "The central server passed on a broken relayed command; it was dropped.";
    ASSERT_TRUE(WaitUntil([&] { return ChatLines(*f).contains(said); }));
    PumpEvents(200);
    EXPECT_EQ(victim.IPAddress, "127.0.0.1");
    EXPECT_EQ(ChatLines(*f).count(said), 1);
    EXPECT_EQ(ChatLines(*f).mid(before).filter("203.0.113.66").size(), 0);
    victim.CloseCentralServer();
}
