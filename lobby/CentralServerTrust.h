#pragma once
// How the lobby trusts the central server's certificate: the system's
// authorities (and one more from the settings) vouch for it, or else the
// fingerprint it showed the first time, kept per server in the settings
// ([CentralServerCertificates], "address:port" = SHA-256 fingerprint).
#include <QSslCertificate>
#include <QString>

// The certificate's SHA-256 digest as the server's start line gives it:
// upper-case hex pairs joined by ":".
QString CertificateFingerprint(const QSslCertificate &certificate);

class TCentralServerPins {
public:
    explicit TCentralServerPins(const QString &settingsFile) : settingsFile_(settingsFile) {}
    // The fingerprint trusted for server ("address:port"); empty when none.
    QString Pinned(const QString &server) const;
    void Pin(const QString &server, const QString &fingerprint);

private:
    QString settingsFile_;
};

// The words the lobby says about the central link's privacy.
namespace CentralServerWords {
// The server's certificate is trusted from now on as the one it showed.
QString TrustedOnFirstUse(const QString &server, const QString &fingerprint);
// It showed another certificate than the one trusted before: refused.
QString CertificateChanged(const QString &server, const QString &now, const QString &before);
// No TLS could be set up (why: the transport's words, or empty for a
// server that did not answer in time). spokeTls: the server gave this
// program a private link before, so it is no plain-only server and the
// way round one is not offered.
QString NoPrivateConnection(const QString &server, const QString &why, bool spokeTls = false);
// The setting asks for a plain connection.
QString NotPrivate();
} // namespace CentralServerWords
