#include "support/ServerProcess.h"

#include <QDeadlineTimer>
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

QString StartServerProcess(QProcess &process, const QString &name, const QString &program, const QStringList &args,
                           const QString &outputFile, quint16 port, int waitMs,
                           const std::function<QByteArray()> &log) {
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.setStandardOutputFile(outputFile);
    process.setChildProcessModifier([] { prctl(PR_SET_PDEATHSIG, SIGTERM); });
    process.start(program, args);
    if (!process.waitForStarted(10000))
        return name + " did not start: " + process.errorString();
    const QDeadlineTimer deadline(waitMs);
    while (!deadline.hasExpired()) {
        if (Listens(port))
            return QString();
        if (process.state() != QProcess::Running)
            return name + " ended: " + QString::fromUtf8(log());
        QThread::msleep(50);
    }
    return name + " did not listen on its port: " + QString::fromUtf8(log());
}

void StopServerProcess(QProcess &process) {
    if (process.state() == QProcess::NotRunning)
        return;
    process.terminate();
    if (!process.waitForFinished(10000)) {
        process.kill();
        process.waitForFinished(5000);
    }
}
