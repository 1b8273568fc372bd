#include "support/NgircdServer.h"

#include "support/ProsodyServer.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QStandardPaths>
#include <QTcpSocket>
#include <QThread>
#include <csignal>
#include <sys/prctl.h>

namespace {

bool Listens(quint16 port) {
    QTcpSocket s;
    s.connectToHost(QHostAddress::LocalHost, port);
    const bool up = s.waitForConnected(200);
    s.abort();
    return up;
}

QString NgircdProgram() {
    const QString onPath = QStandardPaths::findExecutable("ngircd");
    if (!onPath.isEmpty())
        return onPath;
    return QStandardPaths::findExecutable("ngircd", {"/usr/sbin", "/usr/local/sbin"});
}

} // namespace

NgircdServer::NgircdServer(quint16 port) : port_(port) {
    ok_ = start();
}

NgircdServer::~NgircdServer() {
    stop();
}

QByteArray NgircdServer::log() const {
    QFile f(dir_.filePath("stdout.txt"));
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

bool NgircdServer::start() {
    const QString program = NgircdProgram();
    if (program.isEmpty()) {
        error_ = "ngircd is not installed";
        return false;
    }
    if (!dir_.isValid()) {
        error_ = "no temporary folder";
        return false;
    }
    if (port_ == 0)
        port_ = FreeLoopbackPort();
    const QString config = QString(R"([Global]
Name = irc.localhost
Info = test server
Listen = 127.0.0.1
Ports = %1
MotdPhrase = "test motd"
PidFile = %2/ngircd.pid
[Limits]
PingTimeout = 120
[Options]
DNS = no
Ident = no
PAM = no
)")
                               .arg(port_)
                               .arg(dir_.path());
    QFile cfg(dir_.filePath("ngircd.conf"));
    if (!cfg.open(QIODevice::WriteOnly)) {
        error_ = "could not write the config";
        return false;
    }
    cfg.write(config.toUtf8());
    cfg.close();
    process_.setProcessChannelMode(QProcess::MergedChannels);
    process_.setStandardOutputFile(dir_.filePath("stdout.txt"));
    process_.setChildProcessModifier([] { prctl(PR_SET_PDEATHSIG, SIGTERM); });
    process_.start(program, {"-n", "-f", cfg.fileName()});
    if (!process_.waitForStarted(10000)) {
        error_ = "ngircd did not start: " + process_.errorString();
        return false;
    }
    const QDeadlineTimer deadline(15000);
    while (!deadline.hasExpired()) {
        if (Listens(port_))
            return true;
        if (process_.state() != QProcess::Running) {
            error_ = "ngircd ended: " + QString::fromUtf8(log());
            return false;
        }
        QThread::msleep(50);
    }
    error_ = "ngircd did not listen on its port: " + QString::fromUtf8(log());
    return false;
}

void NgircdServer::stop() {
    if (process_.state() == QProcess::NotRunning)
        return;
    process_.terminate();
    if (!process_.waitForFinished(10000)) {
        process_.kill();
        process_.waitForFinished(5000);
    }
}
