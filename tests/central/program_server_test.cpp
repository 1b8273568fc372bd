// The TessaroldeCentral program itself: started on a free port, it checks
// players in and relays, logs one line per connection and stops cleanly on
// SIGTERM; bad arguments end it with a message; it serves TLS with a
// certificate and plain connections only when told to.
#include "support/CentralClient.h"
#include "support/CentralProcess.h"
#include "support/QtPrint.h"
#include "support/TempFolder.h"
#include "support/TestCertificates.h"
#include "support/TwoTables.h"

#include <QCryptographicHash>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QSslCertificate>
#include <gtest/gtest.h>
#include <memory>
#include <vector>

TEST(CentralProgram, ServesAndStopsCleanlyOnSigterm) {
    CentralProcess central;
    ASSERT_TRUE(central.ok()) << central.log().toStdString();
    {
        CentralClient red, blue;
        ASSERT_TRUE(red.connectTo(central.port()) && blue.connectTo(central.port()));
        red.send({"CheckIn", "Red", "a", "Register"});
        blue.send({"CheckIn", "Blue", "b", "Register"});
        ASSERT_TRUE(WaitUntil([&] {
            red.read();
            blue.read();
            return !red.reply("CheckInReply").isEmpty() && !blue.reply("CheckInReply").isEmpty();
        }));
        EXPECT_EQ(red.reply("CheckInReply").value(1), "1");
        // The two name each other as game partners; the frame then passes.
        // Blue's naming is through before Red's frame: its own frame to Red
        // is answered (refused, as Red has not named Blue yet).
        blue.send({"GamePartner", "Red"});
        blue.send({"ForwardPacket", "Red", "BeginCommand QQ== EndCommand"});
        ASSERT_TRUE(WaitUntil([&] {
            blue.read();
            return !blue.reply("ForwardPacketReply").isEmpty();
        }));
        EXPECT_EQ(blue.reply("ForwardPacketReply").value(1), "0");
        red.send({"GamePartner", "Blue"});
        red.send({"ForwardPacket", "Blue", "BeginCommand QQ== EndCommand"});
        ASSERT_TRUE(WaitUntil([&] {
            blue.read();
            return !blue.frames.isEmpty();
        }));
        EXPECT_EQ(blue.frames, "BeginCommand QQ== EndCommand");
        red.socket.disconnectFromHost();
        ASSERT_TRUE(WaitUntil([&] { return central.log().contains("user=Red"); }));
        // Blue is still connected when the server is told to stop.
        EXPECT_EQ(central.stop(), 0);
    }
    const QList<QByteArray> lines = central.log().trimmed().split('\n');
    QList<QByteArray> connections;
    for (const QByteArray &l : lines)
        if (l.contains(" user="))
            connections << l;
    ASSERT_EQ(connections.size(), 2) << central.log().toStdString();
    EXPECT_TRUE(connections[0].contains("user=Red messages=3 relayed=1"));
    EXPECT_TRUE(connections[1].contains("user=Blue") && connections[1].endsWith("server stopping"));
    EXPECT_TRUE(lines.last().endsWith("stopped"));
    // No password in the log.
    EXPECT_FALSE(central.log().contains("CheckIn|"));
}

TEST(CentralProgram, BadArgumentsAreRefusedWithAMessage) {
    const QString program = qEnvironmentVariable("TESS_BIN_DIR", TESS_DEFAULT_BIN_DIR) + "/TessaroldeCentral";
    struct {
        QStringList args;
        int code;
        QByteArray says;
    } rows[] = {
        {{"--port", "44x7"}, 2, "--port needs a number"},
        {{"--port", "70000"}, 2, "--port needs a number"},
        {{"--port", "0", "--listen", "nowhere"}, 2, "--listen needs an IP address"},
        {{"--port", "0", "--data", "/proc/no/such/folder"}, 1, "cannot create the data folder"},
    };
    for (const auto &r : rows) {
        QProcess p;
        p.setProcessChannelMode(QProcess::MergedChannels);
        p.start(program, r.args);
        ASSERT_TRUE(p.waitForFinished(5000));
        EXPECT_EQ(p.exitCode(), r.code) << r.args.join(' ').toStdString();
        EXPECT_TRUE(p.readAll().contains(r.says)) << r.args.join(' ').toStdString();
    }
}

