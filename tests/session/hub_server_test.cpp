// The relay hub and the game client on real loopback sockets.
#include "core/Protocol.h"
#include "core/ui/Instance.h"
#include "core/ui/MainUnit.h"
#include "session/ui/GameSockets.h"
#include "support/ServerProcess.h"
#include "support/TwoTables.h"

#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>
#include <algorithm>
#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <utility>
#include <vector>

namespace {

struct Hub : OneTableTest {
    // Where nobody listens, until the hub does.
    quint16 port = FreePort();
    void host() { port = HostOnLoopback(*f); }
};

} // namespace

TEST_F(Hub, RelaysBetweenItsTwoConnectionsAndRefusesAThird) {
    host();
    ASSERT_TRUE(WaitUntil([&] { return f->ServerSocket->FCon.Connections().size() == 1; }));
    QTcpSocket joiner, third;
    joiner.connectToHost("127.0.0.1", port);
    ASSERT_TRUE(joiner.waitForConnected(2000));
    ASSERT_TRUE(WaitUntil([&] { return f->ServerSocket->FCon.Connections().size() == 2; }));
    third.connectToHost("127.0.0.1", port);
    ASSERT_TRUE(third.waitForConnected(2000));
    const bool closed = WaitUntil([&] { return third.state() == QAbstractSocket::UnconnectedState; });
    ASSERT_TRUE(closed) << ChatLines(*f).join("\n").toStdString();
    EXPECT_EQ(f->ServerSocket->FCon.Connections().size(), 2);

    const QStringList lines = ChatLines(*f);
    EXPECT_TRUE(lines.contains("Server starting..."));
    // The own client is greeted once; the joiner, on this machine too, is a joiner.
    EXPECT_EQ(lines.count("Ready and waiting for players to connect..."), 1);
    EXPECT_EQ(lines.count("Connection accepted from 127.0.0.1."), 1);
    EXPECT_TRUE(lines.contains("Refused a connection from 127.0.0.1: this game already has its two players."));

    // A flood of dials: past the first few, the refusals of a minute fold
    // into one line. The minute of the refusal above ends first; the
    // flood's ends when the test says.
    f->ServerSocket->RefusalFoldMs = 0;
    f->ServerSocket->Tick();
    f->ServerSocket->RefusalFoldMs = 1 << 30;
    std::vector<std::unique_ptr<QTcpSocket>> flood;
    for (int i = 0; i < 6; ++i) {
        flood.push_back(std::make_unique<QTcpSocket>());
        flood.back()->connectToHost("127.0.0.1", port);
    }
    ASSERT_TRUE(WaitUntil([&] {
        return std::all_of(flood.begin(), flood.end(),
                           [](const auto &s) { return s->state() == QAbstractSocket::UnconnectedState; });
    }));
    f->ServerSocket->RefusalFoldMs = 0;
    const QString folded = "Refused 3 more connections to your game's port in the last minute.";
    ASSERT_TRUE(WaitUntil([&] { return ChatLines(*f).contains(folded); })) << ChatLines(*f).join("\n").toStdString();
    EXPECT_EQ(ChatLines(*f).filter("Refused").size(), 5) << ChatLines(*f).join("\n").toStdString();

    // The host says who it is to the joiner as it comes; nothing else yet.
    ASSERT_TRUE(WaitUntil([&] { return joiner.bytesAvailable() > 0; }));
    PumpEvents(20);
    QByteArray hello = joiner.readAll(), cipher, payload;
    qint32 packet = -1;
    ASSERT_EQ(CutFrame(hello, cipher), TFrameCut::Frame);
    ASSERT_TRUE(DecodeFrame(cipher, f->Passphrases.PeerCommandPassphrase, packet, payload));
    EXPECT_EQ(packet, 0) << "the session's own commands carry no number";
    EXPECT_TRUE(payload.startsWith("SessionHello|")) << payload.toStdString();
    EXPECT_TRUE(hello.isEmpty());

    // The joiner's chunk reaches the host's own client, not the joiner again.
    joiner.write(CommandFrame(1, "Chat|Game|from the joiner|", f->Passphrases.PeerCommandPassphrase));
    ASSERT_TRUE(WaitUntil([&] { return EchoedCommands(*app).contains("Chat|Game|from the joiner|"); }));
    PumpEvents(50);
    EXPECT_EQ(joiner.bytesAvailable(), 0);

    // The host's command reaches the joiner byte for byte.
    f->SendData("Chat|Game|from the host|");
    ASSERT_TRUE(WaitUntil([&] { return joiner.bytesAvailable() > 0; }));
    PumpEvents(20);
    EXPECT_EQ(joiner.readAll(), CommandFrame(1, "Chat|Game|from the host|", f->Passphrases.PeerCommandPassphrase));

    joiner.disconnectFromHost();
    ASSERT_TRUE(WaitUntil([&] { return ChatLines(*f).contains("The other table's connection to yours closed."); }));
    EXPECT_TRUE(f->ClientConnected()) << "the host's own client stays";
}

