// The lobby's private link to the project's TessaroldeCentral: the server's
// certificate checked against an authority, trusted on first use and pinned,
// a changed one refused, a plain link said as not private, and the messages
// of a second log-in of the same account.
#include "core/ui/Instance.h"
#include "core/ui/MainUnit.h"
#include "lobby/CentralServer.h"
#include "lobby/CentralServerTrust.h"
#include "lobby/ui/LobbyGames.h"
#include "lobby/ui/ircChat.h"
#include "platform/IniFile.h"
#include "support/CentralClient.h"
#include "support/CentralProcess.h"
#include "support/CentralStandIn.h"
#include "support/QtPrint.h"
#include "support/TempFolder.h"
#include "support/TestCertificates.h"
#include "support/TwoTables.h"

#include <QLabel>
#include <QPlainTextEdit>
#include <QRegularExpression>
#include <gtest/gtest.h>

namespace {

constexpr int TlsWaitMs = 10000;

// A bare link as the lobby drives it, its settings in a folder of its own.
struct TlsLink {
    TempFolder folder;
    TSTCPClient c;
    QStringList status, privacy;
    QList<QList<QByteArray>> messages;
    int done = -1;
    explicit TlsLink(bool tls = true) {
        folder.write("Tessarolde.ini", "[Settings]\n");
        c.UseTls = tls;
        c.Key = CentralKey;
        c.Account = "Red@localhost";
        c.SettingsFile = folder.path() + "Tessarolde.ini";
        c.OnStatus = [this](const QString &l) { status.append(l); };
        c.OnPrivacyLine = [this](const QString &l) { privacy.append(l); };
        c.OnMessage = [this](const QList<QByteArray> &m) { messages.append(m); };
        c.OnRunDone = [this](bool up) { done = up ? 1 : 0; };
    }
    // Starts a check-in and polls until the attempt has ended.
    bool run(quint16 port, const QByteArray &user = "Red", const QByteArray &mode = "Register",
             const QString &address = "127.0.0.1") {
        done = -1;
        messages.clear();
        if (!c.Run(address, QString::number(port), {"CheckIn", user, "pw", mode}))
            return false;
        EXPECT_TRUE(WaitUntil(
            [&] {
                c.CallAction();
                return done >= 0;
            },
            TlsWaitMs));
        return done == 1;
    }
    QList<QByteArray> waitFor(const QByteArray &name) {
        QList<QByteArray> found;
        WaitUntil(
            [&] {
                c.CallAction();
                for (const auto &m : messages)
                    if (m.value(0) == name)
                        found = m;
                return !found.isEmpty();
            },
            TlsWaitMs);
        return found;
    }
    QString pinned(quint16 port) const {
        return TCentralServerPins(c.SettingsFile).Pinned("127.0.0.1:" + QString::number(port));
    }
};

// The fingerprint the server gives in its start line.
QString LoggedTlsFingerprint(CentralProcess &server) {
    const QRegularExpressionMatch m =
        QRegularExpression("SHA-256 fingerprint ([0-9A-F:]+)").match(QString::fromUtf8(server.log()));
    return m.captured(1);
}

} // namespace

TEST(CentralTls, ACertificateAnAuthorityVouchesForIsTakenWithoutAPin) {
    CentralProcess server(QString(), CentralOptions{true, false, {}});
    ASSERT_TRUE(server.ok()) << server.log().toStdString();
    TlsLink red;
    red.c.ExtraAuthorities = QSslCertificate::fromPath(TestAuthority().caFile());
    // By the name its certificate carries.
    ASSERT_TRUE(red.run(server.port(), "Red", "Register", "localhost")) << red.status.join('\n').toStdString();
    EXPECT_TRUE(red.c.FCon.Encrypted());
    EXPECT_EQ(red.c.Privacy(), TLinkPrivacy::Private);
    EXPECT_EQ(ServerField(red.waitFor("CheckInReply"), 1), "1");
    EXPECT_TRUE(red.status.contains("The connection to the central server is private (TLS). Checking in..."))
        << red.status.join('\n').toStdString();
    // Nothing to trust on first use, nothing pinned.
    EXPECT_TRUE(red.privacy.isEmpty()) << red.privacy.join('\n').toStdString();
    EXPECT_TRUE(TCentralServerPins(red.c.SettingsFile).Pinned("localhost:" + QString::number(server.port())).isEmpty());
    // Dialled by an address the certificate does not name, the authority
    // does not vouch for it: only a pinned fingerprint would do, and the one
    // pinned here is another.
    TlsLink other;
    other.c.ExtraAuthorities = QSslCertificate::fromPath(TestAuthority().caFile());
    TIniFile(other.c.SettingsFile)
        .WriteString("CentralServerCertificates", "127.0.0.1:" + QString::number(server.port()), "00:11");
    EXPECT_FALSE(other.run(server.port()));
    EXPECT_EQ(other.c.Privacy(), TLinkPrivacy::Down);
}

