// The central game server under abuse and load: connection caps, the
// check-in and idle time-outs, the back-off of failed log-ins, password
// checks off the event loop, private files and the limits' settings.
#include "CentralLimitsFixture.h"
#include "central/AccountStore.h"
#include "central/CentralGameServer.h"
#include "central/LoginThrottle.h"
#include "lobby/CentralServer.h"
#include "platform/IniFile.h"
#include "support/CentralClient.h"
#include "support/QtPrint.h"
#include "support/TempFolder.h"
#include "support/TwoTables.h"

#include <QDir>
#include <QFile>
#include <cstdio>
#include <gtest/gtest.h>
#include <memory>
#include <sys/stat.h>

namespace {

class CentralLimits : public CentralLimitsFixture {};

} // namespace

TEST(LoginThrottle, WaitsDoubleAfterTheFreeFailuresUpToTheCap) {
    TLoginThrottle t;
    t.FreeFailures = 3;
    t.FirstDelayMs = 1000;
    t.MaxDelayMs = 8000;
    // failures so far -> the wait they impose
    const qint64 schedule[][2] = {{1, 0},    {2, 0},    {3, 0},    {4, 1000}, {5, 2000},
                                  {6, 4000}, {7, 8000}, {8, 8000}, {40, 8000}};
    for (const auto &row : schedule)
        EXPECT_EQ(t.DelayAfter(int(row[0])), row[1]) << row[0] << " failures";
    // Keys count apart; a wait runs out with the clock.
    qint64 now = 50000;
    for (int i = 0; i < 5; ++i)
        t.Failure("acct", now);
    EXPECT_EQ(t.WaitMs("acct", now), 2000);
    EXPECT_EQ(t.WaitMs("acct", now + 1500), 500);
    EXPECT_EQ(t.WaitMs("acct", now + 2000), 0);
    EXPECT_EQ(t.WaitMs("other", now), 0);
    // A success clears the count: the next failures are free again.
    t.Success("acct");
    EXPECT_EQ(t.WaitMs("acct", now), 0);
    EXPECT_EQ(t.Failure("acct", now), 0);
    EXPECT_EQ(t.Failures("acct"), 1);
    // Old keys are forgotten; a full table keeps those still waiting.
    t.ForgetAfterMs = 10000;
    t.Forget(now + 10000);
    EXPECT_EQ(t.Size(), 0);
    t.MaxKeys = 4;
    for (int i = 0; i < 4; ++i)
        t.Failure("k" + QByteArray::number(i), now);
    for (int i = 0; i < 3; ++i)
        t.Failure("k0", now); // k0 now waits
    t.Failure("fresh", now + 1);
    EXPECT_GT(t.WaitMs("k0", now + 1), 0);
    EXPECT_LE(t.Size(), 4);
}

TEST_F(CentralLimits, ConnectionsAreCappedPerAddressAndInTotal) {
    TCentralLimits limits;
    limits.MaxConnectionsPerAddress = 3;
    limits.MaxConnections = 5;
    start(limits);
    struct {
        QHostAddress from;
        bool kept;
    } rows[] = {
        {QHostAddress::LocalHost, true},
        {QHostAddress::LocalHost, true},
        {QHostAddress::LocalHost, true},
        {QHostAddress::LocalHost, false}, // the fourth from one address
        {Loopback2, true},
        {QHostAddress::LocalHost, false},
        {Loopback2, true},  // five in all now
        {Loopback3, false}, // a fresh address, but the total is reached
        {Loopback2, false},
    };
    std::vector<std::unique_ptr<CentralClient>> open;
    int row = 0;
    for (const auto &r : rows) {
        auto c = client(r.from);
        if (r.kept) {
            // It is served: it may check in.
            EXPECT_EQ(ask(*c, {"CheckIn", "u" + QByteArray::number(row), "pw", "Register"}, "CheckInReply").value(1),
                      "1")
                << "row " << row;
            open.push_back(std::move(c));
        } else {
            EXPECT_TRUE(c->closedByServer()) << "row " << row;
        }
        ++row;
    }
    EXPECT_EQ(server->ConnectionCount(), 5);
    // One line per limit while it keeps acting, not one per refusal.
    EXPECT_EQ(lines("from one address").size(), 1) << log.join('\n').toStdString();
    EXPECT_TRUE(lines("from one address").value(0).contains("from 127.0.0.1: it has 3 open"));
    EXPECT_EQ(lines("connections are open").size(), 1) << log.join('\n').toStdString();
    // Later, the next refusal says how often the limit acted meanwhile.
    clock += 10000;
    auto late = client(QHostAddress::LocalHost);
    EXPECT_TRUE(late->closedByServer());
    EXPECT_TRUE(log.last().contains("(2 times since the last such line)")) << log.last().toStdString();
    // A closed connection frees its place.
    open.front()->socket.disconnectFromHost();
    ASSERT_TRUE(WaitUntil([&] { return server->ConnectionCount() == 4; }));
    auto again = client(QHostAddress::LocalHost);
    EXPECT_EQ(ask(*again, {"CheckIn", "u0", "pw", "Login"}, "CheckInReply").value(1), "1");
}