namespace {

// What the kernel says of the socket, not what Qt remembers.
bool noDelay(const QTcpSocket *s) {
    int on = 0;
    socklen_t size = sizeof on;
    return s && ::getsockopt(int(s->socketDescriptor()), IPPROTO_TCP, TCP_NODELAY, &on, &size) == 0 && on != 0;
}

} // namespace

// A command is a few small writes in a row (a transfer: hundreds); none may
// wait for the acknowledgement of the one before.
TEST_F(Hub, EveryConnectionSendsSmallWritesAtOnce) {
    host();
    ASSERT_TRUE(WaitUntil([&] { return f->ClientConnected(); }));
    const auto own = f->ClientSocket->FCon.findChildren<QTcpSocket *>();
    ASSERT_EQ(own.size(), 1);
    EXPECT_TRUE(noDelay(own.first())) << "the host's own client, dialled and waited for";

    TLTcp dialler;
    TLTcp::Socket dialled = nullptr;
    dialler.OnConnect = [&](TLTcp::Socket s) { dialled = s; };
    dialler.Dial("127.0.0.1", port);
    ASSERT_TRUE(WaitUntil([&] {
        dialler.CallAction();
        return dialled != nullptr;
    }));
    EXPECT_TRUE(noDelay(dialled)) << "a dial that does not wait";

    ASSERT_TRUE(WaitUntil([&] { return f->ServerSocket->FCon.Connections().size() == 2; }));
    for (TLTcp::Socket accepted : f->ServerSocket->FCon.Connections())
        EXPECT_TRUE(noDelay(accepted)) << "a connection the hub accepted";
}

TEST_F(Hub, DialFailuresAreStatusLinesAndTheProgramCarriesOn) {
    bool usable = false;
    f->ClientSocket->OnControlsUsable = [&](bool) { usable = true; };
    f->ClientSocket->Run("127.0.0.1", QString::number(RefusingLoopbackPort()));
    EXPECT_FALSE(f->ClientConnected());
    EXPECT_TRUE(f->ClientSocket->FQuit);
    EXPECT_TRUE(usable);
    EXPECT_EQ(ChatLines(*f).last(), "Could not connect directly.");
    EXPECT_TRUE(ChatLines(*f).filter("Connecting directly").isEmpty());

    f->ClientSocket->OnDirectConnectTimerRunning = [] { return true; };
    f->ClientSocket->Run("127.0.0.1", QString::number(RefusingLoopbackPort()));
    EXPECT_EQ(ChatLines(*f).mid(ChatLines(*f).size() - 2),
              QStringList({"Could not connect directly.", "Attempting to connect via the central server..."}));

    usable = false;
    f->ClientSocket->Run("127.0.0.1", "abc");
    EXPECT_EQ(ChatLines(*f).last(), "\"abc\" is an invalid integer");
    EXPECT_TRUE(usable);

    f->ServerSocket->Run("abc");
    EXPECT_FALSE(f->ServerSocket->FCon.Listening());
}

