// The central game server on a loopback port, driven by bare clients: every
// message, bad envelopes, unknown users, relays and floods.
#include "central/AccountStore.h"
#include "central/CentralGameServer.h"
#include "support/CentralClient.h"
#include "support/QtPrint.h"
#include "support/TempFolder.h"
#include "support/TwoTables.h"

#include <QFile>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <gtest/gtest.h>
#include <memory>

namespace {

class CentralServer : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(accounts.Open(data.path())) << accounts.error().toStdString();
        start(TCentralLimits{});
    }
    // A server (again) with these limits.
    void start(const TCentralLimits &limits) {
        server.reset();
        log.clear();
        server = std::make_unique<TCentralGameServer>(CentralKey, accounts, limits);
        server->OnLog = [this](const QString &line) { log << line; };
        server->AllowPlain = true;
        ASSERT_TRUE(server->Listen(QHostAddress::LocalHost, 0));
    }
    std::unique_ptr<CentralClient> client() {
        auto c = std::make_unique<CentralClient>();
        EXPECT_TRUE(c->connectTo(server->Port()));
        return c;
    }
    QList<QByteArray> ask(CentralClient &c, const QList<QByteArray> &fields, const QByteArray &replyName) {
        return c.ask(fields, replyName);
    }
    std::unique_ptr<CentralClient> checkedIn(const QByteArray &user, const QByteArray &mode = "Register") {
        auto c = client();
        EXPECT_EQ(ask(*c, {"CheckIn", user, "pw-" + user, mode}, "CheckInReply").value(1), "1");
        return c;
    }
    // Two checked-in players name each other as game partners.
    void pair(CentralClient &a, const QByteArray &aName, CentralClient &b, const QByteArray &bName) {
        a.send({"GamePartner", bName});
        b.send({"GamePartner", aName});
        EXPECT_TRUE(WaitUntil([&] { return server->InOneGame(aName, bName); }));
    }
    QStringList connectionLines() const {
        QStringList out;
        for (const QString &l : log)
            if (l.contains(" user="))
                out << l;
        return out;
    }

    QStringList log;
    TempFolder data;
    TAccountStore accounts{TAccountStore::TCost{64, 1}};
    std::unique_ptr<TCentralGameServer> server;
};

} // namespace

TEST_F(CentralServer, CheckInRegistersOrChecksTheAccount) {
    checkedIn("Red"); // an existing account for the rows below
    struct {
        QByteArray user, password, mode;
        bool ok;
        QByteArray says;
    } rows[] = {
        {"Blue", "pw", "Register", true, "Welcome, Blue."},
        {"Red", "other", "Register", false, "already taken"},
        {"", "pw", "Register", false, "username of 1 to 64"},
        {QByteArray(65, 'x'), "pw", "Register", false, "username of 1 to 64"},
        {"Red", "pw-Red", "Login", true, "Welcome, Red."},
        {"Red", "wrong", "Login", false, "Wrong username or password."},
        {"Nobody", "pw", "Login", false, "no account with that username"},
        {"Red", "pw-Red", "Sideways", false, "Unknown check-in mode."},
        // Names are bound values, never SQL.
        {"x' OR '1'='1", "pw", "Login", false, "no account"},
    };
    for (const auto &r : rows) {
        auto c = client();
        const QList<QByteArray> reply = ask(*c, {"CheckIn", r.user, r.password, r.mode}, "CheckInReply");
        SCOPED_TRACE(r.user.left(10).toStdString() + " " + r.mode.toStdString());
        EXPECT_EQ(reply.value(1), r.ok ? "1" : "0");
        EXPECT_TRUE(reply.value(2).contains(r.says)) << reply.value(2).toStdString();
        // The address comes first, and only with a successful check-in.
        EXPECT_EQ(c->replies.value(0).value(0), r.ok ? "IPAddress" : "CheckInReply");
        if (r.ok)
            EXPECT_EQ(c->replies[0].value(1), "127.0.0.1");
    }
    // The database (with its write-ahead log) holds salted slow hashes,
    // never the passwords.
    QByteArray bytes;
    for (const char *name : {"/accounts.sqlite", "/accounts.sqlite-wal"}) {
        QFile file(data.path() + name);
        if (file.open(QIODevice::ReadOnly))
            bytes += file.readAll();
    }
    EXPECT_FALSE(bytes.contains("pw-Red"));
    EXPECT_TRUE(bytes.contains("$argon2id$"));
}

