// The central game server against hostile and broken clients: a second
// log-in, clients that never read, junk senders, registration floods,
// guessing that tries to lock an owner out or to beat the count in parallel;
// partner entries that go with their connection.
#include "CentralLimitsFixture.h"
#include "central/AddressKey.h"
#include "central/LoginThrottle.h"
#include "support/QtPrint.h"

#include <QRandomGenerator>
#include <vector>

namespace {

class CentralAbuse : public CentralLimitsFixture {};

QByteArray frame(const QByteArray &text) {
    return "BeginCommand " + text + " EndCommand";
}

// Sends a frame to the partner and returns the server's answer ("1" passed).
QByteArray relay(CentralClient &from, const QByteArray &to, const QByteArray &text) {
    return from.ask({"ForwardPacket", to, frame(text)}, "ForwardPacketReply").value(1);
}

} // namespace

TEST(AddressKey, IPv6ClientsCountByTheirSlash64AndTheirSlash56) {
    const struct {
        const char *address, *key, *network;
    } rows[] = {
        {"192.0.2.7", "192.0.2.7", ""},
        {"::ffff:192.0.2.7", "192.0.2.7", ""},
        {"2001:db8:1:2:3:4:5:6", "2001:db8:1:2::/64", "2001:db8:1::/56"},
        {"2001:db8:1:2::9", "2001:db8:1:2::/64", "2001:db8:1::/56"},
        {"2001:db8:1:3::1", "2001:db8:1:3::/64", "2001:db8:1::/56"},
        // The 256 /64 networks of one /56, and the next /56.
        {"2001:db8:1:ff::1", "2001:db8:1:ff::/64", "2001:db8:1::/56"},
        {"2001:db8:1:100::1", "2001:db8:1:100::/64", "2001:db8:1:100::/56"},
        {"fe80::1", "fe80::/64", "fe80::/56"},
    };
    for (const auto &r : rows) {
        const QHostAddress address(QString::fromLatin1(r.address));
        EXPECT_EQ(AddressKey(address), QString::fromLatin1(r.key)) << r.address;
        EXPECT_EQ(NetworkKey(address), QString::fromLatin1(r.network)) << r.address;
    }
}

TEST(LoginThrottle, AttemptsUnderWayCountForTheNextOne) {
    TLoginThrottle t;
    t.FreeFailures = 2;
    t.FirstDelayMs = 1000;
    const qint64 now = 5000;
    // Three at once may go (what three one after another would get); a
    // fourth waits as if they had failed.
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(t.WaitMs("acct", now), 0) << i;
        t.Begin("acct", now);
    }
    EXPECT_EQ(t.WaitMs("acct", now), 1000);
    // One succeeds: the others still count.
    t.Finished("acct");
    EXPECT_EQ(t.WaitMs("acct", now), 0);
    t.Begin("acct", now);
    EXPECT_GT(t.WaitMs("acct", now), 0);
    for (int i = 0; i < 3; ++i)
        t.Failure("acct", now);
    EXPECT_EQ(t.Pending("acct"), 0);
    EXPECT_EQ(t.Failures("acct"), 3);
    EXPECT_EQ(t.WaitMs("acct", now), 1000);
    // Where many people share a key, attempts under way make no one wait.
    TLoginThrottle shared;
    shared.FreeFailures = 0;
    shared.PendingWaits = false;
    shared.Begin("router", now);
    shared.Begin("router", now);
    EXPECT_EQ(shared.WaitMs("router", now), 0);
}