// Idle connections from many addresses hold the whole cap: every check-in
// still finds room, each taking the place of the connection that has not
// checked in and has been idle longest, and the log says so once.
TEST_F(CentralLimits, AtTheCapIdleConnectionsMakeRoomForCheckIns) {
    TCentralLimits limits;
    limits.MaxConnectionsPerAddress = 4;
    limits.MaxConnections = 40;
    start(limits);
    std::vector<std::unique_ptr<CentralClient>> idle;
    // Ten addresses fill the cap; the first opened is the longest idle.
    for (int i = 0; i < limits.MaxConnections; ++i) {
        clock += 10;
        idle.push_back(client(LoopbackNumber(20 + i / limits.MaxConnectionsPerAddress)));
        ASSERT_TRUE(WaitUntil([&] { return server->ConnectionCount() == i + 1; }));
    }
    // Check-ins from other addresses, between further idle connections.
    std::vector<std::unique_ptr<CentralClient>> players;
    for (int p = 0; p < 12; ++p) {
        clock += 10;
        auto c = client(LoopbackNumber(2 + p % 6));
        EXPECT_EQ(ask(*c, {"CheckIn", "p" + QByteArray::number(p), "pw", "Register"}, "CheckInReply").value(2),
                  "Welcome, p" + QByteArray::number(p) + ".")
            << "player " << p << "\n"
            << log.join('\n').toStdString();
        players.push_back(std::move(c));
        idle.push_back(client(LoopbackNumber(40 + p)));
    }
    EXPECT_EQ(server->CheckedInCount(), 12);
    ASSERT_TRUE(WaitUntil([&] { return server->ConnectionCount() <= limits.MaxConnections; }));
    std::printf("at a cap of %d held by idle connections: %d of 12 check-ins admitted beside %zu idle connections "
                "opened\n",
                limits.MaxConnections, server->CheckedInCount(), idle.size());
    // The oldest idle went first; the newest idle ones are still there.
    for (int i = 0; i < 24; ++i)
        EXPECT_TRUE(idle[i]->closedByServer()) << "idle connection " << i;
    for (size_t i = idle.size() - 4; i < idle.size(); ++i) {
        PumpEvents(20);
        EXPECT_EQ(idle[i]->socket.state(), QAbstractSocket::ConnectedState) << "idle connection " << i;
    }
    for (auto &c : players)
        EXPECT_EQ(c->socket.state(), QAbstractSocket::ConnectedState);
    // Said once while it keeps acting, and each closing in its own line.
    EXPECT_EQ(lines("connections that have not checked in are closed").size(), 1) << log.join('\n').toStdString();
    EXPECT_TRUE(WaitUntil([&] { return lines("closed to make room").size() == 24; })) << log.join('\n').toStdString();
    // With every open connection checked in, a newcomer is refused.
    TCentralLimits few;
    few.MaxConnections = 2;
    start(few);
    auto a = checkedIn("p0", "pw");
    auto b = checkedIn("p1", "pw", Loopback2);
    auto refused = client(Loopback3);
    EXPECT_TRUE(refused->closedByServer());
    EXPECT_TRUE(WaitUntil([&] { return !lines("are open and checked in, the most allowed").isEmpty(); }));
}

