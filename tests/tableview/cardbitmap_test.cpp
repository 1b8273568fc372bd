#include "tableview/CardBitmap.h"

#include <QList>
#include <gtest/gtest.h>

TEST(CardBitmap, IntensityBecomesAlpha) {
    QImage card(80, 111, QImage::Format_ARGB32);
    card.fill(qRgba(10, 20, 30, 255));
    QImage mask(80, 111, QImage::Format_RGB32);
    mask.fill(Qt::white);
    mask.setPixel(0, 0, qRgb(0, 0, 0));
    mask.setPixel(1, 0, qRgb(100, 100, 100));
    mask.setPixel(2, 0, qRgb(255, 0, 0));
    IntensityToAlpha(card, mask);
    EXPECT_EQ(qAlpha(card.pixel(0, 0)), 0);
    EXPECT_EQ(qAlpha(card.pixel(1, 0)), (61 * 100 + 174 * 100 + 21 * 100) >> 8);
    EXPECT_EQ(qAlpha(card.pixel(2, 0)), (61 * 255) >> 8);
    EXPECT_EQ(card.pixel(40, 50), qRgba(10, 20, 30, 255));

    // The built-in mask rounds the corners and keeps the middle opaque.
    const QImage shape = MakeCardMask();
    EXPECT_EQ(Intensity(shape.pixel(0, 0)), 0);
    EXPECT_EQ(Intensity(shape.pixel(40, 55)), 255);
}

TEST(CardBitmap, TintAndFaceCopyStayInsideTheFace) {
    QImage card(80, 111, QImage::Format_ARGB32);
    card.fill(qRgba(255, 255, 255, 255));
    SelectionTint(card);
    EXPECT_EQ(card.pixel(13, 19), qRgba(155, 205, 255, 255));
    EXPECT_EQ(card.pixel(65, 91), qRgba(155, 205, 255, 255));
    EXPECT_EQ(card.pixel(12, 19), qRgba(255, 255, 255, 255));
    EXPECT_EQ(card.pixel(66, 91), qRgba(255, 255, 255, 255));

    QImage back(80, 111, QImage::Format_ARGB32);
    back.fill(qRgba(1, 2, 3, 200));
    CopyFace(card, back);
    EXPECT_EQ(card.pixel(30, 30), qRgba(1, 2, 3, 200));
    EXPECT_EQ(card.pixel(5, 5), qRgba(255, 255, 255, 255));
}

TEST(CardBitmap, FadeRunsFromOneEndToTheOther) {
    // Frames of 1, 2, 3 ... ms: every frame moves by the time the last one took.
    int alpha = 255;
    QList<int> seen;
    int ms = 0;
    const int frames = RunFade(alpha, -1, true, [&] {
        seen.append(alpha);
        return qint64(++ms);
    });
    EXPECT_EQ(alpha, 1);
    EXPECT_EQ(seen.first(), 254);
    EXPECT_GT(frames, 5);
    for (int i = 1; i < seen.size(); ++i)
        EXPECT_LE(seen[i], seen[i - 1]);

    int in = 1;
    RunFade(in, +1, true, [] { return qint64(3); });
    EXPECT_EQ(in, 255);
}

TEST(CardBitmap, FadeWithoutAnimationIsOneFrameAtItsEnd) {
    int alpha = 255, frames = 0, seen = -1;
    EXPECT_EQ(RunFade(alpha, -1, false,
                      [&] {
                          ++frames;
                          seen = alpha;
                          return qint64(0);
                      }),
              1);
    EXPECT_EQ(frames, 1);
    EXPECT_EQ(seen, 1);
    EXPECT_EQ(alpha, 1);
}

TEST(CardBitmap, FadeEndsWhenItsTimeIsUsedUp) {
    // Frames that take no time at first and then exactly the whole budget:
    // the modulus by a spent budget must not be reached.
    const QList<qint64> script = {0, 0, 0, 500, 0, 0};
    int i = 0, alpha = 255;
    RunFade(alpha, -1, true, [&] { return script.value(i++, 0); });
    EXPECT_EQ(alpha, 1);
    EXPECT_EQ(i, 4);

    // Frames that always take 0 ms still end, once 500 ms are over.
    int beyond = 255, calls = 0;
    RunFade(beyond, -1, true, [&] { return qint64(++calls < 1000 ? 0 : 600); });
    EXPECT_EQ(beyond, 1);

    int slow = 255;
    EXPECT_EQ(RunFade(slow, -1, true, [] { return qint64(300); }), 1); // one frame longer than the levels left
    EXPECT_EQ(slow, 1);
}