TEST_F(CentralAbuse, ASecondLogInClosesTheOlderAndTheGameWaitsForBothToNameAgain) {
    start(TCentralLimits{});
    for (const char *name : {"Red", "Blue", "Mallory"})
        ASSERT_EQ(accounts.Create(name, "pw"), TAccountStore::TResult::Ok);
    auto red = checkedIn("Red", "pw");
    auto blue = checkedIn("Blue", "pw");
    auto mallory = checkedIn("Mallory", "pw", Loopback2);
    pair(*red, "Red", *blue, "Blue");
    // Mallory names Blue one-sidedly.
    mallory->send({"GamePartner", "Blue"});
    EXPECT_EQ(relay(*red, "Blue", "b2xk"), "1");

    auto blue2 = checkedIn("Blue", "pw", Loopback3);
    // The older connection is told, in words it shows, and closed.
    ASSERT_TRUE(blue->closedByServer());
    EXPECT_EQ(blue->reply("LoggedInElsewhere"),
              (QList<QByteArray>{"LoggedInElsewhere", "You logged in from another place."}));
    EXPECT_EQ(blue->frames, frame("b2xk"));
    ASSERT_TRUE(waitLines("logged in from another place (127.0.0.3:", 1)) << log.join('\n').toStdString();
    EXPECT_TRUE(lines("logged in from another place").value(0).contains("user=Blue"));
    // Both who named Blue are told the partner changed.
    for (CentralClient *c : {red.get(), mallory.get()})
        EXPECT_TRUE(WaitUntil([&] {
            c->read();
            return c->reply("PartnerChanged") == QList<QByteArray>{"PartnerChanged", "Blue"};
        }));
    EXPECT_FALSE(server->InOneGame("Red", "Blue"));

    // Nothing passes either way until both have named each other again.
    EXPECT_EQ(relay(*red, "Blue", "dG9vIGVhcmx5"), "0");
    EXPECT_EQ(relay(*blue2, "Red", "YWxzbyBlYXJseQ=="), "0");
    blue2->send({"GamePartner", "Red"});
    EXPECT_EQ(relay(*blue2, "Red", "b25lIHNpZGU="), "0");
    EXPECT_EQ(relay(*red, "Blue", "b3RoZXIgc2lkZQ=="), "0");
    red->send({"GamePartner", "Blue"});
    ASSERT_TRUE(WaitUntil([&] { return server->InOneGame("Red", "Blue"); }));
    EXPECT_EQ(relay(*red, "Blue", "bmV3"), "1");
    EXPECT_EQ(relay(*blue2, "Red", "cmVwbHk="), "1");
    ASSERT_TRUE(WaitUntil([&] {
        red->read();
        blue2->read();
        return !blue2->frames.isEmpty() && !red->frames.isEmpty();
    }));
    // The newcomer got nothing meant for the older connection.
    EXPECT_EQ(blue2->frames, frame("bmV3"));
    EXPECT_EQ(red->frames, frame("cmVwbHk="));
    // Mallory's naming went with the older Blue.
    EXPECT_EQ(relay(*mallory, "Blue", "x"), "0");

    // A connection logging in again as itself is no second log-in.
    EXPECT_EQ(ask(*blue2, {"Login", "Blue", "pw"}, "LoginReply").value(1), "1");
    PumpEvents(50);
    EXPECT_EQ(blue2->socket.state(), QAbstractSocket::ConnectedState);
    EXPECT_TRUE(server->InOneGame("Red", "Blue"));
    EXPECT_EQ(lines("logged in from another place").size(), 1);
}

TEST_F(CentralAbuse, PartnerEntriesGoWithTheirConnection) {
    start(TCentralLimits{});
    ASSERT_EQ(accounts.Create("Red", "pw"), TAccountStore::TResult::Ok);
    ASSERT_EQ(accounts.Create("Blue", "pw"), TAccountStore::TResult::Ok);
    auto red = checkedIn("Red", "pw");
    auto blue = checkedIn("Blue", "pw");
    pair(*red, "Red", *blue, "Blue");
    red->socket.disconnectFromHost();
    ASSERT_TRUE(WaitUntil([&] { return server->ConnectionCount() == 1; }));
    EXPECT_FALSE(server->InOneGame("Red", "Blue"));
    EXPECT_EQ(relay(*blue, "Red", "x"), "0");
    // Red comes back (no older connection: no one is told); Blue still names
    // Red, Red must name Blue again.
    auto back = checkedIn("Red", "pw");
    EXPECT_EQ(relay(*back, "Blue", "x"), "0");
    back->send({"GamePartner", "Blue"});
    ASSERT_TRUE(WaitUntil([&] { return server->InOneGame("Red", "Blue"); }));
    EXPECT_EQ(relay(*back, "Blue", "YmFjaw=="), "1");
    blue->read();
    EXPECT_TRUE(blue->reply("PartnerChanged").isEmpty());
}