// One home line's /56 holds 256 /64 networks: its connections count
// together as well as per /64.
TEST_F(CentralLimits, IPv6ConnectionsCountByTheirSlash56AsWell) {
    TCentralLimits limits;
    limits.MaxConnectionsPerAddress = 10;
    limits.MaxConnectionsPerNetwork = 3;
    server = std::make_unique<TCentralGameServer>(CentralKey, accounts, limits);
    server->OnLog = [this](const QString &line) { log << line; };
    server->Now = [this] { return clock; };
    server->AllowPlain = true;
    if (!server->Listen(QHostAddress::LocalHostIPv6, 0))
        GTEST_SKIP() << "this machine has no IPv6 loopback: " << server->errorString().toStdString();
    std::vector<std::unique_ptr<QTcpSocket>> open;
    for (int i = 0; i < 4; ++i) {
        auto s = std::make_unique<QTcpSocket>();
        s->connectToHost(QHostAddress::LocalHostIPv6, server->Port());
        ASSERT_TRUE(s->waitForConnected(3000));
        open.push_back(std::move(s));
    }
    // The fourth from ::1's /56 is refused, though its /64 has room.
    ASSERT_TRUE(WaitUntil([&] { return open[3]->state() == QAbstractSocket::UnconnectedState; }));
    EXPECT_EQ(server->ConnectionCount(), 3);
    EXPECT_EQ(lines("its network ::/56 has 3 open, the most allowed from one network").size(), 1)
        << log.join('\n').toStdString();
}

TEST_F(CentralLimits, SilentConnectionsTimeOut) {
    TCentralLimits limits;
    limits.CheckInTimeoutMs = 200;
    limits.IdleTimeoutMs = 400;
    start(limits);
    auto never = client();
    auto late = client();
    auto silent = client();
    auto pinging = client();
    for (auto *c : {silent.get(), pinging.get()})
        EXPECT_EQ(
            ask(*c, {"CheckIn", c == silent.get() ? "Quiet" : "Chatty", "pw", "Register"}, "CheckInReply").value(1),
            "1");
    // Time moves only when the test says: nothing is closed before its time.
    clock += 199;
    PumpEvents(150);
    EXPECT_EQ(server->ConnectionCount(), 4);
    // The late one checks in just in time and is kept.
    EXPECT_EQ(ask(*late, {"CheckIn", "Late", "pw", "Register"}, "CheckInReply").value(1), "1");
    clock += 1;
    EXPECT_TRUE(never->closedByServer());
    EXPECT_TRUE(WaitUntil([&] { return lines("check-in time-out").size() == 1; })) << log.join('\n').toStdString();
    EXPECT_TRUE(lines("check-in time-out").value(0).contains("user=- messages=0"));
    // Pings keep a checked-in connection; silence ends it.
    for (int step = 0; step < 4; ++step) {
        clock += 150;
        pinging->send({"Ping"});
        late->send({"Ping"});
        PumpEvents(60);
    }
    EXPECT_TRUE(silent->closedByServer());
    EXPECT_TRUE(WaitUntil([&] { return lines("idle time-out").size() == 1; })) << log.join('\n').toStdString();
    EXPECT_TRUE(lines("idle time-out").value(0).contains("user=Quiet"));
    EXPECT_EQ(server->ConnectionCount(), 2);
    EXPECT_EQ(server->CheckedInCount(), 2);
    // The lobby pings well inside the server's usual idle time-out.
    EXPECT_LE(3 * qint64(CentralPingIntervalMs), TCentralLimits{}.IdleTimeoutMs);
}

