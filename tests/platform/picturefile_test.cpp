// Picture files from others: decoded only within the picture bounds, the
// size read from the file's head first, so that a small file claiming
// 50,000 x 50,000 pixels is refused before a pixel of it is made.
#include "platform/PictureCache.h"
#include "platform/PictureFile.h"
#include "support/CraftedFiles.h"
#include "support/ProcessCounters.h"
#include "support/TempFolder.h"

#include <QBuffer>
#include <QDir>
#include <QImageWriter>
#include <gtest/gtest.h>

namespace {

QByteArray encoded(const QImage &image, const char *format) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter(&buffer, format).write(image);
    return bytes;
}

} // namespace

TEST(PictureFile, TheBombIsARealPictureInSmall) {
    // The bomb's maker draws a true picture: at a side the bounds take, it
    // decodes to that many black pixels.
    TempFolder t;
    const QImage small = DecodePictureFile(t.write("small.png", PngBomb(300)));
    ASSERT_EQ(small.size(), QSize(300, 300));
    for (const QPoint at : {QPoint(0, 0), QPoint(151, 77), QPoint(299, 299)})
        EXPECT_EQ(qGray(small.pixel(at)), 0);
    // At 50,000 a side the file stays small: the danger is the decoding.
    EXPECT_LT(PngBomb(50000).size(), 3 * 1024 * 1024);
}

TEST(PictureFile, CraftedPicturesAreRefusedWithTheirReasonBeforeDecoding) {
    TempFolder t;
    QImage card(200, 280, QImage::Format_RGB32);
    card.fill(Qt::darkGreen);
    const QByteArray png = encoded(card, "png");
    const struct {
        const char *file;
        QByteArray content;
        const char *reason;
    } cases[] = {
        {"bomb.png", PngBomb(50000), "it is 50000 x 50000 pixels and would take 9.3 GB decoded, more than any picture"},
        {"bomb.jpg", JpegClaiming(50000, 50000), "it is 50000 x 50000 pixels"},
        {"nothing.png", PngBomb(0), "it cannot be decoded"}, // no pixel at all
        {"tall.jpg", JpegClaiming(8, 60000), "it is 8 x 60000 pixels"},
        {"cut.png", png.left(png.size() / 2), "it cannot be decoded"},
        {"noise.jpg", QByteArray(5000, '\x5a'), "it cannot be decoded"},
        {"empty.png", QByteArray(), "it cannot be decoded"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.file);
        const QString path = t.write(c.file, c.content);
        const PeakMemory peak;
        QString error;
        EXPECT_TRUE(DecodePictureFile(path, &error).isNull());
        EXPECT_TRUE(error.startsWith(c.reason)) << error.toStdString();
        EXPECT_LT(peak.GrowthKiB(), 32 * 1024);
    }
    // Larger than any picture file, or no file: refused before it is read.
    ASSERT_TRUE(WriteSparseFile(t.path() + "huge.png", qint64(100) << 20, png));
    ASSERT_TRUE(MakePipe(t.path() + "pipe.jpg"));
    for (const auto &[file, reason] : {std::pair{"huge.png", "it is 100.0 MB, larger than any picture file"},
                                       std::pair{"pipe.jpg", "it is no file but a folder, a pipe or a device"},
                                       std::pair{"gone.jpg", "Cannot open"}}) {
        SCOPED_TRACE(file);
        const qint64 before = BytesReadSoFar();
        QString error;
        EXPECT_TRUE(DecodePictureFile(t.path() + file, &error).isNull());
        EXPECT_TRUE(error.startsWith(reason)) << error.toStdString();
        EXPECT_LT(BytesReadSoFar() - before, 64 * 1024);
    }
    // A true picture within the bounds, to its largest, decodes.
    QString error;
    EXPECT_EQ(DecodePictureFile(t.write("card.png", png), &error).size(), QSize(200, 280)) << error.toStdString();
    QImage widest(MaxPictureSide, int(MaxPicturePixels / MaxPictureSide), QImage::Format_RGB32);
    widest.fill(Qt::white);
    EXPECT_EQ(DecodePictureFile(t.write("widest.png", encoded(widest, "png")), &error).size(), widest.size())
        << error.toStdString();
}

TEST(PictureFile, TheKeptPicturesReadTheSameWay) {
    // A bomb read through the picture cache is no more decoded than read
    // alone, and nothing is kept of it.
    TempFolder t;
    const QString cache = t.path() + "cache/";
    const QString bomb = t.write("bomb.png", PngBomb(50000));
    const PeakMemory peak;
    EXPECT_TRUE(LoadPicture(bomb, cache).isNull());
    EXPECT_TRUE(LoadScaledPicture(bomb, QSize(80, 111), cache).isNull());
    EXPECT_LT(peak.GrowthKiB(), 32 * 1024);
    EXPECT_TRUE(QDir(cache).entryList(QDir::Files).isEmpty());
    // A file larger than any picture is not even read to be recognised.
    ASSERT_TRUE(WriteSparseFile(t.path() + "huge.png", qint64(100) << 20));
    const qint64 before = BytesReadSoFar();
    EXPECT_TRUE(LoadPicture(t.path() + "huge.png", cache).isNull());
    EXPECT_LT(BytesReadSoFar() - before, 64 * 1024);
}
