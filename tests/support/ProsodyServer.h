#pragma once
#include "support/ServerProcess.h"
#include "support/TestCertificates.h"

#include <QByteArray>
#include <QProcess>
#include <QString>
#include <QTemporaryDir>

// A real chat server for the tests: prosody in the foreground on a free
// loopback port, with its own folder, config, test authority and server
// certificate for "localhost" (rooms on "conference.localhost"). In-band
// registration, roster, disco and ping are on. A second chat domain,
// otherHost(), stands for another server of a federation: its accounts
// reach those of "localhost" and the same rooms. Stopped in the destructor.
class ProsodyServer {
public:
    ProsodyServer();
    ~ProsodyServer();
    ProsodyServer(const ProsodyServer &) = delete;
    ProsodyServer &operator=(const ProsodyServer &) = delete;

    // True once the server listens; otherwise error() says why.
    bool ok() const { return ok_; }
    QString error() const { return error_; }
    QString host() const { return "localhost"; }
    QString conferenceHost() const { return "conference.localhost"; }
    // Written as an address, so that it needs no name lookup.
    QString otherHost() const { return "127.0.0.1"; }
    quint16 port() const { return port_; }
    // The authority that signed the server's certificate.
    QString caFile() const { return certs_.caFile(); }
    QString folder() const { return dir_.path(); }
    QByteArray log() const;
    // The server process, 0 when it is not running.
    qint64 pid() const { return process_.processId(); }

    // Ends the server (SIGTERM), as a server going away mid-session.
    void stop();
    // Starts it again with its accounts, on a new free port.
    bool restart();

private:
    bool start();
    bool startOnFreePort();

    TestCertificates certs_{{"localhost", "conference.localhost", "127.0.0.1"}};
    QTemporaryDir dir_;
    QProcess process_;
    quint16 port_ = 0;
    bool ok_ = false;
    QString error_;
};
