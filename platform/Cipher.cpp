#include "Cipher.h"

#include <QCryptographicHash>
#include <QRandomGenerator>
#include <array>
#include <botan/block_cipher.h>
#include <botan/hash.h>
#include <botan/mac.h>
#include <botan/mem_ops.h>
#include <stdexcept>
#include <utility>

namespace {

const uint8_t *bytes(const QByteArray &a) {
    return reinterpret_cast<const uint8_t *>(a.constData());
}
uint8_t *bytes(QByteArray &a) {
    return reinterpret_cast<uint8_t *>(a.data());
}

QByteArray digest(const char *name, const QByteArray &data) {
    auto hash = Botan::HashFunction::create_or_throw(name);
    hash->update(bytes(data), size_t(data.size()));
    const auto out = hash->final();
    return QByteArray(reinterpret_cast<const char *>(out.data()), qsizetype(out.size()));
}

std::unique_ptr<Botan::BlockCipher> streamKeyedSerpent(const QByteArray &salt, const QByteArray &key) {
    auto serpent = Botan::BlockCipher::create_or_throw("Serpent");
    const QByteArray material = TigerDigest(salt + key);
    serpent->set_key(bytes(material), size_t(material.size()));
    return serpent;
}

QByteArray randomBytes(int n) {
    QByteArray out(n, '\0');
    for (int i = 0; i < n; ++i)
        out[i] = char(QRandomGenerator::system()->bounded(256));
    return out;
}

using Rc4State = std::array<quint8, 256>;

// RC4's key schedule: the state before the first key stream byte.
void rc4Schedule(const QByteArray &key, Rc4State &s) {
    if (key.isEmpty() || key.size() > 256)
        throw std::invalid_argument("RC4 takes keys of 1 to 256 bytes");
    for (int i = 0; i < 256; ++i)
        s[size_t(i)] = quint8(i);
    const auto *k = bytes(key);
    const int n = int(key.size());
    for (int i = 0, j = 0; i < 256; ++i) {
        j = (j + s[size_t(i)] + k[i % n]) & 0xFF;
        std::swap(s[size_t(i)], s[size_t(j)]);
    }
}

// Enciphers data in place from a scheduled state, which it uses up.
void rc4Run(Rc4State &s, uint8_t *text, qsizetype size) {
    for (qsizetype at = 0, i = 0, j = 0; at < size; ++at) {
        i = (i + 1) & 0xFF;
        j = (j + s[size_t(i)]) & 0xFF;
        std::swap(s[size_t(i)], s[size_t(j)]);
        text[at] ^= s[size_t((s[size_t(i)] + s[size_t(j)]) & 0xFF)];
    }
}

// The text cipher's scheduled key: every command, log line and saved-game
// line is enciphered under one of a few pass phrases, so the schedules of the
// last few are kept (they tell no more than the digests they are made from).
const Rc4State &textKeySchedule(const QByteArray &key) {
    struct Known {
        QByteArray key;
        bool made = false;
        Rc4State schedule;
    };
    thread_local Known known[4];
    thread_local int next = 0;
    for (const Known &k : known)
        if (k.made && k.key == key)
            return k.schedule;
    Known &slot = known[next];
    next = (next + 1) % 4;
    slot.made = false;
    rc4Schedule(Sha1Digest(key), slot.schedule);
    slot.key = key;
    slot.made = true;
    return slot.schedule;
}

QByteArray textCipher(const QByteArray &key, QByteArray data) {
    if (data.isEmpty())
        return {};
    Rc4State s = textKeySchedule(key);
    rc4Run(s, bytes(data), data.size());
    s.fill(0);
    return data;
}

void xorInto(char *target, const char *with, int n) {
    for (int i = 0; i < n; ++i)
        target[i] = char(target[i] ^ with[i]);
}

} // namespace

QByteArray Rc4(const QByteArray &key, const QByteArray &data) {
    if (data.isEmpty())
        return {};
    // Written out here: every command and log line is a short text under a
    // fresh key, and the library's cipher object makes several kilobytes of
    // key stream ahead on every keying. Key lengths as the library takes them.
    Rc4State s;
    rc4Schedule(key, s);
    QByteArray out = data;
    rc4Run(s, bytes(out), out.size());
    s.fill(0); // no key schedule left behind
    return out;
}