TEST_F(CentralAbuse, AClientThatNeverReadsIsClosedAtTheOutputBound) {
    TCentralLimits limits;
    limits.MaxOutputBytes = 256 * 1024;
    limits.MessagesPerSecond = 100000;
    start(limits);
    ASSERT_EQ(accounts.Create("Red", "pw"), TAccountStore::TResult::Ok);
    ASSERT_EQ(accounts.Create("Blue", "pw"), TAccountStore::TResult::Ok);
    auto red = checkedIn("Red", "pw");
    auto blue = checkedIn("Blue", "pw");
    pair(*red, "Red", *blue, "Blue");
    // Blue stops reading (its socket takes no more from the system than
    // this); Red sends large frames until Blue is gone.
    blue->socket.setReadBufferSize(1024);
    const QByteArray envelope = ServerEnvelope({"ForwardPacket", "Blue", frame(QByteArray(40000, 'L'))}, CentralKey);
    int sent = 0;
    ASSERT_TRUE(WaitUntil(
        [&] {
            if (red->socket.bytesToWrite() < 1000000) {
                red->socket.write(envelope);
                ++sent;
            }
            red->read();
            return !lines("output bound").isEmpty();
        },
        30000))
        << sent << " frames sent";
    EXPECT_EQ(lines("output bound").size(), 1);
    EXPECT_TRUE(lines("output bound").value(0).contains("user=Blue")) << log.join('\n').toStdString();
    // The sender is told its frames no longer pass, and stays.
    EXPECT_TRUE(WaitUntil([&] {
        red->read();
        return !red->replies.isEmpty() && red->replies.last().value(1) == "0";
    }));
    EXPECT_EQ(red->socket.state(), QAbstractSocket::ConnectedState);

    // Replies count too: a client asking without reading meets the bound.
    auto deaf = checkedIn("Blue", "pw", Loopback2);
    deaf->socket.setReadBufferSize(1024);
    QByteArray asks;
    for (int i = 0; i < 2000; ++i)
        asks += ServerEnvelope({"ForwardPacket", "Nobody", frame("x")}, CentralKey);
    ASSERT_TRUE(WaitUntil(
        [&] {
            if (deaf->socket.bytesToWrite() < 1000000)
                deaf->socket.write(asks);
            return lines("output bound").size() == 2;
        },
        30000));
    EXPECT_TRUE(lines("output bound").value(1).contains("user=Blue"));
    EXPECT_EQ(server->ConnectionCount(), 1);
}

TEST_F(CentralAbuse, JunkSendersAreClosedWhileRelaysGoOn) {
    TCentralLimits limits;
    limits.MaxJunkBytes = 512;
    start(limits);
    ASSERT_EQ(accounts.Create("Red", "pw"), TAccountStore::TResult::Ok);
    ASSERT_EQ(accounts.Create("Blue", "pw"), TAccountStore::TResult::Ok);
    ASSERT_EQ(accounts.Create("Mallory", "pw"), TAccountStore::TResult::Ok);
    auto red = checkedIn("Red", "pw");
    auto blue = checkedIn("Blue", "pw");
    pair(*red, "Red", *blue, "Blue");
    // One never checks in and sends only junk; one checked in sends junk
    // between its pings.
    auto stranger = client(Loopback2);
    auto mallory = checkedIn("Mallory", "pw", Loopback3);
    QByteArray junk(256 * 1024, Qt::Uninitialized);
    QRandomGenerator random(7);
    for (char &c : junk)
        c = char('a' + random.bounded(26));
    stranger->socket.write(junk);
    for (int i = 0; i < 8; ++i) {
        mallory->send({"Ping"});
        mallory->socket.write(junk.left(100));
    }
    // Frames keep passing both ways, whole and in order.
    QByteArray toBlue, toRed;
    for (int i = 0; i < 40; ++i) {
        const QByteArray a = frame("r" + QByteArray::number(i)), b = frame("b" + QByteArray::number(i));
        red->send({"ForwardPacket", "Blue", a});
        blue->send({"ForwardPacket", "Red", b});
        toBlue += a;
        toRed += b;
        if (i % 10 == 0)
            stranger->socket.write(junk.left(4096));
    }
    ASSERT_TRUE(WaitUntil([&] {
        red->read();
        blue->read();
        return blue->frames.size() >= toBlue.size() && red->frames.size() >= toRed.size();
    }));
    EXPECT_EQ(blue->frames, toBlue);
    EXPECT_EQ(red->frames, toRed);
    EXPECT_TRUE(stranger->closedByServer());
    EXPECT_TRUE(mallory->closedByServer());
    ASSERT_TRUE(waitLines("junk: more than 512 bytes outside messages", 2)) << log.join('\n').toStdString();
    EXPECT_EQ(lines("junk:").filter("user=-").size(), 1);
    EXPECT_EQ(lines("junk:").filter("user=Mallory").size(), 1);
    EXPECT_EQ(server->ConnectionCount(), 2);
}

