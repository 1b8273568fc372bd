#pragma once
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

// A throw-away certificate authority and a server certificate signed by it,
// made with openssl in a temporary folder.
class TestCertificates {
public:
    // dnsNames go into the server certificate's subject alternative names
    // (an IP address as one); the first is also its common name.
    explicit TestCertificates(const QStringList &dnsNames = {"localhost"});
    bool ok() const { return ok_; }
    QString folder() const { return dir_.path(); }
    QString caFile() const { return dir_.filePath("ca.crt"); }
    QString certFile() const { return dir_.filePath("srv.crt"); }
    QString keyFile() const { return dir_.filePath("srv.key"); }

private:
    QTemporaryDir dir_;
    bool ok_ = false;
};