TEST(CentralTls, AServerNoAuthorityVouchesForIsTrustedOnFirstUseAndAChangedOneIsRefused) {
    CentralProcess first(QString(), CentralOptions{true, false, {}});
    ASSERT_TRUE(first.ok()) << first.log().toStdString();
    const QString fingerprint = LoggedTlsFingerprint(first);
    ASSERT_FALSE(fingerprint.isEmpty()) << first.log().toStdString();
    const QString server = "127.0.0.1:" + QString::number(first.port());

    // First use: taken, said, and pinned as the server's own fingerprint.
    TlsLink red;
    ASSERT_TRUE(red.run(first.port())) << red.status.join('\n').toStdString();
    EXPECT_EQ(red.c.Privacy(), TLinkPrivacy::Private);
    EXPECT_EQ(red.privacy, QStringList{CentralServerWords::TrustedOnFirstUse(server, fingerprint)});
    EXPECT_EQ(red.pinned(first.port()), fingerprint);
    EXPECT_EQ(ServerField(red.waitFor("CheckInReply"), 1), "1");

    // Again: the pinned fingerprint is taken without a word.
    red.privacy.clear();
    ASSERT_TRUE(red.run(first.port(), "Red", "Login"));
    EXPECT_EQ(red.c.Privacy(), TLinkPrivacy::Private);
    EXPECT_TRUE(red.privacy.isEmpty()) << red.privacy.join('\n').toStdString();
    EXPECT_EQ(ServerField(red.waitFor("CheckInReply"), 1), "1");

    // Another server with another certificate where the pinned one was
    // expected: refused with a plain message, and no check-in sent.
    TestCertificates otherCertificate;
    ASSERT_TRUE(otherCertificate.ok());
    CentralProcess impostor(
        QString(),
        CentralOptions{
            false, false, {"--tls-cert", otherCertificate.certFile(), "--tls-key", otherCertificate.keyFile()}});
    ASSERT_TRUE(impostor.ok()) << impostor.log().toStdString();
    const QString impostorServer = "127.0.0.1:" + QString::number(impostor.port());
    TCentralServerPins(red.c.SettingsFile).Pin(impostorServer, fingerprint);
    red.privacy.clear();
    red.status.clear();
    EXPECT_FALSE(red.run(impostor.port(), "Red", "Login"));
    EXPECT_EQ(red.c.Privacy(), TLinkPrivacy::Down);
    EXPECT_EQ(red.privacy, QStringList{CentralServerWords::CertificateChanged(
                               impostorServer, LoggedTlsFingerprint(impostor), fingerprint)});
    EXPECT_TRUE(red.messages.isEmpty());
    EXPECT_EQ(red.pinned(impostor.port()), fingerprint);
    PumpEvents(200);
    EXPECT_FALSE(impostor.log().contains("user=Red")) << impostor.log().toStdString();
}

