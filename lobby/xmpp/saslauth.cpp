/*
 * Builds the client's Base64 answers for SASL PLAIN, DIGEST-MD5 and CRAM-MD5. PLAIN needs only the
 * account data, while the other two decode the server's challenge and prove knowledge of the
 * password through MD5 without sending it. For DIGEST-MD5 the decoded challenge first goes through
 * ParseNameValues into a TNameValues. Nothing is kept between calls.
 */
#include "lobby/xmpp/saslauth.h"

#include <QCryptographicHash>
#include <QMessageAuthenticationCode>
#include <QRandomGenerator>

namespace {

QByteArray Md5(const QByteArray &data) {
    return QCryptographicHash::hash(data, QCryptographicHash::Md5);
}

QByteArray Md5Hex(const QByteArray &data) {
    return Md5(data).toHex();
}

} // namespace

QByteArray SASLPlain(const QByteArray &AUser, const QByteArray &APass) {
    // The empty part before the first NUL leaves the authorization identity to the server. User
    // "a" with password "b" gives the bytes 0, a, 0, b, hence "AGEAYg==".
    return (QByteArray(1, '\0') + AUser + QByteArray(1, '\0') + APass).toBase64();
}

// Splits in one pass: realm="a,b",qop=auth yields realm as a,b and qop as auth. AStrings is not
// cleared first, and a repeated name keeps its last value.
void ParseNameValues(TNameValues &AStrings, const QByteArray &AStr) {
    qsizetype start = 0;      // where the current directive began
    qsizetype valueFrom = -1; // just after its "="
    QByteArray name, value;
    bool quoted = false, inQuote = false;
    auto store = [&](qsizetype end) {
        // A quoted value was already cut at its closing quote; an unquoted one ends here. A
        // directive without "=" or without a name is dropped.
        if (valueFrom >= 0 && !quoted)
            value = AStr.mid(valueFrom, end - valueFrom);
        if (valueFrom >= 0 && !name.isEmpty())
            AStrings.Set(name, value);
        name.clear();
        value.clear();
        valueFrom = -1;
        quoted = false;
        start = end + 1;
    };
    for (qsizetype i = 0; i < AStr.size(); ++i) {
        const char c = AStr[i];
        if (inQuote) {
            if (c == '"') {
                value = AStr.mid(valueFrom, i - valueFrom);
                inQuote = false;
                quoted = true;
            }
        } else if (c == '=' && valueFrom < 0) {
            // Only the first "=" ends the name: unquoted values may carry
            // Base64 padding.
            name = AStr.mid(start, i - start);
            valueFrom = i + 1;
        } else if (c == '"' && valueFrom >= 0 && !quoted) {
            // From here to the closing quote, commas and "=" are plain content.
            inQuote = true;
            valueFrom = i + 1;
        } else if (c == ',') {
            store(i);
        }
    }
    if (inQuote) // an unclosed quote runs to the end
        value = AStr.mid(valueFrom), quoted = true;
    // The last directive has no comma after it to trigger the store.
    store(AStr.size());
}

QByteArray MyRandom(int Size) {
    QByteArray bytes(qMax(0, Size), '\0');
    QRandomGenerator::system()->generate(bytes.begin(), bytes.end());
    return bytes;
}

QByteArray SASLDigestMD5(const QByteArray &AChallenge, const QByteArray &AUser, const QByteArray &APass,
                         const QByteArray &AHost, const TRandomBytes &ARandom, QByteArray *ARspAuth) {
    TNameValues directives;
    ParseNameValues(directives, QByteArray::fromBase64(AChallenge));
    // A realm that is present but empty is used as sent; only a missing one falls back to the
    // host.
    const QByteArray realm = directives.Contains("realm") ? directives.Value("realm") : AHost;
    const QByteArray nonce = directives.Value("nonce");
    const QByteArray random = ARandom ? ARandom(64) : MyRandom(64);
    // Hex digits can stand between quotes without escaping.
    const QByteArray cnonce = Md5Hex(random.toBase64());
    const QByteArray uri = "xmpp/" + AHost;
    const QByteArray nc = "00000001";

    // The inner hash goes in as 16 raw bytes, not as hex; the server's result would differ
    // otherwise.
    const QByteArray a1 = Md5(AUser + ":" + realm + ":" + APass) + ":" + nonce + ":" + cnonce;
    const QByteArray a2 = "AUTHENTICATE:" + uri;
    const QByteArray response = Md5Hex(Md5Hex(a1) + ":" + nonce + ":" + nc + ":" + cnonce + ":auth:" + Md5Hex(a2));
    // The server's proof leaves "AUTHENTICATE" out of the second part.
    if (ARspAuth)
        *ARspAuth = Md5Hex(Md5Hex(a1) + ":" + nonce + ":" + nc + ":" + cnonce + ":auth:" + Md5Hex(":" + uri));

    const QByteArray text = "username=\"" + AUser + "\",realm=\"" + realm + "\",nonce=\"" + nonce + "\",cnonce=\"" +
                            cnonce + "\",nc=" + nc + ",qop=auth,digest-uri=\"" + uri + "\",response=" + response +
                            ",charset=utf-8";
    return text.toBase64();
}

QByteArray SASLCramMD5(const QByteArray &AChallenge, const QByteArray &AUser, const QByteArray &APass) {
    const QByteArray challenge = QByteArray::fromBase64(AChallenge);
    // The password is the HMAC key and the decoded challenge is the message.
    const QByteArray digest = QMessageAuthenticationCode::hash(challenge, APass, QCryptographicHash::Md5).toHex();
    return (AUser + " " + digest).toBase64();
}
