/*
 * Tests TTCPClient against a listener on the loopback, first in the clear and then through an
 * upgrade to TLS. The listener lives in the test's own thread, so waits have to run the event
 * loop; a blocking wait would stop the server side as well. Recorder turns the client's events
 * into one ordered list, and comparing that list whole shows missing, extra and misplaced events
 * alike.
 */
#include "lobby/xmpp/tcpsynapse.h"
#include "support/ProsodyServer.h"
#include "support/TestCertificates.h"

#include <QFile>
#include <QRegularExpression>
#include <QSslKey>
#include <QSslSocket>
#include <QTcpServer>
#include <QTest>
#include <gtest/gtest.h>

namespace {

// Records every event of a client as a line, and the data it received.
struct Recorder {
    QStringList events;
    QByteArray data;

    // The handlers hold a pointer to this recorder, so it must stay in place as long as the client
    // can raise events. The fixtures declare it before the client, which is therefore destroyed
    // first.
    void Attach(TTCPClient &c) {
        c.FOnConnected = [this](TTCPClient *) { events << "connected"; };
        c.FOnDisconnected = [this](TTCPClient *) { events << "disconnected"; };
        c.FOnAfterSSL = [this](TTCPClient *) { events << "afterssl"; };
        c.FOnSSLFailed = [this](TTCPClient *, const QByteArray &v) { events << "sslfailed:" + QString(v); };
        c.FOnError = [this](TTCPClient *, const QByteArray &v) { events << "error:" + QString(v); };
        c.FOnConnectFailed = [this](TTCPClient *, const QByteArray &v) { events << "connectfailed:" + QString(v); };
        c.FOnData = [this](TTCPClient *, const QByteArray &v) { data += v; };
    }
    // The kinds of the events, without their texts.
    QStringList Kinds() const {
        // Cuts each line at its first colon: "error:7,text" becomes "error", and "connected" stays
        // as it is. The texts come from the system and differ between machines.
        QStringList k;
        for (const QString &e : events)
            k << e.section(':', 0, 0);
        return k;
    }
};

// Accepts a kind, a colon, a decimal code, a comma and at least one more character, as in
// "error:7,text". The wording itself is not compared.
bool HasCodeAndDescription(const QString &event) {
    return QRegularExpression("^[a-z]+:\\d+,.+").match(event).hasMatch();
}

// A plain TCP listener whose connections can be switched to TLS, as a chat
// server does after STARTTLS.
class StartTlsServer : public QTcpServer {
public:
    explicit StartTlsServer(const TestCertificates *certs = nullptr) : certs_(certs) {
        // Port 0 lets the system pick a free port. A failure shows in isListening(), which the
        // fixtures check first.
        listen(QHostAddress::LocalHost, 0);
    }
    // The connection accepted last, owned by the server object. A test that connects again sets it
    // to null first, or the wait for a new peer would be met by the old one.
    QSslSocket *peer = nullptr;

protected:
    void incomingConnection(qintptr fd) override {
        // The base class would create a plain QTcpSocket, which cannot be upgraded. A QSslSocket
        // acts as plain TCP until startServerEncryption() is called.
        peer = new QSslSocket(this);
        peer->setSocketDescriptor(fd);
        if (certs_) {
            peer->setLocalCertificate(certs_->certFile());
            peer->setPrivateKey(certs_->keyFile());
        }
        addPendingConnection(peer);
    }

private:
    // Not owned. TlsClient declares its certificates before the server, so they outlive it.
    const TestCertificates *certs_;
};

class TcpClient : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(server.isListening());
        recorder.Attach(client);
        client.FHost = "127.0.0.1";
        client.FPort = QString::number(server.serverPort());
    }
    void ConnectAndAccept() {
        client.Connect();
        // Waits for both ends, since the client can count as connected before the event loop has
        // handed the connection to the listener.
        ASSERT_TRUE(QTest::qWaitFor([&] { return client.IsConnected() && server.peer; }, 5000));
    }

    StartTlsServer server;
    Recorder recorder;
    // Declared last and so destroyed first, while the recorder its handlers write to still exists.
    TTCPClient client;
};

} // namespace

