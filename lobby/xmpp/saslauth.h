#pragma once
// Client side of the SASL mechanisms the chat client offers: each routine
// turns the account data (and the server's challenge) into the Base64 text
// that goes into the SASL element. Byte strings throughout.
#include <QByteArray>
#include <QMap>
#include <functional>

// Directives of a DIGEST-MD5 challenge; names compare without letter case.
class TNameValues {
public:
    // The directive occurred, whatever its value (an empty one included).
    bool Contains(const QByteArray &name) const { return FValues.contains(name.toLower()); }
    QByteArray Value(const QByteArray &name) const { return FValues.value(name.toLower()); }
    void Set(const QByteArray &name, const QByteArray &value) { FValues.insert(name.toLower(), value); }
    int Count() const { return int(FValues.size()); }

private:
    QMap<QByteArray, QByteArray> FValues;
};

// Size random bytes from a source fit for nonces.
using TRandomBytes = std::function<QByteArray(int Size)>;

QByteArray SASLPlain(const QByteArray &AUser, const QByteArray &APass);
// ARandom stands in for MyRandom where a test needs a known client nonce.
// ARspAuth, when given, receives the proof the server must send back
// ("rspauth"): only a server that knows the password can make it.
QByteArray SASLDigestMD5(const QByteArray &AChallenge, const QByteArray &AUser, const QByteArray &APass,
                         const QByteArray &AHost, const TRandomBytes &ARandom = {}, QByteArray *ARspAuth = nullptr);
QByteArray SASLCramMD5(const QByteArray &AChallenge, const QByteArray &AUser, const QByteArray &APass);
void ParseNameValues(TNameValues &AStrings, const QByteArray &AStr);
// Size bytes from the system's cryptographic random source.
QByteArray MyRandom(int Size);
inline int Min(int A, int B) {
    return A < B ? A : B;
}
