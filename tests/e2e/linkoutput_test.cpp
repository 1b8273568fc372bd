// The game link's output bound against a peer that reads nothing: tables it
// asks for again and again go once while the last has not reached it, the
// host's memory stays flat, and past the bound the link is closed as a lost
// one, which the session resumes once the peer reads again.
#include "LinkFaultFixture.h"
#include "core/CardRules.h"
#include "core/Protocol.h"
#include "support/ResidentMemory.h"

#include <QFile>
#include <QRegularExpression>
#include <QThread>
#include <arpa/inet.h>
#include <cstdio>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

// A peer on the host's game port that sends and never reads, with a small
// receive window, as a program that stopped reading its socket has.
struct DeafSocket {
    int fd = -1;
    explicit DeafSocket(quint16 port) {
        fd = ::socket(AF_INET, SOCK_STREAM, 0);
        const int small = 4096;
        ::setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &small, sizeof small);
        sockaddr_in to = {};
        to.sin_family = AF_INET;
        to.sin_port = htons(port);
        to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        if (::connect(fd, reinterpret_cast<sockaddr *>(&to), sizeof to) != 0) {
            ::close(fd);
            fd = -1;
        }
    }
    ~DeafSocket() {
        if (fd >= 0)
            ::close(fd);
    }
    bool send(const QByteArray &bytes) const {
        return fd >= 0 && ::send(fd, bytes.constData(), size_t(bytes.size()), MSG_NOSIGNAL) == bytes.size();
    }
};

struct NeverReadingPeer : ::testing::Test {
    TempFolder folder;
    TScriptedPrompts prompts;
    std::unique_ptr<TInstance> app;
    TForm1 *f = nullptr;
    std::unique_ptr<DeafSocket> peer;
    qint32 packet = 0;

    void SetUp() override {
        folder.write("Tessarolde.ini", "[Settings]\nName=Red\n");
        app = std::make_unique<TInstance>(folder.path(), &prompts);
        f = app->Form1;
        f->InitializeAll();
        const quint16 port = FreePort();
        f->ServerTimer->start();
        f->ServerSocket->Run(QString::number(port));
        f->ClientTimer->start();
        f->ClientSocket->Run("127.0.0.1", QString::number(port));
        ASSERT_TRUE(WaitUntil([&] { return f->ClientConnected(); }));
        peer = std::make_unique<DeafSocket>(port);
        ASSERT_GE(peer->fd, 0);
        ASSERT_TRUE(WaitUntil([&] { return f->ServerSocket->FCon.Connections().size() == 2; }));
        f->PlayerList = {"Red", "Blue"};
        f->Player[0].Name = "Red";
        f->Player[1].Name = "Blue";
        // A table of some size: each copy of it is a few hundred KiB.
        for (int i = 0; i < 300; ++i)
            f->CreateCard(f->Image32, 60 + i % 700, 80 + i % 200, "Bear " + QString::number(i), 100001 + i, false,
                          false, QString(), 0, f->Player[0].Tabletop.Deck[ZoneTable], true, "M10", 0, QString(), "2/2",
                          false, QString(), "a note of its own, " + QString::number(i));
    }
    void send(const QByteArray &command) { ASSERT_TRUE(peer->send(CommandFrame(++packet, command, DefaultPeerKey()))); }
    int tablesSent() {
        return int(GameLogLines(folder).filter(QRegularExpression("^BeginSaveFileTrasmission\\|")).size());
    }
};

} // namespace

TEST_F(NeverReadingPeer, AskedAgainAndAgainTheTableGoesOnceAndMemoryStaysFlat) {
    const qint64 before = ResidentBytes();
    for (int i = 0; i < 40; ++i) {
        send("SessionResync|");
        send("ReconnectMePls|");
        PumpEvents(20);
    }
    const QString marker = "after the requests";
    send("Chat|Game|" + marker.toUtf8() + "|");
    ASSERT_TRUE(WaitUntil([&] { return ChatLines(*f).contains(marker); }, 20000));
    EXPECT_EQ(tablesSent(), 1);
    EXPECT_EQ(ChatLines(*f).count("Did not send your table to Blue again: the one sent before has not reached that "
                                  "table yet."),
              1)
        << ChatLines(*f).join('\n').toStdString();
    EXPECT_LE(GameLinkUnsentBytes(*f), MaxLinkOutputBytes);
    EXPECT_LT(ResidentBytes() - before, 32ll * 1024 * 1024) << "memory stays flat";

    // The host plays on; what the peer leaves unread reaches the bound (set
    // low here) and the link is closed as a lost one, said once.
    f->ServerSocket->FCon.MaxUnsentBytes = 1024 * 1024;
    const QString line(8000, 'p');
    for (int i = 0; i < 4000 && f->ServerSocket->FCon.Connections().size() == 2; ++i) {
        f->SendData(ChatCommand("Game", line));
        EXPECT_LE(f->ServerSocket->FCon.UnsentBytes(), 1024 * 1024);
        if (i % 20 == 0)
            PumpEvents(1);
    }
    ASSERT_TRUE(WaitUntil([&] { return f->ServerSocket->FCon.Connections().size() == 1; }))
        << "the peer's connection is closed";
    const QStringList said = ChatLines(*f).filter("has not taken the last 1 MiB sent to it");
    ASSERT_EQ(said.size(), 1) << ChatLines(*f).join('\n').toStdString();
    EXPECT_EQ(said[0],
              "Blue's table has not taken the last 1 MiB sent to it: the link is closed as a lost one, and the "
              "game goes on once it is back.");
    EXPECT_LT(ResidentBytes() - before, 48ll * 1024 * 1024) << "memory stays flat";
    std::printf("40 table requests unread, then play past a 1 MiB bound: %d table sent, resident memory %lld -> %lld "
                "MB\n",
                tablesSent(), before >> 20, ResidentBytes() >> 20);
    // The own loopback client is untouched and the table still saves.
    EXPECT_TRUE(f->ClientConnected());
    EXPECT_TRUE(f->SaveGame(f->SavesFolder() + "after.sav"));
}