TEST(CentralProgram, TakesItsLimitsFromTheSettingsFile) {
    TempFolder data;
    data.write("central.ini", "[Limits]\nMaxConnectionsPerAddress=2\nCheckInTimeoutSeconds=1\n");
    CentralProcess central(data.path());
    ASSERT_TRUE(central.ok()) << central.log().toStdString();
    EXPECT_TRUE(
        central.log().contains("limits: MaxConnections=5000, MaxConnectionsPerAddress=2, "
                               "MaxConnectionsPerNetwork=80, CheckInTimeoutSeconds=1, IdleTimeoutSeconds=300, "))
        << central.log().toStdString();
    CentralClient first, second, third;
    ASSERT_TRUE(first.connectTo(central.port()) && second.connectTo(central.port()));
    // The server may close the third before its dial has even been told it
    // is connected.
    third.connectTo(central.port());
    // The third from one address is refused; the two others, never checked
    // in, are closed a second later.
    for (CentralClient *c : {&third, &first, &second})
        EXPECT_TRUE(WaitUntil([&] {
            c->socket.waitForReadyRead(10);
            return c->socket.state() == QAbstractSocket::UnconnectedState;
        })) << central.log().toStdString();
    EXPECT_TRUE(central.log().contains("refused a connection from 127.0.0.1: it has 2 open"));
    EXPECT_TRUE(WaitUntil([&] { return central.log().count("check-in time-out") == 2; }))
        << central.log().toStdString();
    // The account database is the server's own.
    EXPECT_EQ(QFile::permissions(data.path() + "accounts.sqlite").toInt() & 0x0077, 0);
}

// The shipped central.ini edited as an admin would: a value uncommented
// under its header holds, what the server does not read is said, every
// limit it starts with is logged, and the data folder is made private.
TEST(CentralProgram, AUserEditedSettingsFileDoesWhatItSays) {
    QFile shipped(qEnvironmentVariable("TESS_SOURCE_DIR") + "/packaging/central.ini");
    ASSERT_TRUE(shipped.open(QIODevice::ReadOnly));
    QByteArray settings = shipped.readAll();
    for (const auto &[from, to] : {std::pair<const char *, const char *>{"; MaxConnections=5000", "MaxConnections=2"},
                                   {"; FreeRegistrations=5", "FreeRegistrations=100"},
                                   {"; IdleTimeoutSeconds=300", "IdleTimeoutSecond=60"}}) {
        ASSERT_TRUE(settings.contains(from)) << from;
        settings.replace(from, to);
    }
    settings += "\n[Limitz]\nMaxConnections=1\n";
    TempFolder data;
    data.write("central.ini", settings);
    ASSERT_TRUE(QFile::setPermissions(
        data.path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner | QFileDevice::ReadGroup |
                         QFileDevice::ExeGroup | QFileDevice::ReadOther | QFileDevice::ExeOther));
    CentralOptions options;
    options.tls = false;
    CentralProcess central(data.path(), options);
    ASSERT_TRUE(central.ok()) << central.log().toStdString();
    const QByteArray log = central.log();
    for (const QByteArray &line :
         QList<QByteArray>{"central.ini: [Limitz] is no section this server reads",
                           "[Limits] IdleTimeoutSecond is no key this server reads",
                           "limits: MaxConnections=2, MaxConnectionsPerAddress=20, MaxConnectionsPerNetwork=80, "
                           "CheckInTimeoutSeconds=30, IdleTimeoutSeconds=300, PasswordWorkers=2, PasswordQueue=64, "
                           "RegistrationQueue=16, "
                           "FreeLogInFailures=5, FirstBackOffSeconds=1, MaxBackOffSeconds=300, "
                           "FreeRegistrations=100, MessagesPerSecond=1000, MaxMessageKiB=64, MaxJunkBytes=512, "
                           "MaxOutputKiB=1024, ReadKiBPerTurn=16, RelayThreads=4",
                           "the data folder " + QFile::encodeName(QDir(data.path()).absolutePath()) +
                               " was open to other users (mode 0755); it is private (0700) now"})
        EXPECT_TRUE(log.contains(line)) << line.toStdString() << "\n" << log.toStdString();
    EXPECT_EQ(QFile::permissions(data.path()).toInt() & 0x0077, 0);

    // The limit holds: with two checked in, a third connection is refused.
    CentralClient first, second, third;
    ASSERT_TRUE(first.connectTo(central.port()) && second.connectTo(central.port()));
    EXPECT_EQ(first.ask({"CheckIn", "First", "pw", "Register"}, "CheckInReply").value(1), "1");
    EXPECT_EQ(second.ask({"CheckIn", "Second", "pw", "Register"}, "CheckInReply").value(1), "1");
    third.connectTo(central.port());
    EXPECT_TRUE(WaitUntil([&] {
        third.socket.waitForReadyRead(10);
        return third.socket.state() == QAbstractSocket::UnconnectedState;
    })) << central.log().toStdString();
    EXPECT_TRUE(WaitUntil([&] {
        return central.log().contains("2 connections are open and checked in, the most allowed");
    })) << central.log().toStdString();
}