QByteArray Sha1Digest(const QByteArray &data) {
    // Qt's digest: the text cipher keys every command and log line with it,
    // and the first use of the library's hash objects sets up its locked
    // memory pool (half a megabyte mapped and locked, a few milliseconds at
    // every start of the program).
    return QCryptographicHash::hash(data, QCryptographicHash::Sha1);
}

QByteArray TigerDigest(const QByteArray &data) {
    return digest("Tiger(24,3)", data);
}

QByteArray SerpentEncryptBlock(const QByteArray &key, const QByteArray &block) {
    auto serpent = Botan::BlockCipher::create_or_throw("Serpent");
    serpent->set_key(bytes(key), size_t(key.size()));
    QByteArray out = block.left(16);
    out.resize(16, '\0');
    serpent->encrypt(bytes(out));
    serpent->clear();
    return out;
}

bool IsCipherText(QByteArrayView text) {
    if (text.isEmpty())
        return false;
    for (const char c : text)
        if (!((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '+' || c == '/' ||
              c == '='))
            return false;
    return true;
}

QByteArray Encrypt(const QByteArray &Data, const QByteArray &Key) {
    return textCipher(Key, Data).toBase64();
}

QByteArray Decrypt(const QByteArray &Data, const QByteArray &Key) {
    return textCipher(Key, QByteArray::fromBase64(Data));
}

bool EncryptStream(QByteArray &Data, const QByteArray &Key, const QByteArray &salt, const QByteArray &iv) {
    if (salt.size() != StreamSaltSize || iv.size() != StreamIVSize)
        return false;
    try {
        auto serpent = streamKeyedSerpent(salt, Key);
        QByteArray out = salt + iv + Data;
        char *text = out.data() + StreamSaltSize + StreamIVSize;
        const int n = int(Data.size());
        QByteArray chain = iv;
        int at = 0;
        for (; at + 16 <= n; at += 16) {
            xorInto(text + at, chain.constData(), 16);
            serpent->encrypt(reinterpret_cast<uint8_t *>(text + at));
            chain = QByteArray(text + at, 16);
        }
        if (at < n) {
            serpent->encrypt(bytes(chain));
            xorInto(text + at, chain.constData(), n - at);
        }
        serpent->clear();
        Data = out;
        return true;
    } catch (const std::exception &) {
        return false;
    }
}

bool EncryptStream(QByteArray &Data, const QByteArray &Key) {
    return EncryptStream(Data, Key, randomBytes(StreamSaltSize), randomBytes(StreamIVSize));
}

bool DecryptStream(QByteArray &Data, const QByteArray &Key) {
    if (Data.size() < StreamSaltSize + StreamIVSize)
        return false;
    try {
        const QByteArray salt = Data.left(StreamSaltSize);
        auto serpent = streamKeyedSerpent(salt, Key);
        QByteArray chain = Data.mid(StreamSaltSize, StreamIVSize);
        QByteArray plain = Data.mid(StreamSaltSize + StreamIVSize);
        const int n = int(plain.size());
        const int whole = n / 16;
        // All whole blocks in one call (the library works on several at
        // once), then each is chained with the cipher block before it.
        const char *cipherText = Data.constData() + StreamSaltSize + StreamIVSize;
        serpent->decrypt_n(bytes(plain), bytes(plain), size_t(whole));
        int at = 0;
        for (; at + 16 <= n; at += 16)
            xorInto(plain.data() + at, at == 0 ? chain.constData() : cipherText + at - 16, 16);
        if (at > 0)
            chain = QByteArray(cipherText + at - 16, 16);
        if (at < n) {
            serpent->encrypt(bytes(chain));
            xorInto(plain.data() + at, chain.constData(), n - at);
        }
        serpent->clear();
        Data = plain;
        return true;
    } catch (const std::exception &) {
        return false;
    }
}

QByteArray HmacSha256(const QByteArray &key, const QByteArray &data) {
    auto mac = Botan::MessageAuthenticationCode::create_or_throw("HMAC(SHA-256)");
    mac->set_key(bytes(key), size_t(key.size()));
    mac->update(bytes(data), size_t(data.size()));
    const auto out = mac->final();
    return QByteArray(reinterpret_cast<const char *>(out.data()), qsizetype(out.size()));
}

bool ConstantTimeEqual(const QByteArray &a, const QByteArray &b) {
    return a.size() == b.size() && Botan::constant_time_compare(bytes(a), bytes(b), size_t(a.size()));
}
