/*
 * Runs the central server as a child process and learns from its output when it listens and on
 * which port. The constructor and restart() both go through start(), which leaves its result in
 * ok_, and stop() ends the process and collects its last output. Waiting relies on log(), which
 * gathers what the child has printed since the latest start.
 */
#include "CentralProcess.h"

#include "TestCertificates.h"
#include "TwoTables.h"

#include <QFile>
#include <QRegularExpression>
#include <QTcpSocket>
#include <QThread>
#include <csignal>

// Made at the first call and kept until the program ends, so the reference and its file paths stay
// usable for every server started.
const TestCertificates &TestAuthority() {
    static const TestCertificates certificates;
    return certificates;
}

CentralProcess::CentralProcess(const QString &dataFolder, const CentralOptions &options)
    : dataFolder_(dataFolder.isEmpty() ? data_.path() : dataFolder), options_(options) {
    // Tests register their players' accounts from one address, often more
    // than one address may make in a row.
    if (dataFolder.isEmpty())
        data_.write("central.ini", "[Limits]\nFreeRegistrations=100000\n");
    // Joins stderr to stdout, so log() sees the listening line whichever of the two it is written
    // to.
    process_.setProcessChannelMode(QProcess::MergedChannels);
    // Port 0: the server takes one the system picks and names it in its log.
    port_ = 0;
    start();
}

// False means only that the program could not be launched. Whether it came to listen is in ok_,
// which is why restart() checks both.
bool CentralProcess::start() {
    const QString bin = qEnvironmentVariable("TESS_BIN_DIR", TESS_DEFAULT_BIN_DIR);
    log_.clear();
    QStringList args = {"--port", QString::number(port_), "--data", dataFolder_, "--listen", "127.0.0.1"};
    if (options_.tls)
        args << "--tls-cert" << TestAuthority().certFile() << "--tls-key" << TestAuthority().keyFile();
    if (options_.allowPlain)
        args << "--allow-plain";
    process_.start(bin + "/TessaroldeCentral", args + options_.args);
    if (!process_.waitForStarted(5000))
        return false;
    ok_ = WaitUntil([&] { return log().contains("listening on"); }, 30000);
    if (ok_ && port_ == 0) {
        const QRegularExpressionMatch m = QRegularExpression("listening on \\S+ port (\\d+)").match(log());
        port_ = quint16(m.captured(1).toUInt());
        ok_ = port_ != 0;
    }
    if (!ok_) {
        process_.kill();
        process_.waitForFinished(2000);
    }
    return true;
}

bool CentralProcess::restart() {
    stop();
    ok_ = false;
    // The port was just given up; a moment may pass before it can be taken again.
    for (int attempt = 0; attempt < 5 && !ok_; ++attempt)
        if (!start())
            return false;
    return ok_;
}

CentralProcess::~CentralProcess() {
    if (process_.state() != QProcess::NotRunning)
        stop();
}

// readAll() empties the process's buffer, so the output is added to log_ to keep earlier lines.
QByteArray CentralProcess::log() {
    log_ += process_.readAll();
    return log_;
}

double CentralProcess::residentKiB() const {
    QFile f(QString("/proc/%1/status").arg(pid()));
    if (!f.open(QIODevice::ReadOnly))
        return 0;
    // "VmRSS:    5120 kB" loses its first six characters and the blanks, and the first word left
    // is 5120.
    for (const QByteArray &line : f.readAll().split('\n'))
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').value(0).toDouble();
    return 0;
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
    // Takes in what the program printed while shutting down.
    log();
    return process_.exitStatus() == QProcess::NormalExit ? process_.exitCode() : -1;
}