TEST_F(CentralLimits, FailedLogInsBackOffAndASuccessClearsTheAccount) {
    TCentralLimits limits;
    limits.FreeLogInFailures = 2;
    limits.FirstBackOffMs = 1000;
    limits.MaxBackOffMs = 4000;
    start(limits);
    ASSERT_EQ(accounts.Create("Red", "right"), TAccountStore::TResult::Ok);
    ASSERT_EQ(accounts.Create("Blue", "blue"), TAccountStore::TResult::Ok);
    auto guesser = client();
    // time step, account, password, the answer
    struct {
        qint64 advance;
        QByteArray user, password, says;
    } rows[] = {
        {0, "Red", "a", "Wrong username or password."},
        {0, "Red", "b", "Wrong username or password."},
        {0, "Red", "c", "Wrong username or password."}, // the third: now 1 s to wait
        {0, "Red", "right", "Too many attempts; try again in 1 s."},
        {999, "Red", "d", "Too many attempts; try again in 1 s."},
        {1, "Red", "e", "Wrong username or password."}, // 2 s now
        {1000, "Red", "f", "Too many attempts; try again in 1 s."},
        {1000, "Red", "g", "Wrong username or password."},           // 4 s
        {4000, "Red", "h", "Wrong username or password."},           // capped: 4 s
        {3000, "Blue", "x", "Too many attempts; try again in 1 s."}, // the address waits too
        {1000, "Red", "right", "Welcome, Red."},
    };
    int row = 0;
    for (const auto &r : rows) {
        clock += r.advance;
        const QList<QByteArray> reply = ask(*guesser, {"CheckIn", r.user, r.password, "Login"}, "CheckInReply");
        EXPECT_EQ(reply.value(2), r.says) << "row " << row;
        EXPECT_EQ(reply.value(1), r.says.startsWith("Welcome") ? "1" : "0") << "row " << row;
        ++row;
    }
    // The success cleared the account's count: from another address Red's
    // first wrong password costs no wait.
    auto other = client(Loopback2);
    EXPECT_EQ(ask(*other, {"CheckIn", "Red", "z", "Login"}, "CheckInReply").value(2), "Wrong username or password.");
    EXPECT_EQ(ask(*other, {"CheckIn", "Red", "right", "Login"}, "CheckInReply").value(1), "1");
    // That second log-in of Red closed the first.
    EXPECT_TRUE(guesser->closedByServer());
    // The guessing address still waits, also when it guesses names, and for
    // the notices.
    clock += 4000;
    auto again = client();
    EXPECT_EQ(ask(*again, {"CheckIn", "Nobody", "x", "Login"}, "CheckInReply").value(2),
              "There is no account with that username.  Clear the account box to create one.");
    EXPECT_EQ(ask(*again, {"Login", "Blue", "x"}, "LoginReply").value(2), "Too many attempts; try again in 4 s.");
    // One line each time the back-off grows, none for the refused attempts.
    EXPECT_EQ(lines("log-ins to Red wait").size(), 4) << log.join('\n').toStdString();
}

