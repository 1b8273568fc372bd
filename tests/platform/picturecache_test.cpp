/*
 * Checks the picture cache on disk: an image must be the same whether it was decoded, resampled or
 * drawn just now or read back from a kept entry. The tests encode small pictures into a temporary
 * folder, load them with a cache folder beside them, and count or alter the entry files to tell a
 * kept answer from a fresh one. An entry depends on the bytes of its source files, together with
 * the size or recipe asked for, and not on the folder they lie in. An empty cache path turns
 * keeping off.
 */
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
    // Two different odd sides, so that a mix-up of width and height would show.
    QImage image(57, 31, pixels);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setBrush(colour);
    p.drawEllipse(QRectF(3.5, 2.5, 48, 25));
    p.fillRect(0, 0, 9, 9, QColor(10, 200, 30, 128));
    // The painter has to let go of the image before it is changed further and saved.
    p.end();
    // The two axes get different resolutions, so expectSame notices if they are lost or swapped.
    image.setDotsPerMeterX(3780);
    image.setDotsPerMeterY(2835);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, format);
    return bytes;
}

// A folder that does not exist gives an empty list, so counting works before the cache has made
// its folder.
QStringList entries(const QString &folder) {
    return QDir(folder).entryList(QDir::Files);
}

// A file that cannot be opened gives the same empty result as an empty file.
QByteArray fileBytes(const QString &path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Returns nothing because ASSERT_TRUE leaves the function with a plain return. A failure ends this
// helper only, not the test that called it.
void setFileBytes(const QString &path, const QByteArray &bytes) {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(bytes);
}

// A picture file in a temporary folder, read once through a cache there.
struct CachedFile {
    // Members are initialised in the order they are declared, so t must stay first and file must
    // come before decoded. The decoded picture is read by Qt alone and serves as the measure for
    // what the cache returns.
    CachedFile(const QString &name, QColor colour) : file(t.write(name, encodedPicture("PNG", colour))), decoded(file) {
        LoadPicture(file, cache);
        // With any other number of files entry stays empty, which the tests check before they use
        // it.
        const QStringList kept = entries(cache);
        if (kept.size() == 1)
            entry = cache + kept[0];
    }
    // Owns the folder that the paths below point into.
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
        // The measure is the file as Qt decodes it, not the picture as drawn, since JPEG does not
        // give back the exact pixels.
        const QImage decoded(file);
        ASSERT_FALSE(decoded.isNull());
        // The rows share one cache folder, so each counts from what the earlier ones left there.
        const int before = int(entries(cache).size());
        expectSame(LoadPicture(file, cache), decoded); // decoded and kept
        EXPECT_EQ(entries(cache).size(), before + 1);
        expectSame(LoadPicture(file, cache), decoded); // read back
        EXPECT_EQ(entries(cache).size(), before + 1);
    }
}

TEST(PictureCache, TheKeptPixelsAreReadAndFollowTheFilesBytes) {
    CachedFile k("Logo.png", Qt::blue);
    const QString &cache = k.cache, &file = k.file, &entry = k.entry;
    const QImage &blue = k.decoded;
    ASSERT_FALSE(entry.isEmpty());
    // The entry answers a later read: a pixel changed in it shows.
    QByteArray changed = fileBytes(entry);
    // The last byte belongs to the pixels, not to the head. The entry is still accepted, so the
    // altered pixel in the result proves that it came from the cache.
    changed[changed.size() - 1] = char(0x5a);
    setFileBytes(entry, changed);
    EXPECT_NE(LoadPicture(file, cache), blue);

    // Other bytes in the same file: decoded afresh, kept beside.
    k.t.write("Logo.png", encodedPicture("PNG", Qt::red));
    const QImage red(file);
    // If the two pictures were equal, the checks below would prove nothing.
    ASSERT_NE(red, blue);
    expectSame(LoadPicture(file, cache), red);
    // The entry of the blue picture stays; new bytes in the source file add an entry and replace
    // none.
    EXPECT_EQ(entries(cache).size(), 2);
    // The same bytes in another folder share the entry.
    const QString copy = k.t.write("elsewhere/Logo.png", encodedPicture("PNG", Qt::red));
    expectSame(LoadPicture(copy, cache), red);
    EXPECT_EQ(entries(cache).size(), 2);
}

TEST(PictureCache, DamagedEntriesAreDecodedAgain) {
    CachedFile k("BB.png", Qt::green);
    const QString &cache = k.cache, &file = k.file, &entry = k.entry;
    const QImage &decoded = k.decoded;
    ASSERT_FALSE(entry.isEmpty());
    const QByteArray kept = fileBytes(entry);

    // Cut short, a foreign head, a head claiming a huge picture or another
    // format than its rows, an empty file.
    QByteArray wrongMagic = kept, huge = kept, otherFormat = kept;
    wrongMagic[0] = 'X';
    const qint32 side = 1 << 20;
    // The head keeps one side of the picture at byte 8 and the pixel format at byte 16. A side of
    // 1 << 20 is 1048576 pixels, far more than the kept rows can fill.
    std::memcpy(huge.data() + 8, &side, sizeof side);
    // This format takes one byte for a pixel where ARGB32 takes four, so a row of 57 pixels would
    // no longer match the 228 bytes kept for it.
    const qint32 indexed = QImage::Format_Indexed8;
    std::memcpy(otherFormat.data() + 16, &indexed, sizeof indexed);
    // Each round starts from a newly damaged entry, so the repair made in one does not help the
    // next.
    for (const QByteArray &damaged : {kept.left(kept.size() - 7), wrongMagic, huge, otherFormat, QByteArray()}) {
        setFileBytes(entry, damaged);
        expectSame(LoadPicture(file, cache), decoded);
        // Comparing bytes works because the same picture is written as the same entry each time.
        EXPECT_EQ(fileBytes(entry), kept) << "written again";
    }
}