// A settings file named but not readable is said; the server still starts,
// on the defaults.
TEST(CentralProgram, ASettingsFileThatCannotBeReadIsSaid) {
    TempFolder data;
    CentralOptions options;
    options.tls = false;
    options.args = {"--config", data.path() + "elsewhere.ini"};
    CentralProcess central(data.path(), options);
    ASSERT_TRUE(central.ok()) << central.log().toStdString();
    EXPECT_TRUE(central.log().contains(QFile::encodeName(data.path()) +
                                       "elsewhere.ini: cannot be read (No such file or directory); every "
                                       "setting keeps its default"))
        << central.log().toStdString();
    EXPECT_TRUE(central.log().contains("limits: MaxConnections=5000,"));
}

TEST(CentralProgram, ServesTlsFromTheCommandLineOrTheSettingsFile) {
    ASSERT_TRUE(TestAuthority().ok());
    // The certificate in [TLS], its paths relative to the data folder.
    TempFolder data;
    ASSERT_TRUE(QFile::copy(TestAuthority().certFile(), data.path() + "server.crt"));
    ASSERT_TRUE(QFile::copy(TestAuthority().keyFile(), data.path() + "server.key"));
    data.write("central.ini", "[TLS]\nCertificateFile=server.crt\nKeyFile=server.key\n");
    CentralOptions fromFile;
    fromFile.tls = false;
    fromFile.allowPlain = false;
    CentralOptions fromArgs;
    fromArgs.allowPlain = false;
    const QString fingerprint = QString::fromLatin1(
        QSslCertificate::fromPath(TestAuthority().certFile()).value(0).digest(QCryptographicHash::Sha256).toHex(':'));
    for (const auto &[central, why] : {std::pair{std::make_unique<CentralProcess>(data.path(), fromFile), "file"},
                                       std::pair{std::make_unique<CentralProcess>(QString(), fromArgs), "arguments"}}) {
        SCOPED_TRACE(why);
        ASSERT_TRUE(central->ok()) << central->log().toStdString();
        // The log names the fingerprint a player may compare; no warning.
        EXPECT_TRUE(central->log().contains(fingerprint.toUpper().toLatin1())) << central->log().toStdString();
        EXPECT_FALSE(central->log().contains("warning"));
        CentralClient red;
        ASSERT_TRUE(red.connectEncrypted(central->port(), TestAuthority().caFile()))
            << red.socket.errorString().toStdString();
        EXPECT_EQ(red.ask({"CheckIn", "Red", "pw", "Register"}, "CheckInReply").value(1), "1");
        CentralClient old;
        ASSERT_TRUE(old.connectTo(central->port()));
        old.send({"CheckIn", "Old", "pw", "Register"});
        EXPECT_TRUE(old.closedByServer());
        EXPECT_EQ(old.reply("CheckInReply").value(2), "This server takes private (TLS) connections only.");
        EXPECT_EQ(central->stop(), 0);
    }
    // Allowed plain connections are said at the start.
    CentralProcess both;
    ASSERT_TRUE(both.ok()) << both.log().toStdString();
    EXPECT_TRUE(both.log().contains("warning: plain connections are allowed")) << both.log().toStdString();
}

