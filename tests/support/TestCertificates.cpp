/*
 * Runs openssl three times in a temporary folder to make an authority, a server key with its
 * signing request, and the signed server certificate. The last run reads files the first two left
 * there, as well as ext.cnf, so the order matters.
 */
#include "support/TestCertificates.h"

#include <QFile>
#include <QHostAddress>
#include <QProcess>

namespace {

bool RunOpenssl(const QString &folder, const QStringList &args) {
    QProcess p;
    p.setWorkingDirectory(folder);
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start("openssl", args);
    // An openssl that cannot be started ends up here too, because waitForFinished then returns
    // false.
    if (!p.waitForFinished(60000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) {
        qWarning("openssl %s failed: %s", qPrintable(args.join(' ')), p.readAll().constData());
        return false;
    }
    return true;
}

} // namespace

TestCertificates::TestCertificates(const QStringList &dnsNames) {
    const QString f = dir_.path();
    QStringList alt;
    // An address (a chat domain written as one) is named as an address.
    for (const QString &name : dnsNames)
        alt += (QHostAddress(name).isNull() ? "DNS:" : "IP:") + name;
    QFile ext(dir_.filePath("ext.cnf"));
    // Returning here leaves ok_ false.
    if (!ext.open(QIODevice::WriteOnly))
        return;
    ext.write(("subjectAltName=" + alt.join(',') + "\n").toUtf8());
    ext.close();
    ok_ = RunOpenssl(f, {"req", "-x509", "-newkey", "rsa:2048", "-nodes", "-keyout", "ca.key", "-out", "ca.crt",
                         "-days", "2", "-subj", "/CN=Test CA"}) &&
          RunOpenssl(f, {"req", "-newkey", "rsa:2048", "-nodes", "-keyout", "srv.key", "-out", "srv.csr", "-subj",
                         "/CN=" + dnsNames.value(0)}) &&
          RunOpenssl(f, {"x509", "-req", "-in", "srv.csr", "-CA", "ca.crt", "-CAkey", "ca.key", "-CAcreateserial",
                         "-out", "srv.crt", "-days", "2", "-extfile", "ext.cnf"});
}
