#include "platform/Cipher.h"
#include "support/QtPrint.h"

#include <gtest/gtest.h>

namespace {
QByteArray hex(const char *h) {
    return QByteArray::fromHex(h);
}
} // namespace

// RFC 6229, 40-bit key 0x0102030405: key stream at offsets 0, 16 and 240.
TEST(Cipher, Rc4KeyStreamMatchesRfc6229) {
    const QByteArray stream = Rc4(hex("0102030405"), QByteArray(256, '\0'));
    EXPECT_EQ(stream.mid(0, 16).toHex(), "b2396305f03dc027ccc3524a0a1118a8");
    EXPECT_EQ(stream.mid(16, 16).toHex(), "6982944f18fc82d589c403a47a0d0919");
    EXPECT_EQ(stream.mid(240, 16).toHex(), "28cb1132c96ce286421dcaadb8b69eae");
}

TEST(Cipher, SerpentTigerAndSha1PublishedVectors) {
    // Serpent-192, NESSIE set 1 vectors 0 and 3.
    EXPECT_EQ(
        SerpentEncryptBlock(hex("800000000000000000000000000000000000000000000000"), QByteArray(16, '\0')).toHex(),
        "9e274ead9b737bb21efcfca548602689");
    EXPECT_EQ(
        SerpentEncryptBlock(hex("100000000000000000000000000000000000000000000000"), QByteArray(16, '\0')).toHex(),
        "bec1e37824cf721e5d87f6cb4ebfb9be");
    // Tiger/192 of the empty text and of "abc".
    EXPECT_EQ(TigerDigest("").toHex(), "3293ac630c13f0245f92bbb1766e16167a4e58492dde73f3");
    EXPECT_EQ(TigerDigest("abc").toHex(), "2aab1484e8c158f2bfb8c5ff41b57a525129131c957b5f93");
    // SHA-1 of the empty text, of "abc" and of the two-block FIPS 180 text.
    EXPECT_EQ(Sha1Digest("").toHex(), "da39a3ee5e6b4b0d3255bfef95601890afd80709");
    EXPECT_EQ(Sha1Digest("abc").toHex(), "a9993e364706816aba3e25717850c26c9cd0d89d");
    EXPECT_EQ(Sha1Digest("abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq").toHex(),
              "84983e441c3bd26ebaae4aa1f95129e5e54670f1");
}

TEST(Cipher, TextCipherIsRc4UnderTheSha1OfThePassPhrase) {
    const QByteArray plain = "1&Chat|Game|Red taps Forest.|";
    const QByteArray cipher = Encrypt(plain, "8317");
    EXPECT_EQ(cipher, Rc4(Sha1Digest("8317"), plain).toBase64());
    EXPECT_EQ(Encrypt(plain, "8317"), cipher) << "every call starts a fresh key stream";
    EXPECT_EQ(Decrypt(cipher, "8317"), plain);
    EXPECT_FALSE(cipher.contains(' ') || cipher.contains('|') || cipher.contains('&') || cipher.contains('\n'));
    EXPECT_EQ(Encrypt("", "k"), "");
    EXPECT_EQ(Decrypt("", "k"), "");
    // Another key or text that is not Base64: unreadable bytes, no error.
    EXPECT_NE(Decrypt(cipher, "8318"), plain);
    EXPECT_NO_THROW(Decrypt("%%% not base64 %%%", "k"));
    const QByteArray utf8 = QString("Grüße 'a|b'").toUtf8();
    EXPECT_EQ(Decrypt(Encrypt(utf8, "k"), "k"), utf8);
    // More pass phrases in turn than the program keeps schedules for.
    for (int round = 0; round < 3; ++round)
        for (const QByteArray key : {"8317", "quendrix", "a", "bb", "8317x", "marblefrostly"}) {
            const QByteArray text = plain + key + QByteArray::number(round);
            EXPECT_EQ(Encrypt(text, key), Rc4(Sha1Digest(key), text).toBase64()) << key.constData();
            EXPECT_EQ(Decrypt(Encrypt(text, key), key), text) << key.constData();
        }
}

TEST(Cipher, StreamCipherLayoutAndRoundTrip) {
    for (int n : {0, 1, 15, 16, 17, 20, 33, 64, 129, 1000, 4099}) {
        QByteArray plain;
        for (int i = 0; i < n; ++i)
            plain.append(char(i * 7 + 1));
        QByteArray a = plain, b = plain;
        ASSERT_TRUE(EncryptStream(a, "marblefrostly"));
        ASSERT_TRUE(EncryptStream(b, "marblefrostly"));
        EXPECT_EQ(a.size(), 24 + n) << n;
        EXPECT_NE(a, b) << "new salt and vector each time, n=" << n;
        ASSERT_TRUE(DecryptStream(a, "marblefrostly"));
        ASSERT_TRUE(DecryptStream(b, "marblefrostly"));
        EXPECT_EQ(a, plain) << n;
        EXPECT_EQ(b, plain) << n;
    }
}

// CBC over full blocks, the tail by XOR with the encryption of the chaining
// value, keyed with Tiger(salt + pass phrase).
TEST(Cipher, StreamCipherBlockRuleWithFixedSaltAndVector) {
    const QByteArray salt = hex("0102030405060708");
    const QByteArray iv = hex("a0a1a2a3a4a5a6a7a8a9aaabacadaeaf");
    const QByteArray plain = "seventeen bytes!!"; // 17 bytes
    const QByteArray key = TigerDigest(salt + "pass");
    QByteArray first = plain.left(16);
    for (int i = 0; i < 16; ++i)
        first[i] = char(first[i] ^ iv[i]);
    const QByteArray c1 = SerpentEncryptBlock(key, first);
    const char c2 = char(plain[16] ^ SerpentEncryptBlock(key, c1)[0]);

    QByteArray data = plain;
    ASSERT_TRUE(EncryptStream(data, "pass", salt, iv));
    EXPECT_EQ(data, salt + iv + c1 + QByteArray(1, c2));

    // Shorter than one block: XOR with the encryption of the vector.
    QByteArray shortData = "abc";
    ASSERT_TRUE(EncryptStream(shortData, "pass", salt, iv));
    const QByteArray pad = SerpentEncryptBlock(key, iv);
    QByteArray expected = "abc";
    for (int i = 0; i < 3; ++i)
        expected[i] = char(expected[i] ^ pad[i]);
    EXPECT_EQ(shortData.mid(24), expected);
}

TEST(Cipher, DecryptStreamOfATooShortStreamLeavesItUnchanged) {
    QByteArray data(23, 'x');
    EXPECT_FALSE(DecryptStream(data, "k"));
    EXPECT_EQ(data, QByteArray(23, 'x'));
}