TEST_F(CentralLimits, PasswordChecksRunBesideTheRelay) {
    TCentralLimits limits;
    limits.PasswordWorkers = 1;
    limits.PasswordQueue = 3;
    limits.FreeLogInFailures = 100000; // every guess is hashed
    start(limits);
    ASSERT_EQ(accounts.Create("Red", "r"), TAccountStore::TResult::Ok);
    ASSERT_EQ(accounts.Create("Blue", "b"), TAccountStore::TResult::Ok);
    // A slow hash for the flood's target.
    ASSERT_EQ(accounts.Insert("Target", TAccountStore::MakeHash("secret", {8192, 2})), TAccountStore::TResult::Ok);
    auto red = client(), blue = client();
    EXPECT_EQ(ask(*red, {"CheckIn", "Red", "r", "Login"}, "CheckInReply").value(1), "1");
    EXPECT_EQ(ask(*blue, {"CheckIn", "Blue", "b", "Login"}, "CheckInReply").value(1), "1");
    red->send({"GamePartner", "Blue"});
    blue->send({"GamePartner", "Red"});
    ASSERT_TRUE(WaitUntil([&] { return server->InOneGame("Red", "Blue"); }));

    // One connection floods guesses in one write; its messages wait in turn
    // for their checks.
    auto flood = client();
    QByteArray guesses;
    const int floodSize = 40;
    for (int i = 0; i < floodSize; ++i)
        guesses += ServerEnvelope({"CheckIn", "Target", "guess" + QByteArray::number(i), "Login"}, CentralKey);
    flood->socket.write(guesses);
    flood->socket.flush();
    ASSERT_TRUE(WaitUntil([&] { return server->PendingChecks() > 0; }));
    // Meanwhile frames pass both ways, whole and in order, while checks are
    // still pending.
    QByteArray sentToBlue, sentToRed;
    int passedWhilePending = 0;
    for (int i = 0; i < 30; ++i) {
        const QByteArray a = "BeginCommand r" + QByteArray::number(i) + " EndCommand";
        const QByteArray b = "BeginCommand b" + QByteArray::number(i) + " EndCommand";
        red->send({"ForwardPacket", "Blue", a});
        blue->send({"ForwardPacket", "Red", b});
        sentToBlue += a;
        sentToRed += b;
        ASSERT_TRUE(WaitUntil([&] {
            red->read();
            blue->read();
            return blue->frames == sentToBlue && red->frames == sentToRed;
        })) << i;
        passedWhilePending += server->PendingChecks() > 0;
    }
    EXPECT_GT(passedWhilePending, 0);
    // Every guess is answered, in order, none let in.
    ASSERT_TRUE(WaitUntil(
        [&] {
            flood->read();
            return flood->replies.size() >= floodSize;
        },
        60000));
    EXPECT_EQ(flood->replies.size(), floodSize);
    for (const auto &r : flood->replies)
        EXPECT_EQ(r.mid(0, 3), (QList<QByteArray>{"CheckInReply", "0", "Wrong username or password."}));

    // A full queue: further checks are refused at once, not queued.
    std::vector<std::unique_ptr<CentralClient>> many;
    for (int i = 0; i < 8; ++i) {
        many.push_back(client(Loopback2));
        many.back()->send({"CheckIn", "Target", "x", "Login"});
    }
    int busy = 0, wrong = 0;
    ASSERT_TRUE(WaitUntil(
        [&] {
            busy = wrong = 0;
            for (auto &c : many) {
                c->read();
                const QByteArray says = c->reply("CheckInReply").value(2);
                busy += says == "The server is busy; try again in a moment.";
                wrong += says == "Wrong username or password.";
            }
            return busy + wrong == 8;
        },
        60000));
    // The queue takes three (and the worker may have taken one of them off
    // already); the rest are told to retry.
    EXPECT_GE(busy, 1);
    EXPECT_GE(wrong, 3);
    EXPECT_EQ(lines("checks are waiting").size(), 1);
}

TEST_F(CentralLimits, AConnectionsMessagesWaitForItsCheckIn) {
    start(TCentralLimits{});
    ASSERT_EQ(accounts.Create("Blue", "b"), TAccountStore::TResult::Ok);
    auto blue = client();
    EXPECT_EQ(ask(*blue, {"CheckIn", "Blue", "b", "Login"}, "CheckInReply").value(1), "1");
    blue->send({"GamePartner", "Red"});
    // Check-in, partner and a frame in one write: the frame is read only
    // once the check-in is done, so it passes.
    auto red = client();
    red->socket.write(ServerEnvelope({"CheckIn", "Red", "r", "Register"}, CentralKey) +
                      ServerEnvelope({"GamePartner", "Blue"}, CentralKey) +
                      ServerEnvelope({"ForwardPacket", "Blue", "BeginCommand Zmlyc3Q= EndCommand"}, CentralKey));
    red->socket.flush();
    ASSERT_TRUE(WaitUntil([&] {
        red->read();
        return !red->reply("ForwardPacketReply").isEmpty();
    }));
    EXPECT_EQ(red->replies.value(0).value(0), "IPAddress");
    EXPECT_EQ(red->reply("CheckInReply").value(1), "1");
    EXPECT_EQ(red->reply("ForwardPacketReply").value(1), "1");
    ASSERT_TRUE(WaitUntil([&] {
        blue->read();
        return !blue->frames.isEmpty();
    }));
    EXPECT_EQ(blue->frames, "BeginCommand Zmlyc3Q= EndCommand");
}