TEST(CentralTls, APlainLinkIsSaidNotPrivateAndAPlainOnlyServerGetsNoPasswordInTheClear) {
    // The setting asks for plain: a server that allows it serves it, and the
    // link says it is not private.
    CentralProcess both;
    ASSERT_TRUE(both.ok()) << both.log().toStdString();
    TlsLink plain(false);
    ASSERT_TRUE(plain.run(both.port()));
    EXPECT_EQ(plain.c.Privacy(), TLinkPrivacy::NotPrivate);
    EXPECT_EQ(plain.privacy, QStringList{CentralServerWords::NotPrivate()});
    EXPECT_EQ(ServerField(plain.waitFor("CheckInReply"), 1), "1");

    // A server that takes only TLS says so, in words an older copy shows.
    CentralProcess tlsOnly(QString(), CentralOptions{true, false, {}});
    ASSERT_TRUE(tlsOnly.ok());
    TlsLink old(false);
    ASSERT_TRUE(old.run(tlsOnly.port()));
    const QList<QByteArray> refused = old.waitFor("CheckInReply");
    EXPECT_EQ(ServerField(refused, 1), "0");
    EXPECT_EQ(ServerField(refused, 2), "This server takes private (TLS) connections only.");

    // TLS asked of a server that speaks only plain: no private link, said
    // with what to do, and nothing was sent in the clear.
    CentralStandIn standIn;
    TlsLink red;
    red.c.tiCentralServerConnect.setInterval(1500);
    EXPECT_FALSE(red.run(standIn.port()));
    EXPECT_EQ(red.c.Privacy(), TLinkPrivacy::Down);
    ASSERT_EQ(red.privacy.size(), 1) << red.status.join('\n').toStdString();
    EXPECT_TRUE(red.privacy[0].startsWith("No private (TLS) connection could be made with the central server at "
                                          "127.0.0.1:" +
                                          QString::number(standIn.port())))
        << red.privacy[0].toStdString();
    EXPECT_TRUE(standIn.received.isEmpty());
}

class CentralTlsLobby : public OneTableTest {};

TEST_F(CentralTlsLobby, TheLobbyShowsWhetherTheLinkIsPrivate) {
    CentralProcess central;
    ASSERT_TRUE(central.ok()) << central.log().toStdString();
    TxmppChatForm &l = *app->xmppChatForm;
    TLobbyGames &lobby = *l.Lobby;
    // New settings: private.
    EXPECT_EQ(TIniFile(f->SettingsFileName()).ReadString("Settings", "CentralServerTLS", ""), "1");
    EXPECT_TRUE(l.cbCentralServerTLS->isChecked());
    EXPECT_EQ(l.lbCentralServerLink->text(), "Central server: not connected");
    lobby.CentralServerSocket.ExtraAuthorities = QSslCertificate::fromPath(TestAuthority().caFile());
    lobby.SetAccount("Red@localhost");
    ASSERT_TRUE(lobby.ConnectCentralServer("127.0.0.1", QString::number(central.port()), "Red", "pw", false));
    ASSERT_TRUE(WaitUntil([&] { return lobby.CentralServerSocket.Up(); }, TlsWaitMs));
    EXPECT_EQ(l.lbCentralServerLink->text(), "Central server: private (TLS)");
    EXPECT_TRUE(ChatLines(*f).contains("Connected to the central server."));

    // The user clears the setting: the next link is plain and said so in
    // the lobby's pane and the Status pane.
    l.cbCentralServerTLS->click();
    EXPECT_EQ(TIniFile(f->SettingsFileName()).ReadString("Settings", "CentralServerTLS", ""), "0");
    ASSERT_TRUE(lobby.ConnectCentralServer("127.0.0.1", QString::number(central.port()), "Red", "pw", true));
    ASSERT_TRUE(WaitUntil([&] { return lobby.CentralServerSocket.Up(); }, TlsWaitMs));
    EXPECT_EQ(l.lbCentralServerLink->text(), "Central server: NOT private");
    EXPECT_TRUE(l.RichMemo1->toPlainText().contains(CentralServerWords::NotPrivate()));
    EXPECT_TRUE(ChatLines(*f).contains(CentralServerWords::NotPrivate()));
    lobby.CloseCentralServer();
    EXPECT_EQ(l.lbCentralServerLink->text(), "Central server: not connected");

    // An older copy's settings (an account, no setting): kept plain.
    TempFolder older;
    older.write("Tessarolde.ini", "[Settings]\nUsername=redfox\n");
    TScriptedPrompts p;
    TInstance again(older.path(), &p);
    EXPECT_FALSE(again.xmppChatForm->Lobby->CentralServerSocket.UseTls);
    EXPECT_FALSE(again.xmppChatForm->cbCentralServerTLS->isChecked());
    EXPECT_EQ(TIniFile(again.Form1->SettingsFileName()).ReadString("Settings", "CentralServerTLS", ""), "0");
}

