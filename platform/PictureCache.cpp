#include "PictureCache.h"

#include "BoundedFile.h"
#include "PictureFile.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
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
// The interface of several games and sets; beyond it the oldest go.
constexpr int MaxEntries = 200, EntriesKeptWhenFull = 150;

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
    if (!entry.commit())
        return;
    const QFileInfoList all = QDir(folder).entryInfoList(QDir::Files, QDir::Time);
    for (qsizetype i = EntriesKeptWhenFull; all.size() > MaxEntries && i < all.size(); ++i)
        QFile::remove(all[i].filePath());
}

// The entry for the files' bytes as they are now and the recipe of what is
// made of them; empty when a file cannot be read.
QString entryFor(const QStringList &files, const QByteArray &recipe, const QString &cacheFolder) {
    // Another Qt may decode the same bytes otherwise.
    QCryptographicHash hash(QCryptographicHash::Sha1);
    hash.addData(QByteArrayView(EntryMagic, sizeof EntryMagic));
    hash.addData(QByteArrayView(qVersion()));
    hash.addData(recipe);
    for (const QString &file : files) {
        // A file too large for any picture is not read: no entry, and the
        // decoding refuses it.
        QByteArray bytes;
        QString unread;
        if (!ReadBoundedFile(file, MaxPictureFileBytes, QStringLiteral("picture file"), bytes, unread))
            return {};
        // The length first: the files' bytes cannot run into each other.
        hash.addData(QByteArray::number(bytes.size()) + ':');
        hash.addData(bytes);
    }
    return QDir(cacheFolder).absolutePath() + QLatin1Char('/') + QString::fromLatin1(hash.result().toHex());
}

} // namespace

QImage KeptPicture(const QStringList &files, const QByteArray &recipe, const QString &cacheFolder,
                   const std::function<QImage()> &make) {
    const QString entry = cacheFolder.isEmpty() ? QString() : entryFor(files, recipe, cacheFolder);
    if (entry.isEmpty())
        return make();
    const QImage stored = readEntry(entry);
    if (!stored.isNull())
        return stored;
    const QImage made = make();
    if (cacheable(made))
        writeEntry(QFileInfo(entry).path(), entry, made);
    return made;
}

QImage LoadPicture(const QString &file, const QString &cacheFolder) {
    return KeptPicture({file}, {}, cacheFolder, [&file] { return DecodePictureFile(file); });
}

QImage LoadScaledPicture(const QString &file, QSize size, const QString &cacheFolder) {
    const auto make = [&] {
        const QImage picture = LoadPicture(file, cacheFolder);
        return picture.isNull() || size.isEmpty()
                   ? QImage()
                   : picture.scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    };
    if (size.isEmpty())
        return make();
    return KeptPicture({file}, QStringLiteral("smooth %1x%2").arg(size.width()).arg(size.height()).toLatin1(),
                       cacheFolder, make);
}

QString PictureCacheFolder(const QString &placesCache) {
    return placesCache.isEmpty() ? QString() : placesCache + QStringLiteral("PictureCache/");
}
