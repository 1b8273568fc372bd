#include "support/ServerProcess.h"

#include <QDeadlineTimer>
#include <QRandomGenerator>
#include <QTcpServer>
#include <QTcpSocket>
#include <QThread>
#include <csignal>
#include <sys/prctl.h>

quint16 FreeLoopbackPort() {
    // Below the kernel's range for outgoing connections (32768 and up on
    // Linux): a port handed out from there can become some other test's
    // client port between this probe and the real listen. Start at a random
    // spot so programs started side by side do not probe in step.
    static quint16 next = quint16(QRandomGenerator::global()->bounded(10000, 20000));
    for (int tries = 0; tries < 10000; ++tries) {
        const quint16 p = next;
        next = next >= 19999 ? 10000 : quint16(next + 1);
        QTcpServer probe;
        if (probe.listen(QHostAddress::AnyIPv4, p))
            return p;
    }
    return 0;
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
