#include "platform/ui/LayeredImage.h"

#include <QPainter>
#include <QSignalSpy>
#include <gtest/gtest.h>

namespace {

// An 80 x 111 card: blue, with a red square in its top left corner.
QImage markedCard() {
    QImage card(80, 111, QImage::Format_ARGB32);
    card.fill(qRgb(0, 0, 255));
    QPainter(&card).fillRect(0, 0, 12, 12, Qt::red);
    return card;
}

TLayer cardAt(double x, double y, double angle) {
    TLayer layer;
    layer.Bitmap = markedCard();
    layer.Position = QPointF(x, y);
    layer.Angle = angle;
    return layer;
}

} // namespace

TEST(LayeredImage, PositiveAnglesTurnCounterClockwise) {
    TLayeredImage image;
    image.resize(300, 300);
    image.AddLayer(cardAt(70, 150, 0));
    image.AddLayer(cardAt(200, 150, 270)); // a tapped card: a quarter turn to the right
    const QImage shot = image.grab().toImage();
    // Upright: the marker at the top left.
    EXPECT_EQ(shot.pixel(35, 99), qRgb(255, 0, 0));
    EXPECT_EQ(shot.pixel(100, 200), qRgb(0, 0, 255));
    // 270 degrees counter-clockwise is 90 clockwise: the marker at the top right.
    EXPECT_EQ(shot.pixel(250, 114), qRgb(255, 0, 0));
    EXPECT_EQ(shot.pixel(150, 114), qRgb(0, 0, 255));
    EXPECT_EQ(shot.pixel(150, 185), qRgb(0, 0, 255));
    // Beside the cards the background colour.
    EXPECT_EQ(shot.pixel(135, 20), qRgb(104, 148, 209));
}

TEST(LayeredImage, HitTestsFollowTheTurnAndTheAlpha) {
    TLayeredImage image;
    image.resize(300, 300);
    TLayer under = cardAt(100, 100, 0);
    TLayer over = cardAt(100, 100, 270);
    over.Bitmap.setPixel(79, 110, qRgba(0, 0, 0, 0)); // a transparent corner
    image.AddLayer(under);
    image.AddLayer(over);
    // The turned card is wide and low: (150, 100) lies on it, (100, 150) only on the upright one.
    EXPECT_TRUE(image.HitTest(1, QPointF(150, 100)));
    EXPECT_FALSE(image.HitTest(1, QPointF(100, 150)));
    EXPECT_EQ(image.LayerAt(QPointF(150, 100)), 1);
    EXPECT_EQ(image.LayerAt(QPointF(100, 150)), 0);
    EXPECT_EQ(image.LayerAt(QPointF(250, 250)), -1);
    // Bitmap pixel (79, 110) lands at the bottom left of the turned card.
    const QPointF corner(100 - 55.5 + 0.5, 100 + 40 - 0.5);
    EXPECT_FALSE(image.HitTest(1, corner));
    image.Layer(1).AlphaHit = false;
    EXPECT_TRUE(image.HitTest(1, corner));
    image.Layer(1).Visible = false;
    EXPECT_EQ(image.LayerAt(QPointF(150, 100)), -1);
}

TEST(LayeredImage, IndexOperationsAndOneChangeSignalPerUpdate) {
    TLayeredImage image;
    QSignalSpy spy(&image, &TLayeredImage::LayersChanged);
    image.BeginUpdate();
    for (int i = 0; i < 4; ++i)
        image.AddLayer(cardAt(i, 0, 0));
    image.InsertLayer(1, cardAt(9, 0, 0));
    image.MoveLayer(0, 4);
    image.DeleteLayer(2);
    image.DeleteLayer(7); // out of range: nothing
    EXPECT_EQ(spy.count(), 0);
    image.EndUpdate();
    EXPECT_EQ(spy.count(), 1);
    QList<double> xs;
    for (int i = 0; i < image.LayerCount(); ++i)
        xs.append(image.Layer(i).Position.x());
    EXPECT_EQ(xs, QList<double>({9, 1, 3, 0}));
    image.ClearLayers();
    EXPECT_EQ(image.LayerCount(), 0);
}

TEST(LayeredImage, MasterAlphaAndBackgroundTiles) {
    TLayeredImage image;
    image.resize(100, 100);
    image.Bitmap = QImage(10, 10, QImage::Format_RGB32);
    image.Bitmap.fill(qRgb(0, 0, 0));
    image.Bitmap.setPixel(0, 0, qRgb(255, 255, 255));
    TLayer layer = cardAt(50, 50, 0);
    layer.Bitmap.fill(qRgb(255, 0, 0));
    layer.MasterAlpha = 128;
    image.AddLayer(layer);
    const QImage shot = image.grab().toImage();
    EXPECT_EQ(shot.pixel(90, 90), qRgb(255, 255, 255)); // the tile repeats every 10 pixels
    EXPECT_EQ(shot.pixel(91, 90), qRgb(0, 0, 0));
    EXPECT_NEAR(qRed(shot.pixel(51, 51)), 128, 2);
}