TEST_F(TcpClient, EventsInOrderDisconnectAndReconnect) {
    client.SendData("before"); // not connected yet: ignored
    ConnectAndAccept();
    QSslSocket *peer = server.peer;
    for (const char *part : {"one ", "two ", "three"})
        client.SendData(part);
    // 4 + 4 + 5 = 13 bytes. TCP keeps no boundaries between the three sends, so the total is
    // awaited.
    ASSERT_TRUE(QTest::qWaitFor([&] { return peer->bytesAvailable() >= 13; }, 5000));
    EXPECT_EQ(peer->readAll(), "one two three");
    peer->write("<from server/>");
    ASSERT_TRUE(QTest::qWaitFor([&] { return recorder.data == "<from server/>"; }, 5000));

    client.Disconnect();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !client.IsConnected(); }, 5000));
    // Leaves time for a late or doubled event to appear before the list is compared.
    QTest::qWait(100);
    EXPECT_EQ(recorder.events, QStringList({"connected", "disconnected"}));

    // The same client connects again; this time the peer closes.
    server.peer = nullptr;
    recorder.events.clear();
    ConnectAndAccept();
    server.peer->close();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !client.IsConnected(); }, 5000));
    QTest::qWait(100);
    // A close by the peer is reported as an error before the disconnect, whereas the client's own
    // Disconnect above raised no error.
    ASSERT_EQ(recorder.Kinds(), QStringList({"connected", "error", "disconnected"}));
    EXPECT_TRUE(HasCodeAndDescription(recorder.events[1])) << recorder.events[1].toStdString();
}

// A flood is handed over in bites: the GUI thread never takes more than
// MaxReceivedChunk bytes in one turn, and nothing is lost or reordered, the
// bytes that came before the close included.
TEST_F(TcpClient, AFloodIsHandedOverInBitesWithNothingLost) {
    QList<qsizetype> bites;
    // Replaces the recorder's data handler, so it has to collect the bytes itself.
    client.FOnData = [&](TTCPClient *, const QByteArray &v) {
        bites << v.size();
        recorder.data += v;
    };
    ConnectAndAccept();
    QByteArray flood;
    // The running number makes each piece different, so a lost or swapped piece changes the text.
    for (int i = 0; flood.size() < 20 * MaxReceivedChunk; ++i)
        flood += "<presence n='" + QByteArray::number(i) + "'/>";
    server.peer->write(flood);
    // Closes only after the pending data has been written, so the whole flood goes out ahead of
    // the close.
    server.peer->disconnectFromHost();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !client.IsConnected(); }, 10000));
    EXPECT_EQ(recorder.data, flood);
    // At least 20 * MaxReceivedChunk bytes in bites no larger than MaxReceivedChunk take at least
    // 20 calls.
    EXPECT_GE(bites.size(), 20);
    for (const qsizetype bite : bites)
        EXPECT_LE(bite, MaxReceivedChunk);
}

TEST_F(TcpClient, RefusedConnectRaisesOnlyConnectFailed) {
    client.FPort = QString::number(RefusingLoopbackPort());
    client.SendData("ignored");
    // Neither sending nor disconnecting before the first Connect may leave an event, which the
    // one-entry list below confirms.
    client.Disconnect();
    client.Connect();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !recorder.events.isEmpty(); }, 5000));
    QTest::qWait(100);
    ASSERT_EQ(recorder.Kinds(), QStringList({"connectfailed"}));
    EXPECT_TRUE(HasCodeAndDescription(recorder.events[0])) << recorder.events[0].toStdString();
    EXPECT_FALSE(client.IsConnected());

    recorder.events.clear();
    client.FPort = "not a port";
    // A port that is no number is reported through an event with a code and a text, like a failed
    // connection.
    client.Connect();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !recorder.events.isEmpty(); }, 5000));
    EXPECT_TRUE(HasCodeAndDescription(recorder.events.value(0))) << recorder.events.value(0).toStdString();
}

