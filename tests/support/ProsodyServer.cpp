/*
 * Runs prosody on a config written anew for each start, with a new port each time, while the
 * accounts stay in the data folder beside it. The constructor and restart() share the same loop of
 * attempts, and both leave the outcome in ok_ and error_.
 */
#include "support/ProsodyServer.h"

#include <QDir>
#include <QFile>

ProsodyServer::ProsodyServer() {
    ok_ = startOnFreePort();
}

bool ProsodyServer::startOnFreePort() {
    // Another program may take the picked port before the server does.
    for (int attempt = 0; attempt < 3; ++attempt) {
        if (start())
            return true;
        // A server that runs but does not listen in time must end first, since the next attempt
        // starts the same QProcess again.
        stop();
    }
    return false;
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
    // The port changes with every start, so callers must ask port() again after restart().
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
VirtualHost "127.0.0.1"
  disco_items = { { "conference.localhost", "rooms" } }
Component "conference.localhost" "muc"
  muc_room_default_public_jids = true
)")
                               .arg(t, c)
                               .arg(port_);
    // Opening for writing empties the old config. The data folder is only made when absent, so
    // accounts registered before a restart survive it.
    QFile cfg(dir_.filePath("prosody.cfg.lua"));
    if (!dir_.isValid() || !QDir().mkpath(dir_.filePath("data")) || !cfg.open(QIODevice::WriteOnly)) {
        error_ = "could not write the config";
        return false;
    }
    cfg.write(config.toUtf8());
    cfg.close();

    error_ = StartServerProcess(process_, "prosody", "prosody", {"--config", cfg.fileName(), "-F"},
                                dir_.filePath("stdout.txt"), port_, 20000, [this] { return log(); });
    return error_.isEmpty();
}

void ProsodyServer::stop() {
    StopServerProcess(process_);
}

bool ProsodyServer::restart() {
    stop();
    ok_ = startOnFreePort();
    return ok_;
}