TEST_F(Hub, AHandshakeWithAnotherAddressCallsTheCompletion) {
    f->ServerTimer->start();
    f->ServerSocket->Run("0");
    port = f->ServerSocket->FCon.ListeningPort();
    int completions = 0;
    f->ClientSocket->OnHandshake = [&] { ++completions; };
    f->ClientSocket->Run("localhost", QString::number(port));
    ASSERT_TRUE(f->ClientConnected());
    EXPECT_TRUE(f->DirectConnect);
    EXPECT_EQ(completions, 1);
    const QStringList lines = ChatLines(*f);
    EXPECT_TRUE(lines.contains("Connecting directly to the other table at localhost:" + QString::number(port) + "..."));
    EXPECT_TRUE(lines.contains("Handshake complete."));
}

TEST_F(Hub, APortInUseIsReportedAndAPortBeyond16BitsWraps) {
    QTcpServer squatter;
    ASSERT_TRUE(squatter.listen(QHostAddress::AnyIPv4, 0));
    f->ServerTimer->start();
    f->ServerSocket->Run(QString::number(squatter.serverPort()));
    ASSERT_TRUE(WaitUntil([&] { return !ChatLines(*f).first().isEmpty(); }));
    EXPECT_FALSE(ChatLines(*f).contains("Server starting..."));
    EXPECT_FALSE(f->ServerSocket->FCon.Listening());

    // 65536 wraps to 0: a port the system picks.
    f->ServerSocket->Run(QString::number(65536));
    EXPECT_TRUE(f->ServerSocket->FCon.Listening());
    EXPECT_NE(f->ServerSocket->FCon.ListeningPort(), squatter.serverPort());
    f->ClientSocket->Run("127.0.0.1", QString::number(f->ServerSocket->FCon.ListeningPort()));
    EXPECT_TRUE(f->ClientConnected());
}

namespace {

// The host with a joiner on a plain socket, both timers slowed to an hour:
// whatever reaches the table now was read as it arrived.
struct HubWithoutTicks : Hub {
    QTcpSocket joiner;
    void SetUp() override {
        Hub::SetUp();
        host();
        ASSERT_TRUE(WaitUntil([&] { return f->ClientConnected(); }));
        joiner.connectToHost("127.0.0.1", port);
        ASSERT_TRUE(joiner.waitForConnected(2000));
        ASSERT_TRUE(WaitUntil([&] { return f->ServerSocket->FCon.Connections().size() == 2; }));
        f->ServerTimer->setInterval(3600 * 1000);
        f->ClientTimer->setInterval(3600 * 1000);
    }
    QByteArray frame(qint32 n, const QByteArray &command) const {
        return CommandFrame(n, command, f->Passphrases.PeerCommandPassphrase);
    }
};

} // namespace

TEST_F(HubWithoutTicks, CommandsAreReadAsTheyArriveAndOnlyWhileTheSocketIsPolled) {
    joiner.write(frame(1, "Chat|Game|first|"));
    ASSERT_TRUE(WaitUntil([&] { return EchoedCommands(*app).contains("Chat|Game|first|"); }, 3000))
        << "relayed by the hub and dispatched without a timer tick";

    // A client nobody polls (its timer off) keeps what arrives until it is polled.
    f->ClientTimer->stop();
    joiner.write(frame(2, "Chat|Game|second|"));
    PumpEvents(200);
    EXPECT_FALSE(EchoedCommands(*app).contains("Chat|Game|second|"));
    f->ClientTimer->start(10);
    ASSERT_TRUE(WaitUntil([&] { return EchoedCommands(*app).contains("Chat|Game|second|"); }));

    // Several frames in one chunk and one frame cut over two writes keep their order.
    const QByteArray fifth = frame(5, "Chat|Game|fifth|");
    joiner.write(frame(3, "Chat|Game|third|") + frame(4, "Chat|Game|fourth|") + fifth.left(20));
    joiner.flush();
    PumpEvents(50);
    joiner.write(fifth.mid(20));
    ASSERT_TRUE(WaitUntil([&] { return ChatLines(*f).contains("fifth"); }));
    const QStringList lines = ChatLines(*f);
    EXPECT_EQ(lines.mid(lines.size() - 5), QStringList({"first", "second", "third", "fourth", "fifth"}));
}

