/*
 * Scrambles a card name into printable text and reads it back. XEncryptStr masks the bytes first
 * and packs them second; XDecryptStr unpacks first and unmasks second. Both need the key CreateKey
 * derives from the deck name, because the stored text does not carry it.
 */
#include "OldEncryption.h"

namespace {
// Our own constants: .dec record files are read correctly only with the
// values they were written with.
constexpr quint16 kKeySeed = 0x5A3C;    // mixed with the name's length
constexpr quint8 kPrintableOffset = 48; // 0..63 become '0'..'o'
constexpr quint8 kFiller = 0xA5;
} // namespace

// The length enters both key bytes, the characters only the low one: "AB" gives 0x5A3C ^ 0x0202 =
// 0x583E, then ^ 0x41 ^ 0x42 = 0x583D.
quint16 CreateKey(const QByteArray &deckName) {
    quint16 key = quint16(kKeySeed ^ (quint16(deckName.size()) * 0x0101u));
    for (char c : deckName)
        key ^= quint8(c);
    return key;
}

QByteArray EncryptStr(quint16 key, const QByteArray &text) {
    const quint8 mask = quint8(key >> 8) ^ quint8(key & 0xFF);
    QByteArray out = text;
    for (char &c : out)
        c = char(quint8(c) ^ mask);
    return out;
}

QByteArray DecryptStr(quint16 key, const QByteArray &text) {
    return EncryptStr(key, text);
}

// Bytes 1, 2, 3 split into the six-bit values 0, 16, 8, 3 and become "0@83".
T4Bytes Bytes3To4(const T3Bytes &b) {
    const quint32 bits = (quint32(b[0]) << 16) | (quint32(b[1]) << 8) | b[2];
    T4Bytes out;
    for (int i = 0; i < 4; ++i)
        out[i] = quint8(((bits >> (18 - 6 * i)) & 0x3F) + kPrintableOffset);
    return out;
}

T3Bytes Bytes4To3(const T4Bytes &c) {
    quint32 bits = 0;
    // The mask keeps six bits, so a character outside the range still yields a value.
    for (int i = 0; i < 4; ++i)
        bits = (bits << 6) | (quint8(c[i] - kPrintableOffset) & 0x3F);
    return {quint8(bits >> 16), quint8(bits >> 8), quint8(bits)};
}

QByteArray XEncryptStr(quint16 key, const QByteArray &plain) {
    // The length must fit the header's single byte.
    QByteArray text = EncryptStr(key, plain.left(255));
    const quint8 n = quint8(text.size());
    QByteArray out;
    auto append = [&out](const T4Bytes &chars) {
        for (quint8 c : chars)
            out.append(char(c));
    };
    append(Bytes3To4({n, n, n}));
    // Filler completes the last group; the reader cuts it off by the length.
    while (text.size() % 3 != 0)
        text.append(char(kFiller));
    for (qsizetype i = 0; i < text.size(); i += 3)
        append(Bytes3To4({quint8(text[i]), quint8(text[i + 1]), quint8(text[i + 2])}));
    return out.left(255);
}

QByteArray XDecryptStr(quint16 key, const QByteArray &stored) {
    if (stored.size() < 4)
        return QByteArray();
    auto group = [&stored](qsizetype at) {
        return Bytes4To3({quint8(stored[at]), quint8(stored[at + 1]), quint8(stored[at + 2]), quint8(stored[at + 3])});
    };
    const quint8 n = group(0)[0];
    QByteArray bytes;
    // An incomplete last group is skipped.
    for (qsizetype at = 4; at + 4 <= stored.size(); at += 4)
        for (quint8 b : group(at))
            bytes.append(char(b));
    return DecryptStr(key, bytes.left(n));
}