TEST_F(CentralAbuse, JunkCostsFromTheMessageRate) {
    TCentralLimits limits;
    limits.MaxJunkBytes = 1000000;
    limits.MessagesPerSecond = 50;
    start(limits);
    auto c = client();
    // 100 messages' worth of burst; junk of 300 messages' worth.
    c->socket.write(QByteArray(64 * 300, 'j'));
    EXPECT_TRUE(c->closedByServer());
    ASSERT_TRUE(waitLines("flood: more than 50 messages a second", 1)) << log.join('\n').toStdString();
}

TEST_F(CentralAbuse, RegistrationsAreThrottledPerAddressLikeFailedLogIns) {
    TCentralLimits limits;
    limits.FreeRegistrations = 2;
    limits.FirstBackOffMs = 1000;
    limits.MaxBackOffMs = 4000;
    start(limits);
    ASSERT_EQ(accounts.Create("Owner", "pw"), TAccountStore::TResult::Ok);
    auto flood = client(Loopback2);
    // time step, name, the answer's text
    const struct {
        qint64 advance;
        QByteArray name, says;
    } rows[] = {
        {0, "a1", "Welcome, a1."},
        {0, "a2", "Welcome, a2."},
        {0, "a3", "Welcome, a3."}, // the third: the next waits 1 s
        {0, "a4", "Too many attempts; try again in 1 s."},
        {999, "a5", "Too many attempts; try again in 1 s."},
        {1, "a6", "Welcome, a6."}, // 2 s now
        {1000, "a7", "Too many attempts; try again in 1 s."},
        {1000, "a8", "Welcome, a8."},
    };
    int row = 0;
    for (const auto &r : rows) {
        clock += r.advance;
        auto c = client(Loopback2);
        EXPECT_EQ(ask(*c, {"CheckIn", r.name, "pw", "Register"}, "CheckInReply").value(2), r.says) << "row " << row;
        ++row;
    }
    // The notice counts as a check-in does.
    EXPECT_EQ(ask(*flood, {"Register", "n1", "pw"}, "RegisterReply").value(2), "Too many attempts; try again in 4 s.");
    EXPECT_FALSE(accounts.Exists("a4") || accounts.Exists("a5") || accounts.Exists("a7") || accounts.Exists("n1"));
    // Another address registers freely; log-ins from the flooding one are
    // not held by its registrations.
    auto other = client(Loopback3);
    EXPECT_EQ(ask(*other, {"CheckIn", "b1", "pw", "Register"}, "CheckInReply").value(1), "1");
    EXPECT_EQ(ask(*flood, {"CheckIn", "Owner", "pw", "Login"}, "CheckInReply").value(1), "1");
    EXPECT_EQ(lines("registrations from 127.0.0.2 wait").size(), 3) << log.join('\n').toStdString();
}

TEST_F(CentralAbuse, ALogInIsServedWhileARegistrationFloodWaits) {
    // Hashes slow enough that the flood is still waiting when the log-in
    // comes.
    TAccountStore slow{TAccountStore::TCost{4096, 2}};
    TempFolder folder;
    ASSERT_TRUE(slow.Open(folder.path()));
    ASSERT_EQ(slow.Create("Owner", "right"), TAccountStore::TResult::Ok);
    TCentralLimits limits;
    limits.PasswordWorkers = 2;
    limits.RegistrationQueue = 8;
    limits.FreeRegistrations = 1000000;
    limits.MaxConnectionsPerAddress = 100;
    TCentralGameServer central(CentralKey, slow, limits);
    central.AllowPlain = true;
    ASSERT_TRUE(central.Listen(QHostAddress::LocalHost, 0));
    std::vector<std::unique_ptr<CentralClient>> flood;
    for (int i = 0; i < 40; ++i) {
        flood.push_back(std::make_unique<CentralClient>());
        ASSERT_TRUE(flood.back()->connectTo(central.Port(), LoopbackNumber(2 + i % 5)));
        flood.back()->send({"CheckIn", "new" + QByteArray::number(i), "pw", "Register"});
    }
    ASSERT_TRUE(WaitUntil([&] { return central.PendingChecks() >= 8; }));
    CentralClient owner;
    ASSERT_TRUE(owner.connectTo(central.Port(), LoopbackNumber(9)));
    const QList<QByteArray> reply = owner.ask({"CheckIn", "Owner", "right", "Login"}, "CheckInReply");
    // Answered while new accounts still wait for their hashes.
    const int stillWaiting = central.PendingChecks();
    EXPECT_EQ(reply.value(2), "Welcome, Owner.");
    EXPECT_GT(stillWaiting, 0);
    // The flood's surplus is told to retry, not queued.
    int busy = 0, made = 0;
    ASSERT_TRUE(WaitUntil(
        [&] {
            busy = made = 0;
            for (auto &c : flood) {
                c->read();
                const QByteArray says = c->reply("CheckInReply").value(2);
                busy += says == "The server is busy; try again in a moment.";
                made += says.startsWith("Welcome");
            }
            return busy + made == 40;
        },
        60000));
    EXPECT_GT(busy, 0);
    EXPECT_GT(made, 0);
}

