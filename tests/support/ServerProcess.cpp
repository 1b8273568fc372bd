#include "support/ServerProcess.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QTcpServer>
#include <QTcpSocket>
#include <QThread>
#include <arpa/inet.h>
#include <csignal>
#include <netinet/in.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <unistd.h>

quint16 FreeLoopbackPort() {
    // The system picks it: it never hands out a port something holds, and
    // picks at random among the free ones, so tests and programs running
    // side by side do not meet on one port.
    QTcpServer probe;
    return probe.listen(QHostAddress::LocalHost, 0) ? probe.serverPort() : 0;
}

quint16 RefusingLoopbackPort() {
    // No SO_REUSEADDR: nobody else binds the port while this socket holds
    // it. The socket is kept open until the program ends.
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return 0;
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t size = sizeof address;
    if (::bind(fd, reinterpret_cast<sockaddr *>(&address), size) != 0 ||
        ::getsockname(fd, reinterpret_cast<sockaddr *>(&address), &size) != 0) {
        ::close(fd);
        return 0;
    }
    return ntohs(address.sin_port);
}

namespace {

// The inode of the socket listening on the loopback port, or empty.
QByteArray ListenerInode(quint16 port) {
    QFile table("/proc/net/tcp");
    if (!table.open(QIODevice::ReadOnly))
        return {};
    const QByteArray local = "0100007F:" + QByteArray::number(port, 16).toUpper().rightJustified(4, '0');
    for (const QByteArray &line : table.readAll().split('\n')) {
        const QList<QByteArray> f = line.simplified().split(' ');
        // sl local remote st tx:rx tr:when retrnsmt uid timeout inode
        if (f.size() > 9 && f[1] == local && f[3] == "0A")
            return f[9];
    }
    return {};
}

// Whether the process holds the socket listening on the port: another
// program that took the port between its pick and the server's start is
// not the server.
bool ProcessListens(qint64 pid, quint16 port) {
    const QByteArray inode = ListenerInode(port);
    if (inode.isEmpty())
        return false;
    const QByteArray target = "socket:[" + inode + "]";
    const QString folder = QString("/proc/%1/fd").arg(pid);
    for (const QString &fd : QDir(folder).entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot)) {
        char link[64] = {};
        const ssize_t n = readlink(QFile::encodeName(folder + "/" + fd).constData(), link, sizeof link - 1);
        if (n > 0 && QByteArray(link, int(n)) == target)
            return true;
    }
    return false;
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
        if (ProcessListens(process.processId(), port))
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
