#pragma once
// The project's central game server program, started for a test on a free
// loopback port with its own data folder; stopped with SIGTERM.
#include "TempFolder.h"

#include <QByteArray>
#include <QProcess>
#include <QString>
#include <QStringList>

class TestCertificates;

// How the server is started: with a certificate of the test authority
// (TestAuthority()) for "localhost", and whether it also serves plain
// connections.
struct CentralOptions {
    bool tls = true;
    bool allowPlain = true;
    // Further command-line arguments.
    QStringList args;
};

// One test authority and a "localhost" certificate it signed, made once per
// test program.
const TestCertificates &TestAuthority();

class CentralProcess {
public:
    // dataFolder: an existing folder to use (its accounts), else a fresh one.
    explicit CentralProcess(const QString &dataFolder = QString(), const CentralOptions &options = {});
    ~CentralProcess();
    CentralProcess(const CentralProcess &) = delete;
    CentralProcess &operator=(const CentralProcess &) = delete;

    bool ok() const { return ok_; }
    quint16 port() const { return port_; }
    qint64 pid() const { return process_.processId(); }
    const CentralOptions &options() const { return options_; }
    // Sends SIGTERM and waits; the exit code, or -1 when it had to be killed.
    int stop();
    // Starts the program again on the same port and data folder (its
    // accounts kept); true once it listens.
    bool restart();
    // The running program's resident memory in KiB, from /proc; 0 when gone.
    double residentKiB() const;
    // Everything the program has written so far.
    QByteArray log();

private:
    bool start();
    TempFolder data_;
    QString dataFolder_;
    CentralOptions options_;
    QProcess process_;
    quint16 port_ = 0;
    bool ok_ = false;
    QByteArray log_;
};
