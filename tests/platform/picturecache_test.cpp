#include "platform/PictureCache.h"
#include "support/TempFolder.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QPainter>
#include <cstring>
#include <gtest/gtest.h>

namespace {

// A picture with soft edges and half-transparent parts, encoded as format.
QByteArray encodedPicture(const char *format, QColor colour, QImage::Format pixels = QImage::Format_ARGB32) {
    QImage image(57, 31, pixels);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setBrush(colour);
    p.drawEllipse(QRectF(3.5, 2.5, 48, 25));
    p.fillRect(0, 0, 9, 9, QColor(10, 200, 30, 128));
    p.end();
    image.setDotsPerMeterX(3780);
    image.setDotsPerMeterY(2835);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, format);
    return bytes;
}

QStringList entries(const QString &folder) {
    return QDir(folder).entryList(QDir::Files);
}

QByteArray fileBytes(const QString &path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

void setFileBytes(const QString &path, const QByteArray &bytes) {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(bytes);
}

// A picture file in a temporary folder, read once through a cache there.
struct KeptPicture {
    KeptPicture(const QString &name, QColor colour)
        : file(t.write(name, encodedPicture("PNG", colour))), decoded(file) {
        LoadPicture(file, cache);
        const QStringList kept = entries(cache);
        if (kept.size() == 1)
            entry = cache + kept[0];
    }
    TempFolder t;
    const QString cache = t.path() + "cache/";
    const QString file;
    const QImage decoded;
    QString entry; // the one entry the read made
};

// Two images the program cannot tell apart.
void expectSame(const QImage &a, const QImage &b) {
    EXPECT_EQ(a, b);
    EXPECT_EQ(a.format(), b.format());
    EXPECT_EQ(a.dotsPerMeterX(), b.dotsPerMeterX());
    EXPECT_EQ(a.dotsPerMeterY(), b.dotsPerMeterY());
}

} // namespace

TEST(PictureCache, AKeptPictureIsTheDecodedOne) {
    TempFolder t;
    const QString cache = t.path() + "cache/";
    const struct {
        const char *name, *format;
    } rows[] = {{"gloss.png", "PNG"}, {"Top.jpg", "JPEG"}, {"alpha.bmp", "BMP"}};
    for (const auto &r : rows) {
        SCOPED_TRACE(r.name);
        const QString file = t.write(r.name, encodedPicture(r.format, QColor(200, 150, 40)));
        const QImage decoded(file);
        ASSERT_FALSE(decoded.isNull());
        const int before = int(entries(cache).size());
        expectSame(LoadPicture(file, cache), decoded); // decoded and kept
        EXPECT_EQ(entries(cache).size(), before + 1);
        expectSame(LoadPicture(file, cache), decoded); // read back
        EXPECT_EQ(entries(cache).size(), before + 1);
    }
}

TEST(PictureCache, TheKeptPixelsAreReadAndFollowTheFilesBytes) {
    KeptPicture k("Logo.png", Qt::blue);
    const QString &cache = k.cache, &file = k.file, &entry = k.entry;
    const QImage &blue = k.decoded;
    ASSERT_FALSE(entry.isEmpty());
    // The entry answers a later read: a pixel changed in it shows.
    QByteArray changed = fileBytes(entry);
    changed[changed.size() - 1] = char(0x5a);
    setFileBytes(entry, changed);
    EXPECT_NE(LoadPicture(file, cache), blue);

    // Other bytes in the same file: decoded afresh, kept beside.
    k.t.write("Logo.png", encodedPicture("PNG", Qt::red));
    const QImage red(file);
    ASSERT_NE(red, blue);
    expectSame(LoadPicture(file, cache), red);
    EXPECT_EQ(entries(cache).size(), 2);
    // The same bytes in another folder share the entry.
    const QString copy = k.t.write("elsewhere/Logo.png", encodedPicture("PNG", Qt::red));
    expectSame(LoadPicture(copy, cache), red);
    EXPECT_EQ(entries(cache).size(), 2);
}

TEST(PictureCache, DamagedEntriesAreDecodedAgain) {
    KeptPicture k("BB.png", Qt::green);
    const QString &cache = k.cache, &file = k.file, &entry = k.entry;
    const QImage &decoded = k.decoded;
    ASSERT_FALSE(entry.isEmpty());
    const QByteArray kept = fileBytes(entry);

    // Cut short, a foreign head, a head claiming a huge picture or another
    // format than its rows, an empty file.
    QByteArray wrongMagic = kept, huge = kept, otherFormat = kept;
    wrongMagic[0] = 'X';
    const qint32 side = 1 << 20;
    std::memcpy(huge.data() + 8, &side, sizeof side);
    const qint32 indexed = QImage::Format_Indexed8;
    std::memcpy(otherFormat.data() + 16, &indexed, sizeof indexed);
    for (const QByteArray &damaged : {kept.left(kept.size() - 7), wrongMagic, huge, otherFormat, QByteArray()}) {
        setFileBytes(entry, damaged);
        expectSame(LoadPicture(file, cache), decoded);
        EXPECT_EQ(fileBytes(entry), kept) << "written again";
    }
}

TEST(PictureCache, WithoutAFolderOrAPictureNothingIsKept) {
    TempFolder t;
    const QString cache = t.path() + "cache/";
    const QString file = t.write("iLife.png", encodedPicture("PNG", Qt::yellow));
    expectSame(LoadPicture(file, QString()), QImage(file));
    EXPECT_FALSE(QDir(cache).exists());
    EXPECT_TRUE(LoadPicture(t.path() + "missing.png", cache).isNull());
    EXPECT_TRUE(LoadPicture(t.write("broken.png", "\x89PNG not really"), cache).isNull());
    // A picture with a colour table is read as it is, not kept.
    QImage palette(8, 8, QImage::Format_Indexed8);
    palette.setColorTable({qRgb(0, 0, 0), qRgb(255, 0, 0)});
    palette.fill(1);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    palette.save(&buffer, "PNG");
    const QString indexed = t.write("palette.png", bytes);
    ASSERT_EQ(QImage(indexed).format(), QImage::Format_Indexed8);
    expectSame(LoadPicture(indexed, cache), QImage(indexed));
    EXPECT_TRUE(entries(cache).isEmpty());
}