TEST(CentralFiles, TheDataFolderAndAccountsAreTheServersOwn) {
    TempFolder parent;
    struct stat st = {};
    {
        // A new folder and database.
        const QString folder = parent.path() + "fresh/data";
        TAccountStore accounts{TAccountStore::TCost{64, 1}};
        ASSERT_TRUE(accounts.Open(folder)) << accounts.error().toStdString();
        ASSERT_EQ(accounts.Create("Red", "pw"), TAccountStore::TResult::Ok);
        ASSERT_EQ(::stat(QFile::encodeName(folder).constData(), &st), 0);
        EXPECT_EQ(st.st_mode & 0777, 0700u);
        ASSERT_EQ(::stat(QFile::encodeName(folder + "/accounts.sqlite").constData(), &st), 0);
        EXPECT_EQ(st.st_mode & 0777, 0600u);
        // Its write-ahead log and index take its mode.
        for (const char *log : {"/accounts.sqlite-wal", "/accounts.sqlite-shm"}) {
            ASSERT_EQ(::stat(QFile::encodeName(folder + log).constData(), &st), 0) << log;
            EXPECT_EQ(st.st_mode & 0777, 0600u) << log;
        }
    }
    {
        // A database an older version left readable to all is made private;
        // its accounts stay.
        const QString folder = parent.path() + "fresh/data";
        QFile::setPermissions(folder + "/accounts.sqlite", QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                                               QFileDevice::ReadGroup | QFileDevice::ReadOther);
        TAccountStore accounts{TAccountStore::TCost{64, 1}};
        ASSERT_TRUE(accounts.Open(folder)) << accounts.error().toStdString();
        EXPECT_EQ(accounts.Check("Red", "pw"), TAccountStore::TResult::Ok);
        ASSERT_EQ(::stat(QFile::encodeName(folder + "/accounts.sqlite").constData(), &st), 0);
        EXPECT_EQ(st.st_mode & 0777, 0600u);
    }
}

// An existing data folder open to others is made private as a new one is,
// when it holds nothing but the server's files; a folder shared with other
// files (given by mistake) is left as it is, and both are told.
TEST(CentralFiles, AnExistingDataFolderIsTightenedWhenItIsTheServers) {
    TempFolder parent;
    const struct {
        const char *what;
        QStringList files;
        bool database; // made by an earlier start
        mode_t mode;
        mode_t after;
        const char *notice;
    } cases[] = {
        {"empty", {}, false, 0755, 0700, "(mode 0755); it is private (0700) now"},
        {"its settings and certificate",
         {"central.ini", "central.crt", "central.key"},
         false,
         0750,
         0700,
         "(mode 0750); it is private (0700) now"},
        {"an older copy's database beside other files",
         {"notes.txt"},
         true,
         0775,
         0700,
         "(mode 0775); it is private (0700) now"},
        {"shared with other files",
         {"central.ini", "photo.png"},
         false,
         0755,
         0755,
         "is open to other users (mode 0755) and was left so, as it holds files other than the server's"},
        {"private already", {"central.ini"}, false, 0700, 0700, ""},
    };
    int n = 0;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        const QString folder = parent.path() + QString::number(++n);
        ASSERT_TRUE(QDir().mkpath(folder));
        for (const QString &file : c.files)
            parent.write(QString::number(n) + "/" + file, "x");
        const QByteArray path = QFile::encodeName(folder);
        if (c.database) {
            TAccountStore earlier{TAccountStore::TCost{64, 1}};
            ASSERT_TRUE(earlier.Open(folder)) << earlier.error().toStdString();
        }
        ASSERT_EQ(::chmod(path.constData(), c.mode), 0);
        TAccountStore accounts{TAccountStore::TCost{64, 1}};
        ASSERT_TRUE(accounts.Open(folder)) << accounts.error().toStdString();
        struct stat st = {};
        ASSERT_EQ(::stat(path.constData(), &st), 0);
        EXPECT_EQ(st.st_mode & 0777, c.after);
        if (*c.notice)
            EXPECT_TRUE(accounts.notice().contains(c.notice)) << accounts.notice().toStdString();
        else
            EXPECT_TRUE(accounts.notice().isEmpty()) << accounts.notice().toStdString();
    }
}