TEST_F(CentralServer, AccountNamesCompareAsTheChatServerComparesThem) {
    // The chat server takes "Cyan" and "cYAN" for one account; so does this.
    auto first = client();
    EXPECT_EQ(ask(*first, {"CheckIn", "Cyan", "sea", "Register"}, "CheckInReply").value(2), "Welcome, Cyan.");
    struct {
        QByteArray user, password, mode;
        bool ok;
    } rows[] = {
        {"cyan", "other", "Register", false}, {"CYAN", "sea", "Register", false}, {"cYAN", "sea", "Login", true},
        {"cyan", "sea", "Login", true},       {"cyan", "Sea", "Login", false},    {"Cyan2", "sea", "Login", false},
    };
    for (const auto &r : rows) {
        auto c = client();
        EXPECT_EQ(ask(*c, {"CheckIn", r.user, r.password, r.mode}, "CheckInReply").value(1), r.ok ? "1" : "0")
            << r.user.toStdString() << " " << r.mode.toStdString();
    }
    EXPECT_TRUE(accounts.Exists("CYAN"));

    // Partners named in any case are one game, and frames go to any
    // spelling of the partner; a second log-in in another case is the same
    // user, and the partner is told its name as typed.
    auto red = checkedIn("Red");
    auto blue = checkedIn("Blue");
    red->send({"GamePartner", "BLUE"});
    blue->send({"GamePartner", "rEd"});
    ASSERT_TRUE(WaitUntil([&] { return server->InOneGame("Red", "Blue"); }));
    EXPECT_EQ(ask(*red, {"ForwardPacket", "blue", "BeginCommand QUJD EndCommand"}, "ForwardPacketReply").value(1), "1");
    EXPECT_EQ(ask(*blue, {"ForwardPacket", "RED", "BeginCommand REVG EndCommand"}, "ForwardPacketReply").value(1), "1");
    auto blue2 = client();
    EXPECT_EQ(ask(*blue2, {"CheckIn", "bLue", "pw-Blue", "Login"}, "CheckInReply").value(1), "1");
    EXPECT_TRUE(blue->closedByServer());
    ASSERT_TRUE(WaitUntil([&] {
        red->read();
        return red->reply("PartnerChanged") == QList<QByteArray>{"PartnerChanged", "bLue"};
    }));
    // Red and the newer Blue; every Cyan check-in above has gone.
    EXPECT_EQ(server->CheckedInCount(), 2);
}

TEST(CentralAccounts, AnOlderDatabasesCapitalisedNamesAreFoundInAnyCase) {
    TempFolder data;
    const TAccountStore::TCost cost{64, 1};
    {
        // Rows as older versions kept them: names as typed, "Twin" and "twin"
        // two accounts.
        QSqlDatabase db = QSqlDatabase::addDatabase("QSQLITE", "older-accounts");
        db.setDatabaseName(data.path() + "/accounts.sqlite");
        ASSERT_TRUE(db.open());
        QSqlQuery q(db);
        ASSERT_TRUE(q.exec("CREATE TABLE accounts (name BLOB PRIMARY KEY, hash TEXT NOT NULL, created TEXT)"));
        for (const char *name : {"Legacy", "Twin", "twin", "plain"}) {
            q.prepare("INSERT INTO accounts (name, hash) VALUES (?, ?)");
            q.addBindValue(QByteArray(name));
            q.addBindValue(QString::fromLatin1(TAccountStore::MakeHash(QByteArray("pw-") + name, cost)));
            ASSERT_TRUE(q.exec());
        }
    }
    QSqlDatabase::removeDatabase("older-accounts");
    TAccountStore accounts(cost);
    ASSERT_TRUE(accounts.Open(data.path())) << accounts.error().toStdString();
    EXPECT_EQ(accounts.Check("legacy", "pw-Legacy"), TAccountStore::TResult::Ok);
    EXPECT_EQ(accounts.Check("LEGACY", "pw-Legacy"), TAccountStore::TResult::Ok);
    EXPECT_EQ(accounts.Check("plain", "pw-plain"), TAccountStore::TResult::Ok);
    // Where the key was already taken, its holder keeps it.
    EXPECT_EQ(accounts.Check("Twin", "pw-twin"), TAccountStore::TResult::Ok);
    EXPECT_EQ(accounts.Create("LEGACY", "x"), TAccountStore::TResult::Taken);
}

