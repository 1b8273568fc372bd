/*
 * Writes a config into a temporary folder, runs ngircd on it and counts as up once that process
 * listens on the port. The constructor does all of this, so ok() and error() are settled when it
 * returns. The process output goes to a file that log() reads, also for the text of a failed
 * start.
 */
#include "support/NgircdServer.h"

#include "support/ServerProcess.h"

#include <QFile>
#include <QStandardPaths>

namespace {

QString NgircdProgram() {
    const QString onPath = QStandardPaths::findExecutable("ngircd");
    if (!onPath.isEmpty())
        return onPath;
    // The sbin folders are often not on an ordinary user's PATH.
    return QStandardPaths::findExecutable("ngircd", {"/usr/sbin", "/usr/local/sbin"});
}

} // namespace

NgircdServer::NgircdServer(quint16 port) : port_(port) {
    ok_ = start();
    // Another program may take a picked port before the server does.
    for (int attempt = 0; attempt < 2 && !ok_ && port == 0; ++attempt) {
        stop();
        // Zero makes start() pick a fresh port; a port named by the caller gets one attempt only.
        port_ = 0;
        ok_ = start();
    }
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
    error_ = StartServerProcess(process_, "ngircd", program, {"-n", "-f", cfg.fileName()}, dir_.filePath("stdout.txt"),
                                port_, 15000, [this] { return log(); });
    // An empty text means success, and assigning it also clears the error of an earlier attempt.
    return error_.isEmpty();
}

void NgircdServer::stop() {
    StopServerProcess(process_);
}
