#include "CentralProcess.h"

#include "TwoTables.h"

#include <QTcpSocket>
#include <QThread>
#include <csignal>

CentralProcess::CentralProcess(const QString &dataFolder) {
    const QString bin = qEnvironmentVariable("TESS_BIN_DIR", TESS_DEFAULT_BIN_DIR);
    process_.setProcessChannelMode(QProcess::MergedChannels);
    for (int attempt = 0; attempt < 3 && !ok_; ++attempt) {
        port_ = FreePort();
        process_.start(bin + "/TessaroldeCentral",
                       {"--port", QString::number(port_), "--data", dataFolder.isEmpty() ? data_.path() : dataFolder,
                        "--listen", "127.0.0.1"});
        if (!process_.waitForStarted(5000))
            return;
        ok_ = WaitUntil([&] { return log().contains("listening on"); }, 5000);
        if (!ok_) {
            process_.kill();
            process_.waitForFinished(2000);
        }
    }
}

CentralProcess::~CentralProcess() {
    if (process_.state() != QProcess::NotRunning)
        stop();
}

QByteArray CentralProcess::log() {
    log_ += process_.readAll();
    return log_;
}

int CentralProcess::stop() {
    if (process_.state() == QProcess::NotRunning)
        return process_.exitCode();
    ::kill(pid_t(process_.processId()), SIGTERM);
    if (!process_.waitForFinished(5000)) {
        process_.kill();
        process_.waitForFinished(2000);
        return -1;
    }
    log();
    return process_.exitStatus() == QProcess::NormalExit ? process_.exitCode() : -1;
}