TEST_F(CentralServer, NoticesAnswerAndLogoffUnbinds) {
    auto red = checkedIn("Red");
    auto blue = checkedIn("Blue");
    EXPECT_EQ(ask(*red, {"Login", "Red", "pw-Red"}, "LoginReply").mid(0, 2), (QList<QByteArray>{"LoginReply", "1"}));
    EXPECT_EQ(ask(*red, {"Login", "Red", "nope"}, "LoginReply").value(1), "0");
    EXPECT_EQ(ask(*red, {"Login", "Ghost", "x"}, "LoginReply").value(1), "0");
    // The check-in made the account: the notice confirms it.
    EXPECT_EQ(ask(*red, {"Register", "Red", "pw-Red"}, "RegisterReply").value(1), "1");
    EXPECT_EQ(ask(*red, {"Register", "Blue", "not-blues"}, "RegisterReply").value(1), "0");
    EXPECT_EQ(ask(*red, {"Register", "Green", "g"}, "RegisterReply").value(1), "1");
    EXPECT_TRUE(accounts.Exists("Green"));
    EXPECT_EQ(ask(*red, {"Login", "Red", "pw-Red"}, "LoginReply").value(1), "1");

    // A ping is kept quiet; the link stays.
    red->replies.clear();
    red->send({"Ping"});
    PumpEvents(100);
    red->read();
    EXPECT_TRUE(red->replies.isEmpty());

    // After Blue logs off, frames to Blue are refused.
    pair(*red, "Red", *blue, "Blue");
    EXPECT_EQ(ask(*red, {"ForwardPacket", "Blue", "BeginCommand a EndCommand"}, "ForwardPacketReply").value(1), "1");
    blue->send({"Logoff", "Blue", "pw-Blue"});
    EXPECT_TRUE(WaitUntil([&] { return server->CheckedInCount() == 1; }));
    EXPECT_EQ(ask(*red, {"ForwardPacket", "Blue", "BeginCommand b EndCommand"}, "ForwardPacketReply").value(1), "0");
    blue->read();
    EXPECT_EQ(blue->frames, "BeginCommand a EndCommand");
    // Logging off ends the game: a new check-in of Blue must name Red again.
    EXPECT_FALSE(server->InOneGame("Red", "Blue"));
}

TEST_F(CentralServer, RelaysOnlyBetweenTheTwoPlayersOfAGame) {
    auto red = checkedIn("Red");
    auto blue = checkedIn("Blue");
    auto mallory = checkedIn("Mallory");
    auto stranger = client();
    // Before either names the other, nothing passes.
    EXPECT_EQ(ask(*red, {"ForwardPacket", "Blue", "BeginCommand eA== EndCommand"}, "ForwardPacketReply").value(1), "0");
    pair(*red, "Red", *blue, "Blue");
    // A third user who names Blue one-sidedly is still no partner of Blue.
    mallory->send({"GamePartner", "Blue"});
    struct {
        CentralClient *from;
        QByteArray to, frame;
        bool ok;
    } rows[] = {
        {red.get(), "Blue", "BeginCommand QUJD EndCommand", true},
        {blue.get(), "Red", "BeginCommand REVG EndCommand", true},
        {mallory.get(), "Blue", "BeginCommand TUFM EndCommand", false}, // not Blue's partner
        {mallory.get(), "Red", "BeginCommand TUFM EndCommand", false},
        {red.get(), "Mallory", "BeginCommand x EndCommand", false},   // not Red's partner
        {red.get(), "Ghost", "BeginCommand x EndCommand", false},     // nobody of that name
        {red.get(), "", "BeginCommand x EndCommand", false},          // no addressee
        {red.get(), "Blue", "not a frame", false},                    // only whole frames
        {stranger.get(), "Blue", "BeginCommand x EndCommand", false}, // not checked in
    };
    for (const auto &r : rows)
        EXPECT_EQ(ask(*r.from, {"ForwardPacket", r.to, r.frame}, "ForwardPacketReply").value(1), r.ok ? "1" : "0")
            << r.to.toStdString() << " " << r.frame.toStdString();
    PumpEvents(50);
    red->read();
    blue->read();
    // Delivered unwrapped, as sent; the third user's never.
    EXPECT_EQ(blue->frames, "BeginCommand QUJD EndCommand");
    EXPECT_EQ(red->frames, "BeginCommand REVG EndCommand");
    EXPECT_EQ(server->RelayedCount(), 2);

    // A newer check-in of a name closes the older one; once both name each
    // other again the game goes on with the newcomer.
    auto blue2 = checkedIn("Blue", "Login");
    EXPECT_TRUE(blue->closedByServer());
    EXPECT_EQ(ask(*red, {"ForwardPacket", "Blue", "BeginCommand b2xk EndCommand"}, "ForwardPacketReply").value(1), "0");
    pair(*red, "Red", *blue2, "Blue");
    EXPECT_EQ(ask(*red, {"ForwardPacket", "Blue", "BeginCommand TkVX EndCommand"}, "ForwardPacketReply").value(1), "1");
    ASSERT_TRUE(WaitUntil([&] {
        blue2->read();
        return !blue2->frames.isEmpty();
    }));
    EXPECT_EQ(blue2->frames, "BeginCommand TkVX EndCommand");

    // Blue starts a game with Mallory, who named the older Blue and must
    // name the newcomer again: Red's frames no longer pass, Mallory's do.
    blue2->send({"GamePartner", "Mallory"});
    mallory->send({"GamePartner", "Blue"});
    ASSERT_TRUE(WaitUntil([&] { return server->InOneGame("Blue", "Mallory"); }));
    EXPECT_EQ(ask(*red, {"ForwardPacket", "Blue", "BeginCommand b2xk EndCommand"}, "ForwardPacketReply").value(1), "0");
    EXPECT_EQ(ask(*mallory, {"ForwardPacket", "Blue", "BeginCommand bmV3 EndCommand"}, "ForwardPacketReply").value(1),
              "1");
    ASSERT_TRUE(WaitUntil([&] {
        blue2->read();
        return blue2->frames.endsWith("bmV3 EndCommand");
    }));
    EXPECT_EQ(blue2->frames, "BeginCommand TkVX EndCommandBeginCommand bmV3 EndCommand");
}

