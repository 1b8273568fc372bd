#pragma once
// The card-name scrambler of old .dec record files: a 16-bit key from the
// deck name, an XOR with both key bytes, and a packing of every three bytes
// into four printable characters behind a header that holds the length.
#include <QByteArray>
#include <array>

using T3Bytes = std::array<quint8, 3>;
using T4Bytes = std::array<quint8, 4>;

quint16 CreateKey(const QByteArray &deckName);
QByteArray EncryptStr(quint16 key, const QByteArray &text);
QByteArray DecryptStr(quint16 key, const QByteArray &text);
T4Bytes Bytes3To4(const T3Bytes &bytes);
T3Bytes Bytes4To3(const T4Bytes &chars);
// Stored form: 4 + 4 * ceil(n / 3) characters, cut to 255.
QByteArray XEncryptStr(quint16 key, const QByteArray &plain);
QByteArray XDecryptStr(quint16 key, const QByteArray &stored);
