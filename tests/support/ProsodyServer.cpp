#include "support/ProsodyServer.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QTcpServer>
#include <QTcpSocket>
#include <QThread>
#include <csignal>
#include <sys/prctl.h>

quint16 FreeLoopbackPort() {
    QTcpServer probe;
    if (!probe.listen(QHostAddress::LocalHost, 0))
        return 0;
    return probe.serverPort();
}

namespace {

bool Listens(quint16 port) {
    QTcpSocket s;
    s.connectToHost(QHostAddress::LocalHost, port);
    const bool up = s.waitForConnected(200);
    s.abort();
    return up;
}

} // namespace

ProsodyServer::ProsodyServer() {
    ok_ = start();
}

ProsodyServer::~ProsodyServer() {
    stop();
}

QByteArray ProsodyServer::log() const {
    QFile f(dir_.filePath("prosody.log"));
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

bool ProsodyServer::start() {
    if (!certs_.ok() || !dir_.isValid()) {
        error_ = "could not make the test certificates";
        return false;
    }
    port_ = FreeLoopbackPort();
    const QString t = dir_.path();
    const QString c = certs_.folder();
    const QString config = QString(R"(run_as_root = true
daemonize = false
pidfile = "%1/prosody.pid"
data_path = "%1/data"
certificates = "%2"
log = { { levels = { min = "info" }, to = "file", filename = "%1/prosody.log" } }
modules_enabled = { "roster", "saslauth", "tls", "disco", "ping", "register", "posix" }
allow_registration = true
c2s_ports = { %3 }
c2s_interfaces = { "127.0.0.1" }
s2s_ports = { }
authentication = "internal_plain"
ssl = { certificate = "%2/srv.crt", key = "%2/srv.key" }
VirtualHost "localhost"
Component "conference.localhost" "muc"
  muc_room_default_public_jids = true
)")
                               .arg(t, c)
                               .arg(port_);
    QFile cfg(dir_.filePath("prosody.cfg.lua"));
    if (!dir_.isValid() || !QDir().mkpath(dir_.filePath("data")) || !cfg.open(QIODevice::WriteOnly)) {
        error_ = "could not write the config";
        return false;
    }
    cfg.write(config.toUtf8());
    cfg.close();

    process_.setProcessChannelMode(QProcess::MergedChannels);
    process_.setStandardOutputFile(dir_.filePath("stdout.txt"));
    // The server must not outlive a test program that dies.
    process_.setChildProcessModifier([] { prctl(PR_SET_PDEATHSIG, SIGTERM); });
    process_.start("prosody", {"--config", cfg.fileName(), "-F"});
    if (!process_.waitForStarted(10000)) {
        error_ = "prosody did not start: " + process_.errorString();
        return false;
    }
    const QDeadlineTimer deadline(20000);
    while (!deadline.hasExpired()) {
        if (Listens(port_))
            return true;
        if (process_.state() != QProcess::Running) {
            error_ = "prosody ended: " + QString::fromUtf8(log());
            return false;
        }
        QThread::msleep(50);
    }
    error_ = "prosody did not listen on its port: " + QString::fromUtf8(log());
    return false;
}

void ProsodyServer::stop() {
    if (process_.state() == QProcess::NotRunning)
        return;
    process_.terminate(); // SIGTERM: prosody shuts down cleanly
    if (!process_.waitForFinished(10000)) {
        process_.kill();
        process_.waitForFinished(5000);
    }
}
