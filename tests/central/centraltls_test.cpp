// The central game server's TLS: Qt clients verify its certificate against
// the test authority, check in and relay inside TLS; plain connections are
// refused unless allowed, and are then served beside TLS ones.
#include "CentralLimitsFixture.h"
#include "central/AccountStore.h"
#include "central/CentralGameServer.h"
#include "support/CentralClient.h"
#include "support/CentralProcess.h"
#include "support/QtPrint.h"
#include "support/TempFolder.h"
#include "support/TestCertificates.h"
#include "support/TwoTables.h"

#include <QSslCipher>
#include <gtest/gtest.h>
#include <memory>

namespace {

// Puts the limits fixture's server behind the test authority's certificate, with the default
// limits. The server, log, accounts and plain client() come from the base class; encrypted() is
// the TLS counterpart of client().
class CentralTls : public CentralLimitsFixture {
protected:
    void start(bool allowPlain) {
        ASSERT_TRUE(TestAuthority().ok());
        CentralLimitsFixture::start(TCentralLimits{}, true, allowPlain);
    }
    std::unique_ptr<CentralClient> encrypted() {
        auto c = std::make_unique<CentralClient>();
        // A failed handshake is only recorded here, and the client is returned all the same; a
        // test that cannot go on without TLS has to check isEncrypted() itself.
        EXPECT_TRUE(c->connectEncrypted(server->Port(), TestAuthority().caFile()))
            << c->socket.errorString().toStdString();
        return c;
    }
    // Checks in (registering) and names the partner.
    void join(CentralClient &c, const QByteArray &user, const QByteArray &partner) {
        // value(1) gives an empty array when the reply is missing or short, so that case fails the
        // comparison instead of reading out of range.
        EXPECT_EQ(c.ask({"CheckIn", user, "pw-" + user, "Register"}, "CheckInReply").value(1), "1") << user.data();
        // Nothing is awaited after this, and a relay needs both players to have named each other.
        // Callers therefore join both and wait for InOneGame before they send a frame.
        c.send({"GamePartner", partner});
    }
};

} // namespace

TEST_F(CentralTls, QtClientsVerifyTheCertificateAndRelayInsideTls) {
    start(false);
    auto red = encrypted(), blue = encrypted();
    for (auto *c : {red.get(), blue.get()}) {
        ASSERT_TRUE(c->socket.isEncrypted());
        // An empty list means the certificate passed with no error that had to be overlooked.
        EXPECT_TRUE(c->socket.sslHandshakeErrors().isEmpty());
        // Takes TLS 1.2 and 1.3; QSsl::UnknownProtocol is -1 and so fails as well.
        EXPECT_GE(c->socket.sessionProtocol(), QSsl::TlsV1_2);
        EXPECT_EQ(c->socket.peerCertificate(), QSslCertificate::fromPath(TestAuthority().certFile()).value(0));
    }
    join(*red, "Red", "Blue");
    join(*blue, "Blue", "Red");
    ASSERT_TRUE(WaitUntil([&] { return server->InOneGame("Red", "Blue"); }));
    // Frames both ways, whole and in order, including large ones that span
    // several TLS records.
    QByteArray toBlue, toRed;
    // The filler grows from 0 to 57000 bytes. A TLS record carries at most 16384 bytes of plain
    // text, so from i=6 (18000 bytes) at the latest a frame needs more than one. The number at the
    // end of each frame makes a lost or swapped one show.
    for (int i = 0; i < 20; ++i) {
        const QByteArray a = "BeginCommand " + QByteArray(i * 3000, 'a') + QByteArray::number(i) + " EndCommand";
        const QByteArray b = "BeginCommand b" + QByteArray::number(i) + " EndCommand";
        red->send({"ForwardPacket", "Blue", a});
        blue->send({"ForwardPacket", "Red", b});
        toBlue += a;
        toRed += b;
    }
    // Both sides are read on each pass, as frames is filled by read(). The wait ends at "at least"
    // the expected size, so surplus bytes show up in the comparisons below instead of as a
    // time-out.
    ASSERT_TRUE(WaitUntil([&] {
        red->read();
        blue->read();
        return blue->frames.size() >= toBlue.size() && red->frames.size() >= toRed.size();
    })) << log.join('\n').toStdString();
    EXPECT_EQ(blue->frames, toBlue);
    EXPECT_EQ(red->frames, toRed);
    // 20 frames each way.
    EXPECT_EQ(server->RelayedCount(), 40);
}

TEST_F(CentralTls, AClientRefusesACertificateItCannotVerify) {
    start(false);
    struct {
        const char *why;
        QString caFile, peerName;
        QSslError::SslError expected;
    } rows[] = {
        // The system's authorities know nothing of the test authority.
        {"unknown authority", QString(), "localhost", QSslError::UnableToGetLocalIssuerCertificate},
        {"other name", TestAuthority().caFile(), "central.example", QSslError::HostNameMismatch},
    };
    for (const auto &r : rows) {
        SCOPED_TRACE(r.why);
        CentralClient c;
        QSslConfiguration config = QSslConfiguration::defaultConfiguration();
        // With no file named, the default configuration stays, and with it the system's
        // authorities.
        if (!r.caFile.isEmpty())
            config.setCaCertificates(QSslCertificate::fromPath(r.caFile));
        c.socket.setSslConfiguration(config);
        QList<QSslError> seen;
        // Connected before the dial so that no error is missed. The handler only records: without
        // a call to ignoreSslErrors() Qt drops the connection, which the wait below relies on.
        QObject::connect(&c.socket, &QSslSocket::sslErrors, [&](const QList<QSslError> &e) { seen = e; });
        // The third argument is the name the certificate is checked against, in place of the
        // address dialled. The second row thus fails on the name alone, its authority being the
        // right one.
        c.socket.connectToHostEncrypted("127.0.0.1", server->Port(), r.peerName);
        EXPECT_TRUE(WaitUntil([&] { return c.socket.state() == QAbstractSocket::UnconnectedState; }));
        EXPECT_FALSE(c.socket.isEncrypted());
        // One handshake can report several errors, so the expected one is looked for among them
        // all.
        bool found = false;
        for (const QSslError &e : seen)
            found = found || e.error() == r.expected;
        EXPECT_TRUE(found) << c.socket.errorString().toStdString();
    }
    // Neither got as far as a check-in; the server closed both.
    EXPECT_TRUE(WaitUntil([&] { return server->ConnectionCount() == 0; }));
    EXPECT_EQ(server->CheckedInCount(), 0);
}