TEST(CentralProgram, RefusesToStartWithoutTlsOrWithABrokenCertificate) {
    ASSERT_TRUE(TestAuthority().ok());
    const QString program = qEnvironmentVariable("TESS_BIN_DIR", TESS_DEFAULT_BIN_DIR) + "/TessaroldeCentral";
    TempFolder data;
    data.write("junk.pem", "no certificate here\n");
    struct {
        QStringList args;
        int code;
        QByteArray says;
    } rows[] = {
        {{}, 2, "give a TLS certificate and key"},
        {{"--tls-cert", TestAuthority().certFile()}, 2, "needs its key"},
        {{"--tls-cert", data.path() + "junk.pem", "--tls-key", TestAuthority().keyFile()},
         1,
         "cannot read the certificate"},
        {{"--tls-cert", TestAuthority().certFile(), "--tls-key", data.path() + "nothing.key"},
         1,
         "cannot read the private key"},
    };
    for (const auto &r : rows) {
        QProcess p;
        p.setProcessChannelMode(QProcess::MergedChannels);
        p.start(program, QStringList{"--port", "0", "--listen", "127.0.0.1", "--data", data.path()} + r.args);
        ASSERT_TRUE(p.waitForFinished(5000));
        const QByteArray out = p.readAll();
        EXPECT_EQ(p.exitCode(), r.code) << r.args.join(' ').toStdString() << out.toStdString();
        EXPECT_TRUE(out.contains(r.says)) << r.args.join(' ').toStdString() << out.toStdString();
    }
}

TEST(CentralProgram, ClientsThatNeverReadCostBoundedMemory) {
    TempFolder data;
    data.write("central.ini", "[Limits]\nMessagesPerSecond=100000\nMaxConnectionsPerAddress=100\n"
                              "FreeRegistrations=1000\n");
    CentralProcess central(data.path());
    ASSERT_TRUE(central.ok()) << central.log().toStdString();
    // Eight senders relay large frames to partners that never read; eight
    // more ask and ask without reading the answers.
    const int count = 8;
    std::vector<std::unique_ptr<CentralClient>> senders, deaf, askers;
    for (int i = 0; i < count; ++i) {
        const QByteArray n = QByteArray::number(i);
        for (auto *group : {&senders, &deaf, &askers}) {
            group->push_back(std::make_unique<CentralClient>());
            ASSERT_TRUE(group->back()->connectTo(central.port()));
        }
        EXPECT_EQ(senders.back()->ask({"CheckIn", "s" + n, "pw", "Register"}, "CheckInReply").value(1), "1");
        EXPECT_EQ(deaf.back()->ask({"CheckIn", "d" + n, "pw", "Register"}, "CheckInReply").value(1), "1");
        EXPECT_EQ(askers.back()->ask({"CheckIn", "a" + n, "pw", "Register"}, "CheckInReply").value(1), "1");
        senders.back()->send({"GamePartner", "d" + n});
        deaf.back()->send({"GamePartner", "s" + n});
        deaf.back()->socket.setReadBufferSize(1024);
        askers.back()->socket.setReadBufferSize(1024);
    }
    PumpEvents(300);
    const double before = central.residentKiB();
    QList<QByteArray> frames;
    QByteArray asks;
    for (int i = 0; i < count; ++i)
        frames << ServerEnvelope(
            {"ForwardPacket", "d" + QByteArray::number(i), "BeginCommand " + QByteArray(40000, 'M') + " EndCommand"},
            CentralKey);
    for (int i = 0; i < 500; ++i)
        asks += ServerEnvelope({"ForwardPacket", "nobody", "BeginCommand x EndCommand"}, CentralKey);
    double most = before;
    QElapsedTimer clock;
    clock.start();
    // Until every deaf client is closed; the deadline only stops a server
    // that never closes them (a busy machine may take many seconds).
    while (clock.elapsed() < 120000 && central.log().count("output bound") < 2 * count) {
        for (int i = 0; i < count; ++i) {
            if (senders[size_t(i)]->socket.bytesToWrite() < 512 * 1024)
                senders[size_t(i)]->socket.write(frames[i]);
            senders[size_t(i)]->socket.readAll();
            if (askers[size_t(i)]->socket.bytesToWrite() < 512 * 1024)
                askers[size_t(i)]->socket.write(asks);
        }
        PumpEvents(5);
        most = qMax(most, central.residentKiB());
    }
    // Each that never reads is closed at its bound, with one line.
    EXPECT_EQ(central.log().count("output bound"), 2 * count) << central.log().toStdString();
    // Without the bound the unsent answers alone grew the server by
    // hundreds of megabytes in seconds; with it, a few per client.
    EXPECT_LT(most - before, 64 * 1024.0) << "grew from " << before << " KiB to " << most << " KiB";
}
