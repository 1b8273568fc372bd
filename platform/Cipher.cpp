#include "Cipher.h"

#include <QRandomGenerator>
#include <botan/block_cipher.h>
#include <botan/hash.h>
#include <botan/stream_cipher.h>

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

void xorInto(char *target, const char *with, int n) {
    for (int i = 0; i < n; ++i)
        target[i] = char(target[i] ^ with[i]);
}

} // namespace

QByteArray Rc4(const QByteArray &key, const QByteArray &data) {
    if (data.isEmpty())
        return {};
    auto rc4 = Botan::StreamCipher::create_or_throw("RC4");
    rc4->set_key(bytes(key), size_t(key.size()));
    QByteArray out = data;
    rc4->cipher1(bytes(out), size_t(out.size()));
    rc4->clear(); // wipes the key schedule
    return out;
}

QByteArray Sha1Digest(const QByteArray &data) {
    return digest("SHA-1", data);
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

QByteArray Encrypt(const QByteArray &Data, const QByteArray &Key) {
    return Rc4(Sha1Digest(Key), Data).toBase64();
}

QByteArray Decrypt(const QByteArray &Data, const QByteArray &Key) {
    return Rc4(Sha1Digest(Key), QByteArray::fromBase64(Data));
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
        int at = 0;
        for (; at + 16 <= n; at += 16) {
            const QByteArray cipherBlock(plain.constData() + at, 16);
            serpent->decrypt(reinterpret_cast<uint8_t *>(plain.data() + at));
            xorInto(plain.data() + at, chain.constData(), 16);
            chain = cipherBlock;
        }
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