TEST_F(CentralTls, PlainConnectionsAreRefusedUnlessAllowed) {
    start(false);
    auto old = client();
    old->send({"CheckIn", "Old", "secret", "Register"});
    ASSERT_TRUE(old->closedByServer());
    // An older copy shows why, in its usual reply.
    EXPECT_EQ(old->reply("CheckInReply").mid(1),
              (QList<QByteArray>{"0", "This server takes private (TLS) connections only."}));
    // The refusal comes before the check-in is acted on: the message asked to register, yet no
    // account was made.
    EXPECT_FALSE(accounts.Exists("Old"));
    // The client can see the close before the log line is there, hence the wait.
    EXPECT_TRUE(WaitUntil([&] { return log.filter("refused: not TLS").size() == 1; })) << log.join('\n').toStdString();
    // Bytes that only look like a handshake end the connection too.
    auto fake = client();
    // The bytes form a TLS record header: type 0x16 (handshake), version 3.1 and length 5, with
    // "hello" as the body. The size of 10 must be given because the zero byte would otherwise end
    // the string early.
    fake->socket.write(QByteArray("\x16\x03\x01\x00\x05hello", 10) + QByteArray(200, 'x'));
    ASSERT_TRUE(fake->closedByServer());
    // Exactly one such line: the plain client above was turned away without a TLS error being
    // logged.
    EXPECT_TRUE(WaitUntil([&] { return log.filter("TLS: ").size() == 1; })) << log.join('\n').toStdString();
    EXPECT_TRUE(log.filter("TLS only").size() == 1) << log.join('\n').toStdString();
}

TEST_F(CentralTls, AllowedPlainConnectionsRelayWithTlsOnes) {
    start(true);
    auto red = encrypted();
    auto blue = client();
    join(*red, "Red", "Blue");
    join(*blue, "Blue", "Red");
    ASSERT_TRUE(WaitUntil([&] { return server->InOneGame("Red", "Blue"); }));
    // The reply's "1" says that the server took the frame, not that the partner has it, so arrival
    // is awaited separately below.
    EXPECT_EQ(red->ask({"ForwardPacket", "Blue", "BeginCommand dGxz EndCommand"}, "ForwardPacketReply").value(1), "1");
    EXPECT_EQ(blue->ask({"ForwardPacket", "Red", "BeginCommand cGxhaW4= EndCommand"}, "ForwardPacketReply").value(1),
              "1");
    ASSERT_TRUE(WaitUntil([&] {
        red->read();
        blue->read();
        return !red->frames.isEmpty() && !blue->frames.isEmpty();
    }));
    EXPECT_EQ(blue->frames, "BeginCommand dGxz EndCommand");
    EXPECT_EQ(red->frames, "BeginCommand cGxhaW4= EndCommand");
    EXPECT_TRUE(log.filter("TLS, and plain connections").size() == 1) << log.join('\n').toStdString();
}

TEST(CentralTlsSetUp, BadCertificatesAndNoTlsWithoutPlainAreRefused) {
    ASSERT_TRUE(TestAuthority().ok());
    TempFolder data;
    TAccountStore accounts{TAccountStore::TCost{64, 1}};
    ASSERT_TRUE(accounts.Open(data.path()));
    data.write("junk.pem", "not a certificate\n");
    // The first three rows each have one file that is missing or no PEM. In the last both files
    // can be read, and only the check of the key against the certificate can refuse them.
    struct {
        QString cert, key;
        const char *says;
    } rows[] = {
        {data.path() + "missing.crt", TestAuthority().keyFile(), "cannot read the certificate"},
        {data.path() + "junk.pem", TestAuthority().keyFile(), "cannot read the certificate"},
        {TestAuthority().certFile(), data.path() + "junk.pem", "cannot read the private key"},
        // The authority's certificate with the server's key.
        {TestAuthority().caFile(), TestAuthority().keyFile(), "does not belong"},
    };
    for (const auto &r : rows) {
        // A new server for each row, so that no error text or certificate is carried over from the
        // row before.
        TCentralGameServer server(CentralKey, accounts);
        EXPECT_FALSE(server.UseTls(r.cert, r.key)) << r.says;
        EXPECT_TRUE(server.errorString().contains(r.says)) << server.errorString().toStdString();
        EXPECT_FALSE(server.TlsEnabled());
    }
    // Neither UseTls nor leave for plain connections was given. Port 0 asks the system for any
    // free port, so the refusal cannot come from a port already in use.
    TCentralGameServer server(CentralKey, accounts);
    EXPECT_FALSE(server.Listen(QHostAddress::LocalHost, 0));
    EXPECT_TRUE(server.errorString().contains("plain connections are not allowed"));
}
