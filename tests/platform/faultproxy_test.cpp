// The tests' fault-injecting proxy: every byte passes in order whatever the
// cut and delay; links close on demand and at a chosen byte; dials are
// refused, left hanging or taken again on the same port.
#include "support/FaultProxy.h"
#include "support/TwoTables.h"

#include <QTcpServer>
#include <QTcpSocket>
#include <gtest/gtest.h>
#include <random>

namespace {

// Takes connections on loopback; echoes what it reads, or only keeps it.
struct Server {
    // Port 0 lets the system pick a free port, which port() reports afterwards. The handlers keep
    // a pointer to this object, so it has to stay where it was built.
    explicit Server(bool echo) {
        listener.listen(QHostAddress::LocalHost, 0);
        QObject::connect(&listener, &QTcpServer::newConnection, [this, echo] {
            // One signal may stand for several waiting connections, so the queue is emptied each
            // time.
            while (QTcpSocket *s = listener.nextPendingConnection()) {
                // Only the latest connection is remembered. A test that needs an earlier one must
                // copy the pointer before the next arrives.
                peer = s;
                ++accepted;
                QObject::connect(s, &QTcpSocket::readyRead, [this, s, echo] {
                    const QByteArray m = s->readAll();
                    // Counts deliveries, not bytes: pieces that arrive together are taken in one
                    // read.
                    ++reads;
                    received += m;
                    if (echo)
                        s->write(m);
                });
            }
        });
    }
    quint16 port() const { return listener.serverPort(); }
    QTcpServer listener;
    QTcpSocket *peer = nullptr;
    QByteArray received;
    int reads = 0;
    int accepted = 0;
};

// The generator's output is fixed by the C++ standard, so the same seed gives the same bytes
// again. Tests can call this a second time instead of keeping what they sent.
QByteArray noise(int size, unsigned seed) {
    std::mt19937 dice(seed);
    QByteArray out(size, '\0');
    for (char &c : out)
        c = char(dice() & 0xff);
    return out;
}

// True means only that the listening port took the connection. Whether the proxy has already
// reached the server behind it must be waited for separately.
bool Dial(QTcpSocket &s, quint16 port) {
    s.connectToHost(QHostAddress::LocalHost, port);
    return s.waitForConnected(2000);
}

} // namespace

TEST(FaultProxy, PassesEveryByteInOrderWhateverTheCut) {
    struct Case {
        int minBytes, maxBytes, delayMs;
        quint32 seed;
    };
    // A maximum of 0 leaves the stream uncut, equal limits give pieces of one size, and the
    // remaining cases allow a range of sizes.
    for (const Case c : {Case{0, 0, 0, 1}, Case{1, 1, 0, 1}, Case{7, 7, 1, 1}, Case{1, 100, 0, 3}, Case{1, 100, 2, 9},
                         Case{100, 100, 0, 1}}) {
        SCOPED_TRACE(testing::Message() << "cut " << c.minBytes << ".." << c.maxBytes << " delay " << c.delayMs);
        Server echo(true);
        FaultProxy proxy("127.0.0.1", echo.port());
        ASSERT_TRUE(proxy.Listen());
        proxy.Cut(c.minBytes, c.maxBytes, c.seed);
        proxy.Delay(c.delayMs);
        QTcpSocket client;
        ASSERT_TRUE(Dial(client, proxy.port()));
        const QByteArray sent = noise(1500, c.seed);
        client.write(sent);
        QByteArray back;
        ASSERT_TRUE(WaitUntil(
            [&] {
                back += client.readAll();
                return back.size() >= sent.size();
            },
            20000));
        // The two directions are checked apart, so a fault on the way out can be told from one on
        // the way back.
        EXPECT_EQ(echo.received, sent);
        EXPECT_EQ(back, sent);
        // Both directions are counted: 1500 bytes out and 1500 back make 3000.
        EXPECT_EQ(proxy.BytesPassed(), 2 * sent.size());
        // The division rounds up to the fewest pieces possible: at most 7 bytes each, 1500 bytes
        // need (1500 + 6) / 7 = 215 pieces, so 430 both ways. Uncut, the limit is an upper one:
        // two pieces for each read of the echo, one per direction.
        if (c.maxBytes > 0)
            EXPECT_GE(proxy.PiecesWritten(), 2 * ((sent.size() + c.maxBytes - 1) / c.maxBytes));
        else
            EXPECT_LE(proxy.PiecesWritten(), 2 * echo.reads);
        if (c.delayMs > 0)
            EXPECT_GT(echo.reads, 1) << "pieces a moment apart arrive apart";
        EXPECT_EQ(proxy.Links(), 1);
    }
}

TEST(FaultProxy, ClosesBothSidesOnDemandAndAtAChosenByte) {
    Server sink(false);
    FaultProxy proxy("127.0.0.1", sink.port());
    ASSERT_TRUE(proxy.Listen());
    // With pieces of at most 30 bytes, the 123 allowed below take at least five of them, so the
    // closing point is reached across several writes.
    proxy.Cut(1, 30, 5);

    // At a chosen byte: exactly that many arrive, then both ends are closed.
    QTcpSocket first;
    ASSERT_TRUE(Dial(first, proxy.port()));
    // The sink must have its socket before the wait further down looks at sink.peer->state().
    ASSERT_TRUE(WaitUntil([&] { return sink.peer != nullptr; }));
    // Set before anything is written, so that the first byte of this link is also the first one
    // counted.
    proxy.CloseAfter(123);
    first.write(noise(400, 2));
    ASSERT_TRUE(WaitUntil([&] {
        return first.state() == QAbstractSocket::UnconnectedState &&
               sink.peer->state() == QAbstractSocket::UnconnectedState;
    }));
    EXPECT_EQ(sink.received, noise(400, 2).left(123));
    EXPECT_EQ(proxy.Links(), 0);

    // On demand, with bytes still queued.
    proxy.Delay(50);
    QTcpSocket second;
    ASSERT_TRUE(Dial(second, proxy.port()));
    // sink.peer still points to the first, closed socket until the second link arrives; the
    // connected state tells the new one from the old.
    ASSERT_TRUE(WaitUntil([&] { return proxy.Links() == 1 && sink.peer->state() == QAbstractSocket::ConnectedState; }));
    QTcpSocket *other = sink.peer;
    second.write(noise(400, 3));
    PumpEvents(20);
    proxy.CloseAll();
    ASSERT_TRUE(WaitUntil([&] {
        return second.state() == QAbstractSocket::UnconnectedState &&
               other->state() == QAbstractSocket::UnconnectedState;
    }));
    EXPECT_EQ(proxy.Links(), 0);
    // LinksMade() keeps counting links that have closed, while Links() counts those open now.
    EXPECT_EQ(proxy.LinksMade(), 2);
}

