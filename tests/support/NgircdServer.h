#pragma once
#include <QByteArray>
#include <QProcess>
#include <QString>
#include <QTemporaryDir>

// A real IRC server for the tests: ngircd in the foreground on a free
// loopback port, with its own folder and config (a message of the day, so
// the greeting ends with 376; no DNS or ident look-ups). Stopped in the
// destructor or by stop().
class NgircdServer {
public:
    // port 0: a free loopback port.
    explicit NgircdServer(quint16 port = 0);
    ~NgircdServer();
    NgircdServer(const NgircdServer &) = delete;
    NgircdServer &operator=(const NgircdServer &) = delete;

    bool ok() const { return ok_; }
    QString error() const { return error_; }
    QString host() const { return "127.0.0.1"; }
    quint16 port() const { return port_; }
    QByteArray log() const;
    void stop();

private:
    bool start();

    QTemporaryDir dir_;
    QProcess process_;
    quint16 port_ = 0;
    bool ok_ = false;
    QString error_;
};
