#pragma once
// A central game server in the test's process, with the limits a test
// chooses and a clock the test moves, and bare clients from loopback
// addresses of the test's choosing.
#include "central/AccountStore.h"
#include "central/CentralGameServer.h"
#include "support/CentralClient.h"
#include "support/CentralProcess.h"
#include "support/TempFolder.h"
#include "support/TestCertificates.h"
#include "support/TwoTables.h"

#include <gtest/gtest.h>
#include <memory>

inline const QHostAddress Loopback2("127.0.0.2"), Loopback3("127.0.0.3");

// The loopback address 127.0.0.n: each is another source address.
inline QHostAddress LoopbackNumber(int n) {
    return QHostAddress(QStringLiteral("127.0.0.%1").arg(n));
}

class CentralLimitsFixture : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(accounts.Open(data.path())) << accounts.error().toStdString(); }
    // tls: with the test authority's certificate for "localhost".
    void start(const TCentralLimits &limits, bool tls = false, bool allowPlain = true) {
        server = std::make_unique<TCentralGameServer>(CentralKey, accounts, limits);
        server->OnLog = [this](const QString &line) { log << line; };
        server->Now = [this] { return clock; };
        if (tls)
            ASSERT_TRUE(server->UseTls(TestAuthority().certFile(), TestAuthority().keyFile()))
                << server->errorString().toStdString();
        server->AllowPlain = allowPlain;
        ASSERT_TRUE(server->Listen(QHostAddress::LocalHost, 0)) << server->errorString().toStdString();
    }
    std::unique_ptr<CentralClient> client(const QHostAddress &from = QHostAddress()) {
        auto c = std::make_unique<CentralClient>();
        EXPECT_TRUE(c->connectTo(server->Port(), from));
        return c;
    }
    QList<QByteArray> ask(CentralClient &c, const QList<QByteArray> &fields, const QByteArray &replyName) {
        return c.ask(fields, replyName);
    }
    // A client checked in with the account (made beforehand unless register).
    std::unique_ptr<CentralClient> checkedIn(const QByteArray &user, const QByteArray &password,
                                             const QHostAddress &from = QHostAddress(), bool registering = false) {
        auto c = client(from);
        EXPECT_EQ(ask(*c, {"CheckIn", user, password, registering ? "Register" : "Login"}, "CheckInReply").value(2),
                  "Welcome, " + user + ".");
        return c;
    }
    // Two checked-in players name each other as game partners.
    void pair(CentralClient &a, const QByteArray &aName, CentralClient &b, const QByteArray &bName) {
        a.send({"GamePartner", bName});
        b.send({"GamePartner", aName});
        EXPECT_TRUE(WaitUntil([&] { return server->InOneGame(aName, bName); }));
    }
    QStringList lines(const QString &part) const { return log.filter(part); }
    // Waits for that many log lines containing part.
    bool waitLines(const QString &part, int count) const {
        return WaitUntil([&] { return lines(part).size() >= count; });
    }

    qint64 clock = 1000000;
    QStringList log;
    TempFolder data;
    TAccountStore accounts{TAccountStore::TCost{64, 1}};
    std::unique_ptr<TCentralGameServer> server;
};
