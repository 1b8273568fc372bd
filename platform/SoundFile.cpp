/*
 * Finds the first reason not to play a sound file, or returns an empty string. After the check of
 * the file as a whole, it walks the chunk headers by seeking and judges the sound by its format
 * and stated length, leaving the sound data unread. The format has to come before the data, since
 * its byte rate turns that length into seconds.
 */
#include "SoundFile.h"

#include "BoundedFile.h"

#include <QFile>
#include <QtEndian>

namespace {

// A WAVE file's head holds a handful of chunks before its sound data.
constexpr int MaxChunksWalked = 64;

// Neither reader checks bounds: the caller makes sure that the bytes from at onwards are there.
quint32 le32(const QByteArray &bytes, int at) {
    return qFromLittleEndian<quint32>(bytes.constData() + at);
}
quint16 le16(const QByteArray &bytes, int at) {
    return qFromLittleEndian<quint16>(bytes.constData() + at);
}

QString formatProblem(const QByteArray &fmt) {
    // The last field read below, the bits per sample, takes bytes 14 and 15, so 16 bytes are the
    // least that will do.
    if (fmt.size() < 16)
        return QStringLiteral("its sound format is cut short");
    const quint16 tag = le16(fmt, 0), channels = le16(fmt, 2), bits = le16(fmt, 14);
    const quint32 rate = le32(fmt, 4), byteRate = le32(fmt, 8);
    // PCM, floating point, and the extensible form of either.
    if (tag != 1 && tag != 3 && tag != 0xFFFE)
        return QStringLiteral("its sound format (%1) is none a player knows").arg(tag);
    if (channels < 1 || channels > 8 || rate < 1 || rate > 384000 || bits < 8 || bits > 64 || byteRate == 0)
        return QStringLiteral("its sound format is damaged");
    return {};
}

} // namespace

QString SoundFileProblem(const QString &path) {
    if (const QString problem = BoundedFileProblem(path, MaxSoundFileBytes, QStringLiteral("sound file"));
        !problem.isEmpty())
        return problem;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QStringLiteral("Cannot open \"%1\": %2").arg(path, file.errorString());
    const qint64 size = file.size();
    const QByteArray head = file.read(12);
    if (head.size() < 12 || !head.startsWith("RIFF") || head.mid(8, 4) != "WAVE")
        return QStringLiteral("it is no WAVE sound file");
    QByteArray fmt;
    qint64 at = 12;
    // Each round needs room for an 8-byte chunk header. The cap keeps a file full of tiny chunks
    // from costing a read for each of them.
    for (int chunk = 0; chunk < MaxChunksWalked && at + 8 <= size; ++chunk) {
        if (!file.seek(at))
            break;
        const QByteArray header = file.read(8);
        if (header.size() < 8)
            break;
        // Held in 64 bits, so that adding the largest 32-bit length to the position cannot wrap
        // round.
        const qint64 length = le32(header, 4);
        if (header.startsWith("fmt ")) {
            // The stated length is not relied on: at most 40 bytes are read, and formatProblem
            // refuses a result that is too short.
            fmt = file.read(qMin<qint64>(length, 40));
        } else if (header.startsWith("data")) {
            if (fmt.isEmpty())
                return QStringLiteral("its sound data comes before its format");
            if (const QString problem = formatProblem(fmt); !problem.isEmpty())
                return problem;
            // A data chunk at 36 with length 1000 needs a file of at least 1044 bytes.
            if (at + 8 + length > size)
                return QStringLiteral("its sound data is cut short");
            // The divisor is not zero, as formatProblem has refused that. At 176400 bytes a
            // second, 5292000 bytes make exactly 30 seconds and still pass.
            const double seconds = double(length) / le32(fmt, 8);
            if (seconds > MaxSoundSeconds)
                return QStringLiteral("it plays %1 seconds, longer than any table sound (at most %2)")
                    .arg(qRound64(seconds))
                    .arg(MaxSoundSeconds);
            return {};
        }
        // Chunks are padded to an even length.
        at += 8 + length + (length & 1);
    }
    // Reached when the chunks run out, a read or seek fails, or the cap is hit before any data
    // chunk.
    return QStringLiteral("it holds no sound data");
}