TEST_F(TcpClient, DestroyingWhileConnectedAndBusyEnds) {
    ConnectAndAccept();
    QSslSocket *peer = server.peer;
    // On the heap, so that the test picks the moment of its destruction while the server and the
    // event loop go on.
    auto client2 = std::make_unique<TTCPClient>();
    // A handler that keeps the worker handing over while the client goes.
    client2->FOnData = [&](TTCPClient *, const QByteArray &) { peer->write(QByteArray(1000, 'x')); };
    client2->FHost = client.FHost;
    client2->FPort = client.FPort;
    server.peer = nullptr;
    client2->Connect();
    ASSERT_TRUE(QTest::qWaitFor([&] { return client2->IsConnected() && server.peer; }, 5000));
    // The handler holds this variable by reference. It must name the new connection before "start"
    // sets off the exchange, in which each delivery makes the peer send 1000 bytes more.
    peer = server.peer;
    peer->write("start");
    QTest::qWait(100);
    client2.reset(); // must neither hang nor crash
    SUCCEED();
}

namespace {

class TlsClient : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(certs.ok());
        ASSERT_TRUE(server.isListening());
        recorder.Attach(client);
        // The host and the CA file are left to each test, because the certificate check depends on
        // them.
        client.FPort = QString::number(server.serverPort());
    }

    // Connects, asks the server for TLS and starts the upgrade.
    void StartTls() {
        client.Connect();
        ASSERT_TRUE(QTest::qWaitFor([&] { return client.IsConnected() && server.peer; }, 5000));
        client.SendData("<starttls/>");
        // "<starttls/>" is 11 bytes long. Reading it before the switch keeps the clear request
        // apart from what later arrives over TLS.
        ASSERT_TRUE(QTest::qWaitFor([&] { return server.peer->bytesAvailable() >= 11; }, 5000));
        server.peer->readAll();
        server.peer->startServerEncryption();
        client.DoOpenSSL();
    }

    TestCertificates certs;
    StartTlsServer server{&certs};
    Recorder recorder;
    TTCPClient client;
};

} // namespace

TEST_F(TlsClient, UpgradeVerifiesChainAndName) {
    // Serves both as the address to connect to and as the name the certificate has to carry.
    client.FHost = "localhost";
    client.FCAFile = certs.caFile();
    StartTls();
    ASSERT_TRUE(QTest::qWaitFor([&] { return recorder.events.contains("afterssl"); }, 10000))
        << recorder.events.join("|").toStdString();
    QSslSocket *peer = server.peer;
    // The two ends finish the handshake at different moments, so the client's event does not yet
    // mean that the peer is ready.
    ASSERT_TRUE(QTest::qWaitFor([&] { return peer->isEncrypted(); }, 5000));
    client.DoOpenSSL(); // already secured: nothing happens
    client.SendData("<over tls/>");
    ASSERT_TRUE(QTest::qWaitFor([&] { return peer->bytesAvailable() >= 11; }, 5000));
    EXPECT_EQ(peer->readAll(), "<over tls/>");
    peer->write("<answer/>");
    ASSERT_TRUE(QTest::qWaitFor([&] { return recorder.data == "<answer/>"; }, 5000));
    EXPECT_EQ(recorder.events, QStringList({"connected", "afterssl"}));
}

TEST_F(TlsClient, WrongNameOrUntrustedAuthorityEndsTheConnection) {
    struct Row {
        const char *host;
        bool trustTestCA;
    };
    // Each row breaks one of the two checks. The first trusts the authority but connects under a
    // name the certificate does not match; the second has the right name but is not given the
    // authority.
    for (const Row row : {Row{"127.0.0.1", true}, Row{"localhost", false}}) {
        SCOPED_TRACE(row.host);
        recorder.events.clear();
        server.peer = nullptr;
        client.FHost = row.host;
        client.FCAFile = row.trustTestCA ? certs.caFile() : QString();
        StartTls();
        ASSERT_TRUE(QTest::qWaitFor([&] { return recorder.events.contains("disconnected"); }, 10000))
            << recorder.events.join("|").toStdString();
        // The detailed error comes first, then the failed upgrade, then the disconnect, and
        // "afterssl" is not raised.
        ASSERT_EQ(recorder.Kinds(), QStringList({"connected", "error", "sslfailed", "disconnected"}));
        EXPECT_TRUE(HasCodeAndDescription(recorder.events[1])) << recorder.events[1].toStdString();
        EXPECT_FALSE(client.IsConnected());
        client.SendData("never in the clear"); // ignored once disconnected
    }
}