TEST(FaultProxy, RefusesIgnoresAndTakesDialsAgainOnTheSamePort) {
    Server echo(true);
    FaultProxy proxy("127.0.0.1", echo.port());
    ASSERT_TRUE(proxy.Listen());
    const quint16 port = proxy.port();

    proxy.SetAdmit(FaultProxy::Admit::Refuse);
    QTcpSocket refused;
    EXPECT_FALSE(Dial(refused, port));
    // A dial that merely timed out would also return false, so the error has to show a real
    // refusal.
    EXPECT_EQ(refused.error(), QAbstractSocket::ConnectionRefusedError);

    // A dropped attempt neither connects nor fails while the dialler waits.
    proxy.SetAdmit(FaultProxy::Admit::Ignore);
    QTcpSocket hanging;
    hanging.connectToHost(QHostAddress::LocalHost, port);
    PumpEvents(700);
    EXPECT_EQ(hanging.state(), QAbstractSocket::ConnectingState);
    // The attempt is given up before the proxy accepts again; otherwise it could still get through
    // and be counted as a link.
    hanging.abort();

    proxy.SetAdmit(FaultProxy::Admit::Accept);
    EXPECT_EQ(proxy.port(), port);
    QTcpSocket again;
    ASSERT_TRUE(Dial(again, port));
    again.write("hello");
    QByteArray back;
    ASSERT_TRUE(WaitUntil([&] {
        back += again.readAll();
        return back == "hello";
    }));
    // Only the accepted dial counts; the refused and the ignored one made no link.
    EXPECT_EQ(proxy.LinksMade(), 1);
}

TEST(FaultProxy, AStallCarriesNothingAndClosesNothingUntilItEnds) {
    Server echo(true);
    FaultProxy proxy("127.0.0.1", echo.port());
    ASSERT_TRUE(proxy.Listen());
    proxy.Cut(1, 40, 11);
    QTcpSocket client;
    ASSERT_TRUE(Dial(client, proxy.port()));
    // The link must have reached the server before the stall begins, because a dial made during it
    // stops at the proxy.
    ASSERT_TRUE(WaitUntil([&] { return echo.peer != nullptr; }));

    // Bytes written before and during the stall, and a link opened during it.
    const QByteArray before = noise(300, 4), during = noise(500, 5);
    client.write(before);
    proxy.Stall(true);
    client.write(during);
    QTcpSocket late;
    ASSERT_TRUE(Dial(late, proxy.port()));
    late.write("late");
    // The first pause lets bytes already under way settle; the count is then compared across a
    // second pause of equal length.
    PumpEvents(300);
    const qint64 passed = proxy.BytesPassed();
    PumpEvents(300);
    EXPECT_EQ(proxy.BytesPassed(), passed) << "nothing moves while stalled";
    // Some of the first 300 bytes may have slipped through before the stall, so the total is only
    // required to stay below the 800 written.
    EXPECT_LT(echo.received.size(), before.size() + during.size());
    EXPECT_EQ(client.state(), QAbstractSocket::ConnectedState);
    EXPECT_EQ(echo.peer->state(), QAbstractSocket::ConnectedState);
    EXPECT_EQ(proxy.Links(), 2);
    EXPECT_EQ(echo.accepted, 1) << "a dial during the stall goes no further than the proxy";

    // A side closed during the stall is closed on the other side only after it.
    late.disconnectFromHost();
    PumpEvents(100);
    EXPECT_EQ(proxy.Links(), 2);

    proxy.Stall(false);
    QByteArray back;
    // Two things must come about: all 800 bytes are back, and the link of the late socket is
    // closed, which leaves one.
    ASSERT_TRUE(WaitUntil(
        [&] {
            back += client.readAll();
            return back.size() >= before.size() + during.size() && proxy.Links() == 1;
        },
        10000));
    EXPECT_EQ(back, before + during) << "every byte, in order, once the stall ends";
    EXPECT_TRUE(echo.received.contains("late")) << "the link opened during the stall carries its bytes after it";
    EXPECT_EQ(echo.accepted, 2);

    // A route that forgot its old links: a new dial reaches the other side,
    // its bytes still wait.
    proxy.Stall(true, FaultProxy::TNewDials::Reach);
    QTcpSocket fresh;
    ASSERT_TRUE(Dial(fresh, proxy.port()));
    fresh.write("fresh");
    // The server accepts its third connection while the stall is still on, so the dial passed
    // although its bytes do not.
    ASSERT_TRUE(WaitUntil([&] { return echo.accepted == 3; }));
    PumpEvents(200);
    EXPECT_FALSE(echo.received.contains("fresh"));
    proxy.Stall(false);
    ASSERT_TRUE(WaitUntil([&] { return echo.received.contains("fresh"); }));
}