TEST_F(CentralTlsLobby, ASecondLogInIsShownAndNotFoughtAndThePartnerIsNamedAgain) {
    CentralProcess central;
    ASSERT_TRUE(central.ok()) << central.log().toStdString();
    TxmppChatForm &l = *app->xmppChatForm;
    TLobbyGames &red = *l.Lobby;
    red.CentralServerSocket.ExtraAuthorities = QSslCertificate::fromPath(TestAuthority().caFile());
    red.SetAccount("Red@localhost");
    ASSERT_TRUE(red.ConnectCentralServer("127.0.0.1", QString::number(central.port()), "Red", "pw", false));
    ASSERT_TRUE(WaitUntil([&] { return red.CentralServerSocket.Up(); }, TlsWaitMs));
    red.SetPartner("Blue");
    f->ServerBasedGame = true;

    // Blue, this lobby's partner, logs in again from another place: this
    // side names Blue again, so frames from Blue's new connection pass.
    CentralClient blue;
    ASSERT_TRUE(blue.connectTo(central.port()));
    ASSERT_EQ(blue.ask({"CheckIn", "Blue", "b", "Register"}, "CheckInReply").value(1), "1");
    blue.send({"GamePartner", "Red"});
    CentralClient blueAgain;
    ASSERT_TRUE(blueAgain.connectTo(central.port()));
    ASSERT_EQ(blueAgain.ask({"CheckIn", "Blue", "b", "Login"}, "CheckInReply").value(1), "1");
    ASSERT_TRUE(WaitUntil(
        [&] { return ChatLines(*f).filter("Blue logged in to the central server again").size() == 1; }, TlsWaitMs))
        << ChatLines(*f).join('\n').toStdString();
    blueAgain.send({"GamePartner", "Red"});
    const QByteArray frame = CommandFrame(1, "Chat|Chat|Blue says: new seat|", f->Passphrases.PeerCommandPassphrase);
    ASSERT_TRUE(WaitUntil(
        [&] {
            blueAgain.replies.clear();
            return blueAgain.ask({"ForwardPacket", "Red", frame}, "ForwardPacketReply").value(1) == "1";
        },
        TlsWaitMs));
    ASSERT_TRUE(WaitUntil([&] { return ChatLines(*f).contains("Blue says: new seat"); }, TlsWaitMs));

    // Red logs in from another place: this lobby is told in its pane and
    // the Status pane, its link closes, and it does not try to get it back.
    CentralClient redAgain;
    ASSERT_TRUE(redAgain.connectTo(central.port()));
    ASSERT_EQ(redAgain.ask({"CheckIn", "Red", "pw", "Login"}, "CheckInReply").value(1), "1");
    const QString said =
        "You logged in from another place.  The central server closed this connection; log in again here to take it "
        "back.";
    ASSERT_TRUE(WaitUntil([&] { return ChatLines(*f).contains(said); }, TlsWaitMs))
        << ChatLines(*f).join('\n').toStdString();
    EXPECT_TRUE(l.RichMemo1->toPlainText().contains(said));
    ASSERT_TRUE(WaitUntil([&] { return !red.CentralServerSocket.Connected(); }, TlsWaitMs));
    EXPECT_FALSE(red.CentralServerSocket.CanReconnect());
    // The badge follows the link's state on the next turn of the event loop.
    EXPECT_TRUE(WaitUntil([&] { return l.lbCentralServerLink->text() == "Central server: not connected"; }, TlsWaitMs))
        << l.lbCentralServerLink->text().toStdString();
    // No attempt at all for a while: the new connection keeps the account.
    PumpEvents(1500);
    EXPECT_FALSE(red.CentralServerSocket.Connecting());
    EXPECT_FALSE(red.CentralServerSocket.Connected());
    redAgain.replies.clear();
    redAgain.read();
    EXPECT_TRUE(redAgain.reply("LoggedInElsewhere").isEmpty());
    EXPECT_EQ(redAgain.socket.state(), QAbstractSocket::ConnectedState);
}
