#include "PictureCache.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QSaveFile>

#include <cstring>

namespace {

// The entry's head, in this machine's byte order (the cache is this
// machine's own), followed by the pixel rows.
struct TEntryHead {
    char Magic[8];
    qint32 Width, Height, Format, BytesPerLine, DotsPerMeterX, DotsPerMeterY;
    qint64 PixelBytes;
};
constexpr char EntryMagic[8] = {'T', 'P', 'I', 'C', 'T', 'U', 'R', '1'};
// Far beyond any interface picture; a head that claims more is not trusted.
constexpr qint32 MaxSide = 16384;
constexpr qint64 MaxPixelBytes = qint64(256) << 20;

bool cacheable(const QImage &image) {
    return !image.isNull() && image.colorCount() == 0 && image.sizeInBytes() <= MaxPixelBytes;
}

QImage readEntry(const QString &path) {
    QFile entry(path);
    if (!entry.open(QIODevice::ReadOnly))
        return {};
    TEntryHead head;
    if (entry.read(reinterpret_cast<char *>(&head), sizeof head) != qint64(sizeof head) ||
        std::memcmp(head.Magic, EntryMagic, sizeof EntryMagic) != 0)
        return {};
    if (head.Width < 1 || head.Width > MaxSide || head.Height < 1 || head.Height > MaxSide ||
        head.Format <= QImage::Format_Invalid || head.Format >= QImage::NImageFormats ||
        head.Format == QImage::Format_Mono || head.Format == QImage::Format_MonoLSB ||
        head.Format == QImage::Format_Indexed8 || head.PixelBytes < 1 || head.PixelBytes > MaxPixelBytes ||
        entry.size() != qint64(sizeof head) + head.PixelBytes)
        return {};
    QImage image(head.Width, head.Height, QImage::Format(head.Format));
    if (image.isNull() || image.bytesPerLine() != head.BytesPerLine || image.sizeInBytes() != head.PixelBytes)
        return {};
    if (entry.read(reinterpret_cast<char *>(image.bits()), head.PixelBytes) != head.PixelBytes)
        return {};
    image.setDotsPerMeterX(head.DotsPerMeterX);
    image.setDotsPerMeterY(head.DotsPerMeterY);
    return image;
}

void writeEntry(const QString &folder, const QString &path, const QImage &image) {
    if (!QDir().mkpath(folder))
        return;
    TEntryHead head;
    std::memcpy(head.Magic, EntryMagic, sizeof EntryMagic);
    head.Width = image.width();
    head.Height = image.height();
    head.Format = image.format();
    head.BytesPerLine = int(image.bytesPerLine());
    head.DotsPerMeterX = image.dotsPerMeterX();
    head.DotsPerMeterY = image.dotsPerMeterY();
    head.PixelBytes = image.sizeInBytes();
    QSaveFile entry(path);
    if (!entry.open(QIODevice::WriteOnly))
        return;
    entry.write(reinterpret_cast<const char *>(&head), sizeof head);
    entry.write(reinterpret_cast<const char *>(image.constBits()), head.PixelBytes);
    entry.commit();
}

} // namespace

QImage LoadPicture(const QString &file, const QString &cacheFolder) {
    if (cacheFolder.isEmpty())
        return QImage(file);
    QFile source(file);
    if (!source.open(QIODevice::ReadOnly))
        return QImage(file);
    // Another Qt may decode the same bytes otherwise.
    QCryptographicHash hash(QCryptographicHash::Sha1);
    hash.addData(QByteArrayView(EntryMagic, sizeof EntryMagic));
    hash.addData(QByteArrayView(qVersion()));
    hash.addData(source.readAll());
    const QByteArray digest = hash.result().toHex();
    const QString folder = QDir(cacheFolder).absolutePath() + QLatin1Char('/');
    const QString entry = folder + QString::fromLatin1(digest);
    const QImage stored = readEntry(entry);
    if (!stored.isNull())
        return stored;
    const QImage decoded(file);
    if (cacheable(decoded))
        writeEntry(folder, entry, decoded);
    return decoded;
}

QString PictureCacheFolder(const QString &placesCache) {
    return placesCache.isEmpty() ? QString() : placesCache + QStringLiteral("PictureCache/");
}