TEST_F(CentralAbuse, GuessesFromElsewhereCannotLockTheOwnerOut) {
    TCentralLimits limits;
    limits.FreeLogInFailures = 3;
    limits.FirstBackOffMs = 1000;
    limits.MaxBackOffMs = 300000;
    start(limits);
    ASSERT_EQ(accounts.Create("Owner", "right"), TAccountStore::TResult::Ok);
    // The owner logs in once from its usual address.
    checkedIn("Owner", "right").reset();
    ASSERT_TRUE(WaitUntil([&] { return server->ConnectionCount() == 0; }));
    // Guesses from ten other addresses, each within its own free count.
    for (int a = 2; a < 12; ++a) {
        auto guesser = client(LoopbackNumber(a));
        for (int g = 0; g < 3; ++g)
            ask(*guesser, {"CheckIn", "Owner", "guess" + QByteArray::number(g), "Login"}, "CheckInReply");
    }
    // The account now waits for everyone else, even with the right password.
    auto thief = client(LoopbackNumber(12));
    EXPECT_TRUE(ask(*thief, {"CheckIn", "Owner", "right", "Login"}, "CheckInReply")
                    .value(2)
                    .startsWith("Too many attempts; try again in "));
    // The owner's address is spared the account's wait.
    auto owner = client();
    EXPECT_EQ(ask(*owner, {"CheckIn", "Owner", "right", "Login"}, "CheckInReply").value(2), "Welcome, Owner.");
    // It keeps its own count: its own failures still make it wait.
    auto typo = client();
    for (int g = 0; g < 4; ++g)
        EXPECT_EQ(ask(*typo, {"Login", "Owner", "typo"}, "LoginReply").value(2), "Wrong username or password.") << g;
    EXPECT_EQ(ask(*typo, {"Login", "Owner", "right"}, "LoginReply").value(2), "Too many attempts; try again in 1 s.");
}

TEST_F(CentralAbuse, GuessesSentAtOnceGetNoMoreChecksThanOneAfterAnother) {
    TCentralLimits limits;
    limits.FreeLogInFailures = 3;
    limits.FirstBackOffMs = 60000;
    limits.PasswordWorkers = 1;
    limits.MaxConnectionsPerAddress = 100;
    start(limits);
    // A hash slow enough that every guess is in before the first is checked.
    ASSERT_EQ(accounts.Insert("Target", TAccountStore::MakeHash("secret", {8192, 2})), TAccountStore::TResult::Ok);
    const int count = 30;
    std::vector<std::unique_ptr<CentralClient>> guessers;
    for (int i = 0; i < count; ++i)
        guessers.push_back(client(LoopbackNumber(10 + i)));
    for (int i = 0; i < count; ++i)
        guessers[size_t(i)]->send({"CheckIn", "Target", "guess" + QByteArray::number(i), "Login"});
    int checked = 0, refused = 0;
    ASSERT_TRUE(WaitUntil(
        [&] {
            checked = refused = 0;
            for (auto &g : guessers) {
                g->read();
                const QByteArray says = g->reply("CheckInReply").value(2);
                checked += says == "Wrong username or password.";
                refused += says.startsWith("Too many attempts");
            }
            return checked + refused == count;
        },
        30000));
    // One after another, the free failures and the one that starts the
    // first wait are checked; at once, no more.
    EXPECT_EQ(checked, limits.FreeLogInFailures + 1);
    EXPECT_EQ(refused, count - checked);
    EXPECT_EQ(server->PendingChecks(), 0);
}