TEST_F(CentralServer, BadEnvelopesAreIgnoredAndCutOnesJoined) {
    TCentralLimits small;
    small.MaxMessageBytes = 4096;
    start(small);
    auto red = checkedIn("Red");
    auto blue = checkedIn("Blue");
    pair(*red, "Red", *blue, "Blue");
    red->socket.write("garbage without markers ServerEnd ServerBegin  ServerEnd");
    red->send({"ForwardPacket", "Blue", "BeginCommand x EndCommand"}, "another key entirely");
    red->send({"NoSuchMessage", "a"});
    red->socket.flush();
    // An envelope cut in two arrives whole.
    const QByteArray whole = ServerEnvelope({"ForwardPacket", "Blue", "BeginCommand Y3V0 EndCommand"}, CentralKey);
    red->socket.write(whole.left(15));
    red->socket.flush();
    PumpEvents(50);
    red->socket.write(whole.mid(15));
    red->socket.flush();
    ASSERT_TRUE(WaitUntil([&] {
        blue->read();
        return !blue->frames.isEmpty();
    }));
    EXPECT_EQ(blue->frames, "BeginCommand Y3V0 EndCommand");
    EXPECT_EQ(server->ConnectionCount(), 2);

    // One message longer than the bound ends that connection only.
    red->socket.write("ServerBegin " + QByteArray(8192, 'A'));
    red->socket.flush();
    ASSERT_TRUE(WaitUntil([&] { return server->ConnectionCount() == 1; }));
    EXPECT_TRUE(connectionLines().last().contains("user=Red")) << log.join('\n').toStdString();
    EXPECT_TRUE(connectionLines().last().contains("longer than 4096 bytes"));
    EXPECT_TRUE(connectionLines().last().contains("ignored=3")) << connectionLines().last().toStdString();
    EXPECT_EQ(ask(*blue, {"Login", "Blue", "pw-Blue"}, "LoginReply").value(1), "1");
}

TEST_F(CentralServer, AFloodingConnectionIsClosedAndTheOthersGoOn) {
    TCentralLimits slow;
    slow.MessagesPerSecond = 50;
    start(slow);
    auto red = checkedIn("Red");
    auto blue = checkedIn("Blue");
    pair(*red, "Red", *blue, "Blue");
    QByteArray flood;
    for (int i = 0; i < 500; ++i)
        flood += ServerEnvelope({"ForwardPacket", "Blue", "BeginCommand x EndCommand"}, CentralKey);
    red->socket.write(flood);
    red->socket.flush();
    ASSERT_TRUE(WaitUntil([&] { return server->ConnectionCount() == 1; }));
    EXPECT_LE(server->RelayedCount(), 101); // the burst allowance, no more
    EXPECT_TRUE(connectionLines().last().contains("flood")) << log.join('\n').toStdString();
    EXPECT_EQ(ask(*blue, {"Login", "Blue", "pw-Blue"}, "LoginReply").value(1), "1");
    // Red's name is free again: frames to it are refused.
    EXPECT_EQ(ask(*blue, {"ForwardPacket", "Red", "BeginCommand x EndCommand"}, "ForwardPacketReply").value(1), "0");
}

TEST_F(CentralServer, EveryConnectionLogsOneLine) {
    {
        auto red = checkedIn("Red");
        auto idle = client();
        red->send({"ForwardPacket", "Nobody", "BeginCommand x EndCommand"});
        PumpEvents(50);
    }
    ASSERT_TRUE(WaitUntil([&] { return server->ConnectionCount() == 0; }));
    const QStringList lines = connectionLines();
    ASSERT_EQ(lines.size(), 2) << log.join('\n').toStdString();
    EXPECT_TRUE(lines.filter("user=Red messages=2 relayed=0").size() == 1) << lines.join('\n').toStdString();
    EXPECT_TRUE(lines.filter("user=- messages=0").size() == 1) << lines.join('\n').toStdString();
    auto late = checkedIn("Blue");
    server->Stop();
    EXPECT_TRUE(connectionLines().last().contains("user=Blue"));
    EXPECT_TRUE(connectionLines().last().endsWith("server stopping"));
    EXPECT_TRUE(log.last().endsWith("stopped"));
}
