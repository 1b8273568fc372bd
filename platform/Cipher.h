#pragma once
// The two pass-phrase ciphers of the program, on Botan's primitives.
// Text cipher: RC4 keyed with the SHA-1 digest of the pass phrase, a fresh key
// stream per call, Base64 out. Stream cipher: Serpent-CBC keyed with the Tiger
// digest of a random salt and the pass phrase; salt and IV lead the output.
#include <QByteArray>
#include <QByteArrayView>

// RC4 over data with the raw key bytes (key stream from its start).
QByteArray Rc4(const QByteArray &key, const QByteArray &data);
QByteArray Sha1Digest(const QByteArray &data);
// Tiger, 192-bit digest, 3 passes.
QByteArray TigerDigest(const QByteArray &data);
// One 16-byte block through Serpent with a 16, 24 or 32-byte key.
QByteArray SerpentEncryptBlock(const QByteArray &key, const QByteArray &block);

QByteArray Encrypt(const QByteArray &Data, const QByteArray &Key);
// Text that is not Base64 or was enciphered under another key gives
// unreadable bytes, never an error.
QByteArray Decrypt(const QByteArray &Data, const QByteArray &Key);
// Text of the form Encrypt writes (Base64 letters only), so that no marker
// of a frame or an envelope can hide in it. Empty text is none.
bool IsCipherText(QByteArrayView text);

inline constexpr int StreamSaltSize = 8;
inline constexpr int StreamIVSize = 16;

// Replace Data by its enciphered (or plain) form. False, and Data unchanged,
// when the work cannot be done (a stream too short to hold salt and IV).
bool EncryptStream(QByteArray &Data, const QByteArray &Key);
bool DecryptStream(QByteArray &Data, const QByteArray &Key);
// With a chosen salt and IV, for known answers.
bool EncryptStream(QByteArray &Data, const QByteArray &Key, const QByteArray &salt, const QByteArray &iv);

// HMAC with SHA-256 over data, keyed with key: 32 raw bytes.
QByteArray HmacSha256(const QByteArray &key, const QByteArray &data);
// Equal bytes, compared in time that depends only on the length.
bool ConstantTimeEqual(const QByteArray &a, const QByteArray &b);