TEST(CentralSettings, LimitsComeFromTheSettingsFile) {
    TempFolder folder;
    const TCentralLimits defaults;
    EXPECT_EQ(ReadCentralLimits(TIniFile(folder.path() + "central.ini")).MaxConnections, defaults.MaxConnections);
    folder.write("central.ini", "[Limits]\nMaxConnections=300\nMaxConnectionsPerAddress=4\nCheckInTimeoutSeconds=9\n"
                                "MaxConnectionsPerNetwork=12\n"
                                "IdleTimeoutSeconds=120\nPasswordWorkers=3\nPasswordQueue=10\nFreeLogInFailures=0\n"
                                "FirstBackOffSeconds=2\nMaxBackOffSeconds=60\nRegistrationQueue=5\n"
                                "FreeRegistrations=3\nMaxMessageKiB=32\nMessagesPerSecond=200\nMaxJunkBytes=100\n"
                                "MaxOutputKiB=2048\nReadKiBPerTurn=8\nRelayThreads=2\n"
                                "[Other]\nMaxConnections=1\n");
    const TCentralLimits l = ReadCentralLimits(TIniFile(folder.path() + "central.ini"));
    EXPECT_EQ(l.MaxConnections, 300);
    EXPECT_EQ(l.MaxConnectionsPerAddress, 4);
    EXPECT_EQ(l.MaxConnectionsPerNetwork, 12);
    EXPECT_EQ(l.CheckInTimeoutMs, 9000);
    EXPECT_EQ(l.IdleTimeoutMs, 120000);
    EXPECT_EQ(l.PasswordWorkers, 3);
    EXPECT_EQ(l.PasswordQueue, 10);
    EXPECT_EQ(l.FreeLogInFailures, 0);
    EXPECT_EQ(l.FirstBackOffMs, 2000);
    EXPECT_EQ(l.MaxBackOffMs, 60000);
    EXPECT_EQ(l.RegistrationQueue, 5);
    EXPECT_EQ(l.FreeRegistrations, 3);
    EXPECT_EQ(l.MaxMessageBytes, 32 * 1024);
    EXPECT_EQ(l.MessagesPerSecond, 200);
    EXPECT_EQ(l.MaxJunkBytes, 100);
    EXPECT_EQ(l.MaxOutputBytes, 2048 * 1024);
    EXPECT_EQ(l.ReadBytesPerTurn, 8 * 1024);
    EXPECT_EQ(l.RelayThreads, 2);
    // Values that are no number or out of range keep the defaults.
    folder.write("central.ini", "[Limits]\nMaxConnections=lots\nMaxConnectionsPerAddress=0\nIdleTimeoutSeconds=-5\n"
                                "MaxOutputKiB=1\nRelayThreads=0\n");
    const TCentralLimits bad = ReadCentralLimits(TIniFile(folder.path() + "central.ini"));
    EXPECT_EQ(bad.MaxConnections, defaults.MaxConnections);
    EXPECT_EQ(bad.MaxConnectionsPerAddress, defaults.MaxConnectionsPerAddress);
    EXPECT_EQ(bad.IdleTimeoutMs, defaults.IdleTimeoutMs);
    // The output bound must hold a whole message.
    EXPECT_EQ(bad.MaxOutputBytes, defaults.MaxOutputBytes);
    EXPECT_EQ(bad.RelayThreads, defaults.RelayThreads);
}