// A handler that lets the event loop run (the offered game going out line by
// line) does not take the chunk that arrives meanwhile: it waits in the
// buffer and applies after the handler, in arrival order, so a flood never
// stacks handlers.
TEST(HubReentry, AChunkArrivingWhileAHandlerYieldsWaitsForItInOrder) {
    TScriptedPrompts prompts;
    TempFolder folder;
    TInstance app(folder.path(), &prompts);
    TForm1 &f = *app.Form1;
    f.InitializeAll();
    const quint16 port = HostOnLoopback(f);
    ASSERT_TRUE(WaitUntil([&] { return f.ClientConnected(); })) << ChatLines(f).join('\n').toStdString();
    QTcpSocket joiner;
    joiner.connectToHost("127.0.0.1", port);
    ASSERT_TRUE(joiner.waitForConnected(2000));
    ASSERT_TRUE(WaitUntil([&] { return f.ServerSocket->FCon.Connections().size() == 2; }));
    f.ServerTimer->setInterval(3600 * 1000);
    f.ClientTimer->setInterval(3600 * 1000);
    const auto frame = [&](qint32 n, const QByteArray &c) {
        return CommandFrame(n, c, f.Passphrases.PeerCommandPassphrase);
    };
    const QString save = folder.path() + "offered.sav";
    ASSERT_TRUE(f.SaveGame(save));
    f.LoadedFileName = save;
    f.AwaitingLoadAnswer = true;

    const QByteArray third = frame(3, "Chat|Game|third|");
    bool bufferedInside = false, appliedInside = true;
    QTimer watch;
    watch.setInterval(0);
    QObject::connect(&watch, &QTimer::timeout, [&] {
        if (!f.Dispatching())
            return;
        watch.stop();
        joiner.write(third);
        joiner.flush();
        bufferedInside = WaitUntil([&] { return f.SocketCommunications.bytes().endsWith(third); }, 3000);
        appliedInside = ChatLines(f).contains("third");
    });
    watch.start();
    joiner.write(frame(1, "SendMeLoadedGamePls|") + frame(2, "Chat|Game|second|"));
    ASSERT_TRUE(WaitUntil([&] { return ChatLines(f).contains("third"); }));
    EXPECT_TRUE(bufferedInside);
    EXPECT_FALSE(appliedInside);
    EXPECT_TRUE(prompts.Errors.isEmpty());
    const QStringList lines = ChatLines(f);
    EXPECT_EQ(lines.mid(lines.size() - 2), QStringList({"second", "third"}));
    EXPECT_TRUE(f.SocketCommunications.isEmpty());
}

// What the hub passed on from a connection that is gone, and this program
// has not read yet, goes with it: the next table on the port starts on a
// clean link, whatever the last one had on its way.
TEST_F(Hub, WhatALostConnectionHadOnItsWayIsNotRead) {
    host();
    ASSERT_TRUE(WaitUntil([&] { return f->ClientConnected() && f->ServerSocket->FCon.Connections().size() == 1; }));
    const auto own = f->ClientSocket->FCon.findChildren<QTcpSocket *>();
    ASSERT_EQ(own.size(), 1);
    // This program reads nothing for a while; the hub goes on passing bytes.
    f->ClientTimer->stop();
    QTcpSocket gone;
    gone.connectToHost("127.0.0.1", port);
    ASSERT_TRUE(gone.waitForConnected(2000));
    ASSERT_TRUE(WaitUntil([&] { return f->ServerSocket->FCon.Connections().size() == 2; }));
    gone.write(CommandFrame(1, "Chat|Game|late from the one that went|", f->Passphrases.PeerCommandPassphrase));
    ASSERT_TRUE(WaitUntil([&] { return own.first()->bytesAvailable() > 0; }));
    f->ServerSocket->DropOpponents();
    // The next one comes, and this program reads again.
    QTcpSocket next;
    next.connectToHost("127.0.0.1", port);
    ASSERT_TRUE(next.waitForConnected(2000));
    ASSERT_TRUE(WaitUntil([&] { return f->ServerSocket->FCon.Connections().size() == 2; }));
    next.write(CommandFrame(1, "Chat|Game|from the next one|", f->Passphrases.PeerCommandPassphrase));
    f->ClientTimer->start();
    ASSERT_TRUE(WaitUntil([&] { return ChatLines(*f).contains("from the next one"); }));
    EXPECT_FALSE(ChatLines(*f).contains("late from the one that went"));
}