TEST(PictureCache, WithoutAFolderOrAPictureNothingIsKept) {
    TempFolder t;
    const QString cache = t.path() + "cache/";
    const QString file = t.write("iLife.png", encodedPicture("PNG", Qt::yellow));
    expectSame(LoadPicture(file, QString()), QImage(file));
    // Without a cache path not even the folder is made.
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
    // Qt must read the file back with its colour table, or the next check would only repeat the
    // ordinary case.
    ASSERT_EQ(QImage(indexed).format(), QImage::Format_Indexed8);
    expectSame(LoadPicture(indexed, cache), QImage(indexed));
    // Covers all the loads above at once: the missing, the broken and the indexed picture left no
    // entry.
    EXPECT_TRUE(entries(cache).isEmpty());
}

TEST(PictureCache, AKeptResampledPictureIsTheResampledOne) {
    CachedFile k("gloss.png", QColor(30, 90, 200));
    // One size is narrower but taller than the 57 x 31 original, one larger both ways, and one
    // equal to it.
    for (const QSize size : {QSize(20, 40), QSize(140, 61), QSize(57, 31)}) {
        SCOPED_TRACE(size.width());
        const QImage scaled = k.decoded.scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        expectSame(LoadScaledPicture(k.file, size, k.cache), scaled); // made and kept
        expectSame(LoadScaledPicture(k.file, size, k.cache), scaled); // read back
        expectSame(LoadScaledPicture(k.file, size, QString()), scaled);
    }
    // One entry for the picture and three for the sizes. The size equal to the original gets its
    // own entry too.
    EXPECT_EQ(entries(k.cache).size(), 4) << "the picture and each size";
    // A size without area gives a null image and, as the count below shows, no entry.
    EXPECT_TRUE(LoadScaledPicture(k.file, QSize(0, 5), k.cache).isNull());
    EXPECT_TRUE(LoadScaledPicture(k.t.path() + "missing.png", QSize(5, 5), k.cache).isNull());
    EXPECT_EQ(entries(k.cache).size(), 4);
}

TEST(PictureCache, OnlyTheNewestFewHundredEntriesStay) {
    CachedFile k("Bar.png", Qt::gray);
    // 205 sizes and the picture itself come to 206 entries, more than the 200 that may stay.
    for (int w = 1; w <= 205; ++w)
        LoadScaledPicture(k.file, QSize(w, 3), k.cache);
    const QStringList kept = entries(k.cache);
    EXPECT_LE(kept.size(), 200);
    // Trimming may go somewhat below the limit, but must not empty the folder.
    EXPECT_GE(kept.size(), 150);
    // The newest is among them: read back without being written again.
    const QImage newest = LoadScaledPicture(k.file, QSize(205, 3), k.cache);
    EXPECT_EQ(newest.size(), QSize(205, 3));
    // The list of names is unchanged, so the picture of width 205 was found; making it again would
    // have added an entry.
    EXPECT_EQ(entries(k.cache), kept);
}

// A picture drawn from several files is kept for those files' bytes and its
// recipe together.
TEST(PictureCache, APictureMadeOfSeveralFilesFollowsEachAndTheRecipe) {
    TempFolder t;
    const QString cache = t.path() + "cache/";
    const QString a = t.write("a.png", encodedPicture("PNG", Qt::red));
    const QString b = t.write("b.png", encodedPicture("PNG", Qt::blue));
    // Counts the runs of the drawing function, which are needed only when no entry fits.
    int made = 0;
    const auto drawn = [&](const QByteArray &recipe) {
        return KeptPicture({a, b}, recipe, cache, [&] {
            ++made;
            QImage out(QImage(a).size(), QImage::Format_ARGB32_Premultiplied);
            out.fill(Qt::black);
            QPainter p(&out);
            p.drawImage(0, 0, QImage(a));
            // The recipe is the opacity in percent: "50" draws b at 0.5. It has to carry what
            // shapes the result besides the files, or two different pictures would share an entry.
            p.setOpacity(recipe.toInt() / 100.0);
            p.drawImage(0, 0, QImage(b));
            return out;
        });
    };
    const QImage half = drawn("50"), again = drawn("50");
    EXPECT_EQ(made, 1);
    expectSame(again, half);
    const QImage quarter = drawn("25");
    EXPECT_EQ(made, 2) << "another recipe";
    EXPECT_NE(quarter, half);
    t.write("b.png", encodedPicture("PNG", Qt::green));
    // The recipe is the same as for the first picture, so only the new bytes of b.png can have
    // caused the redraw.
    EXPECT_NE(drawn("50"), half) << "another file's bytes";
    EXPECT_EQ(made, 3);
    // A file missing: made every time, nothing kept for it.
    QFile::remove(a);
    const int kept = int(entries(cache).size());
    drawn("50");
    drawn("50");
    // Both calls had to draw, which takes the count from 3 to 5.
    EXPECT_EQ(made, 5);
    EXPECT_EQ(entries(cache).size(), kept);
}
