#pragma once
// Files made the way an attacker makes them, for the readers' refusal tests:
// decks nested deep or asking for absurd counts, a small PNG that decodes to
// 50,000 x 50,000 pixels, a JPEG whose head claims as much, WAVE files of any
// shape, files far larger than their size on disk, pipes that never end.
// Large ones are made in the test's own temporary folder, never kept.
#include <QBuffer>
#include <QByteArray>
#include <QFile>
#include <QImage>
#include <QImageWriter>
#include <QString>
#include <QtEndian>

#include <array>

#include <sys/stat.h>

namespace crafted {

inline void appendBig32(QByteArray &out, quint32 v) {
    char b[4];
    qToBigEndian(v, b);
    out.append(b, 4);
}
inline void appendLittle32(QByteArray &out, quint32 v) {
    char b[4];
    qToLittleEndian(v, b);
    out.append(b, 4);
}
inline void appendLittle16(QByteArray &out, quint16 v) {
    char b[2];
    qToLittleEndian(v, b);
    out.append(b, 2);
}

inline quint32 crc32(const QByteArray &bytes) {
    static const auto table = [] {
        std::array<quint32, 256> t{};
        for (quint32 n = 0; n < 256; ++n) {
            quint32 c = n;
            for (int k = 0; k < 8; ++k)
                c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
            t[n] = c;
        }
        return t;
    }();
    quint32 c = 0xFFFFFFFFu;
    for (char ch : bytes)
        c = table[(c ^ quint8(ch)) & 0xFF] ^ (c >> 8);
    return c ^ 0xFFFFFFFFu;
}

inline void pngChunk(QByteArray &png, const char *type, const QByteArray &data) {
    appendBig32(png, quint32(data.size()));
    const QByteArray typed = QByteArray(type, 4) + data;
    png += typed;
    appendBig32(png, crc32(typed));
}

// Writes deflate's fixed-code bits, least significant first.
class BitWriter {
public:
    void bits(quint32 value, int count) {
        for (int i = 0; i < count; ++i)
            bit((value >> i) & 1);
    }
    // A Huffman code goes most significant bit first.
    void code(quint32 value, int count) {
        for (int i = count - 1; i >= 0; --i)
            bit((value >> i) & 1);
    }
    QByteArray take() {
        if (used_)
            out_.append(char(current_));
        return out_;
    }

private:
    void bit(quint32 b) {
        current_ |= quint8(b << used_);
        if (++used_ == 8) {
            out_.append(char(current_));
            current_ = 0;
            used_ = 0;
        }
    }
    QByteArray out_;
    quint8 current_ = 0;
    int used_ = 0;
};

// A zlib stream of `count` zero bytes: one literal, then copies of 258 bytes
// from one back, 13 bits each; what is left as literals.
inline QByteArray zlibZeros(qint64 count) {
    BitWriter w;
    w.bits(1, 1); // the last block
    w.bits(1, 2); // fixed codes
    auto literalZero = [&w] { w.code(0x30, 8); };
    literalZero();
    qint64 left = count - 1;
    for (; left >= 258; left -= 258) {
        w.code(0xC5, 8); // length 258
        w.code(0, 5);    // distance 1
    }
    for (; left > 0; --left)
        literalZero();
    w.code(0, 7); // end of block
    QByteArray out("\x78\x01", 2);
    out += w.take();
    appendBig32(out, quint32(((count % 65521) << 16) | 1)); // Adler-32 of zeros
    return out;
}

} // namespace crafted

// A black one-bit PNG of side x side pixels whose data is made of repeated
// copies: a few MB on disk for 50,000 x 50,000 pixels (2.5 billion, 10 GB as a
// picture the table draws).
inline QByteArray PngBomb(quint32 side) {
    QByteArray png("\x89PNG\r\n\x1a\n", 8);
    QByteArray header;
    crafted::appendBig32(header, side);
    crafted::appendBig32(header, side);
    header.append("\x01\x00\x00\x00\x00", 5); // 1 bit, grey, deflate, no filter, no interlace
    crafted::pngChunk(png, "IHDR", header);
    const qint64 row = 1 + (qint64(side) + 7) / 8; // filter byte and the pixels
    crafted::pngChunk(png, "IDAT", crafted::zlibZeros(row * side));
    crafted::pngChunk(png, "IEND", {});
    return png;
}

// A small real JPEG whose head then claims width x height pixels.
inline QByteArray JpegClaiming(quint16 width, quint16 height) {
    QImage small(8, 8, QImage::Format_RGB32);
    small.fill(Qt::gray);
    QByteArray jpeg;
    QBuffer buffer(&jpeg);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter(&buffer, "jpg").write(small);
    const qsizetype sof = jpeg.indexOf(QByteArray("\xFF\xC0", 2));
    if (sof >= 0) {
        qToBigEndian(height, jpeg.data() + sof + 5);
        qToBigEndian(width, jpeg.data() + sof + 7);
    }
    return jpeg;
}

// A WAVE file: "fmt " of the given form, then a "data" chunk that says it
// holds claimed bytes and holds dataBytes of silence.
inline QByteArray WaveFile(quint32 rate, quint16 channels, quint16 bits, quint32 dataBytes, qint64 claimed = -1,
                           quint16 formatTag = 1) {
    const quint32 said = claimed < 0 ? dataBytes : quint32(claimed);
    QByteArray wave("RIFF");
    crafted::appendLittle32(wave, 36 + said);
    wave += "WAVEfmt ";
    crafted::appendLittle32(wave, 16);
    crafted::appendLittle16(wave, formatTag);
    crafted::appendLittle16(wave, channels);
    crafted::appendLittle32(wave, rate);
    crafted::appendLittle32(wave, rate * channels * (bits / 8));
    crafted::appendLittle16(wave, quint16(channels * (bits / 8)));
    crafted::appendLittle16(wave, bits);
    wave += "data";
    crafted::appendLittle32(wave, said);
    wave += QByteArray(qsizetype(dataBytes), '\0');
    return wave;
}

// A hundredth of a second of silence: what a table sound is, in small.
inline QByteArray TinyWave() {
    return WaveFile(8000, 1, 16, 160);
}

// A file of `size` bytes that takes next to no disk: a hole to its end.
inline bool WriteSparseFile(const QString &path, qint64 size, const QByteArray &start = {}) {
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(start) == start.size() &&
           file.resize(size);
}

// A named pipe: a "file" with no size that blocks or never ends.
inline bool MakePipe(const QString &path) {
    return ::mkfifo(QFile::encodeName(path).constData(), 0600) == 0;
}

// A .cod deck whose comments nest `depth` elements deep.
inline QByteArray DeepCockatriceDeck(int depth) {
    QByteArray deck = "<?xml version=\"1.0\"?>\n<cockatrice_deck version=\"1\">\n<deckname>Deep</deckname>\n<comments>";
    deck.reserve(deck.size() + 7 * qsizetype(depth) + 200);
    for (int i = 0; i < depth; ++i)
        deck += "<c>";
    for (int i = 0; i < depth; ++i)
        deck += "</c>";
    deck += "</comments>\n<zone name=\"main\">\n<card number=\"1\" name=\"Forest\"/>\n</zone>\n</cockatrice_deck>\n";
    return deck;
}

// The line `count` times.
inline QByteArray RepeatedLines(const QByteArray &line, qsizetype count) {
    QByteArray out;
    out.reserve((line.size() + 1) * count);
    for (qsizetype i = 0; i < count; ++i)
        out.append(line).append('\n');
    return out;
}