namespace {

// A game through a proxy that runs on its own thread, so that it reads while
// the tables' thread is busy, and that can stop reading from the host.
struct DeafJoiner : LinkFaultFixture {
    QThread proxyThread;
    FaultProxy *deaf = nullptr;

    void TearDown() override {
        if (deaf)
            QMetaObject::invokeMethod(
                deaf, [this] { delete deaf; }, Qt::BlockingQueuedConnection);
        proxyThread.quit();
        proxyThread.wait();
    }
    void StartThroughProxyThread() {
        LoadDecks();
        proxyThread.start();
        deaf = new FaultProxy("127.0.0.1", t.port);
        deaf->moveToThread(&proxyThread);
        bool listening = false;
        quint16 port = 0;
        QMetaObject::invokeMethod(
            deaf,
            [&] {
                listening = deaf->Listen();
                port = deaf->port();
            },
            Qt::BlockingQueuedConnection);
        ASSERT_TRUE(listening);
        HostOnPanel(*t.host, t.port);
        DialOnPanel(*t.joiner, port);
        ASSERT_TRUE(WaitUntil([&] { return t.H().PlayerList.size() == 2 && t.J().PlayerList.size() == 2; }));
        for (TForm2 *panel : {t.host->Form2.get(), t.joiner->Form2.get()})
            if (panel->isVisible())
                panel->bPlay->click();
        AwaitStartedGame();
    }
    void Deaf(bool on) {
        QMetaObject::invokeMethod(
            deaf, [this, on] { deaf->Deaf(on); }, Qt::BlockingQueuedConnection);
    }
};

} // namespace

TEST_F(DeafJoiner, PastTheBoundTheLinkIsLostAndTheSessionResumesIt) {
    StartThroughProxyThread();
    ASSERT_FALSE(HasFatalFailure());
    // The joiner stops reading; it does not notice the silence meanwhile.
    t.J().LinkWatch->SilentSayMs = t.J().LinkWatch->SilentLostMs = 600000;
    t.H().LinkWatch->SilentSayMs = t.H().LinkWatch->SilentLostMs = 600000;
    Deaf(true);
    t.H().ServerSocket->FCon.MaxUnsentBytes = 1024 * 1024;
    const QString line(8000, 'p');
    int sent = 0;
    for (; sent < 6000 && !Said(t.H(), "has not taken the last"); ++sent) {
        t.H().SendAndShowLine("Red plays on " + QString::number(sent) + " " + line, "Game");
        if (sent % 20 == 0)
            PumpEvents(1);
    }
    ASSERT_TRUE(WaitUntil([&] { return Said(t.H(), "has not taken the last 1 MiB sent to it"); })) << Trace();
    EXPECT_LE(t.H().ServerSocket->FCon.UnsentBytes(), 1024 * 1024);
    // A move of the host while the link is lost.
    t.H().miLifeDownClick();
    // The joiner reads again; the bound is back to its own.
    t.H().ServerSocket->FCon.MaxUnsentBytes = MaxLinkOutputBytes;
    Deaf(false);
    ASSERT_TRUE(AwaitEqual(60000)) << GameDifference(t.H(), t.J()).toStdString() << Trace();
    // Everything the host said while the joiner read nothing is there.
    EXPECT_TRUE(WaitUntil([&] {
        return !ChatLines(t.J()).filter("Red plays on " + QString::number(sent - 1) + " ").isEmpty();
    })) << Trace();
    EXPECT_EQ(Count(t.H(), "has not taken the last"), 1);
}
