/*
 * Turns a certificate into a text fingerprint, reads and writes the fingerprint kept for each
 * server in an ini file, and words what the user is told about the link's privacy. Nothing here
 * compares or decides: the caller sets the result of CertificateFingerprint against that of
 * Pinned. Both come in upper case, so plain text equality is enough.
 */
#include "CentralServerTrust.h"

#include "platform/IniFile.h"

#include <QCryptographicHash>

namespace {
// CertificateChanged spells this section name out in its advice to the user, so the two must
// change together.
const char PinSection[] = "CentralServerCertificates";
} // namespace

QString CertificateFingerprint(const QSslCertificate &certificate) {
    // A digest of no data would still look like a real fingerprint, so a null certificate gives
    // empty text.
    if (certificate.isNull())
        return QString();
    // toHex gives lower case: bytes 0A FF become "0a:ff", then "0A:FF". The 32 bytes of a SHA-256
    // digest make 95 characters.
    return QString::fromLatin1(certificate.digest(QCryptographicHash::Sha256).toHex(':')).toUpper();
}

QString TCentralServerPins::Pinned(const QString &server) const {
    if (settingsFile_.isEmpty())
        return QString();
    // Trimming and upper case let a line edited by hand still match.
    return TIniFile(settingsFile_).ReadString(PinSection, server, "").trimmed().toUpper();
}

void TCentralServerPins::Pin(const QString &server, const QString &fingerprint) {
    // Without a settings file nothing is kept, and Pinned goes on returning empty text.
    if (!settingsFile_.isEmpty())
        TIniFile(settingsFile_).WriteString(PinSection, server, fingerprint);
}

namespace CentralServerWords {

QString TrustedOnFirstUse(const QString &server, const QString &fingerprint) {
    return "The central server at " + server +
           " showed a certificate that no certificate authority vouches for. It is trusted from now on as the one "
           "it showed, whose SHA-256 fingerprint is " +
           fingerprint +
           ". Check with the server's operator that this is the fingerprint of its certificate; a different one "
           "will be refused.";
}

QString CertificateChanged(const QString &server, const QString &now, const QString &before) {
    return "The central server at " + server +
           " showed a different certificate from the one trusted before, so the connection was closed: someone may "
           "be posing as the server. Its fingerprint is now " +
           now + ", before it was " + before +
           ". If the server's operator has changed its certificate, remove the line for " + server +
           " under [CentralServerCertificates] in Tessarolde.ini and log in again.";
}

QString NoPrivateConnection(const QString &server, const QString &why, bool spokeTls) {
    // With why "refused" the sentence ends in " (refused)."; with an empty why it ends in ": it
    // did not answer in time."
    const QString failed = "No private (TLS) connection could be made with the central server at " + server +
                           (why.isEmpty() ? QString(": it did not answer in time.") : " (" + why + ").");
    if (spokeTls)
        return failed;
    return failed + " If that server takes only plain connections, clear \"Private connection to the central "
                    "server\" on the Login page to connect without privacy.";
}

QString NotPrivate() {
    return QStringLiteral("The connection to the central server is not private: your password and a relayed game "
                          "travel so that others on the network can read them. Tick \"Private connection to the "
                          "central server\" on the Login page if the server offers it.");
}

} // namespace CentralServerWords
