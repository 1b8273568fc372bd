/*
 * Builds and changes card bitmaps pixel by pixel, and steps the alpha of a fade. The functions
 * that edit a bitmap first bring it to ARGB32, because they read and write its scan lines as QRgb
 * words. MakeCardMask and MakeCardBack fill the same rounded outline, so a back masked with that
 * mask is cut along its own corners. RunFade touches no image: it changes the caller's alpha and
 * leaves the painting to the callback.
 */
#include "CardBitmap.h"

#include <QPainter>
#include <QPainterPath>

int Intensity(QRgb pixel) {
    // The weights add up to 256, so white gives exactly 255 and the result always fits the alpha
    // byte.
    return (61 * qRed(pixel) + 174 * qGreen(pixel) + 21 * qBlue(pixel)) >> 8;
}

QImage ToCardFormat(const QImage &image) {
    return image.format() == QImage::Format_ARGB32 ? image : image.convertToFormat(QImage::Format_ARGB32);
}

void IntensityToAlpha(QImage &bitmap, const QImage &mask) {
    if (bitmap.isNull() || mask.isNull())
        return;
    bitmap = ToCardFormat(bitmap);
    const QImage m = mask.convertToFormat(QImage::Format_RGB32);
    const int w = qMin(bitmap.width(), m.width());
    const int h = qMin(bitmap.height(), m.height());
    for (int y = 0; y < h; ++y) {
        // The non-const scanLine detaches the image first, so other QImages that share its pixels
        // stay unchanged.
        auto *dst = reinterpret_cast<QRgb *>(bitmap.scanLine(y));
        const auto *src = reinterpret_cast<const QRgb *>(m.constScanLine(y));
        for (int x = 0; x < w; ++x)
            dst[x] = (dst[x] & 0x00FFFFFF) | (quint32(Intensity(src[x])) << 24);
    }
}

void SelectionTint(QImage &bitmap) {
    bitmap = ToCardFormat(bitmap);
    const QRect face = CardFaceRect.intersected(bitmap.rect());
    constexpr int a = 100;
    constexpr int tint[3] = {0, 128, 255};
    for (int y = face.top(); y <= face.bottom(); ++y) {
        auto *line = reinterpret_cast<QRgb *>(bitmap.scanLine(y));
        for (int x = face.left(); x <= face.right(); ++x) {
            const QRgb d = line[x];
            // A grey pixel of 200 becomes (121, 171, 221). The alpha is carried over, so the shape
            // a mask gave the card survives the tint.
            line[x] = qRgba((tint[0] * a + qRed(d) * (255 - a)) / 255, (tint[1] * a + qGreen(d) * (255 - a)) / 255,
                            (tint[2] * a + qBlue(d) * (255 - a)) / 255, qAlpha(d));
        }
    }
}

void CopyFace(QImage &bitmap, const QImage &source) {
    bitmap = ToCardFormat(bitmap);
    const QImage src = ToCardFormat(source);
    const QRect face = CardFaceRect.intersected(bitmap.rect()).intersected(src.rect());
    for (int y = face.top(); y <= face.bottom(); ++y) {
        auto *dst = reinterpret_cast<QRgb *>(bitmap.scanLine(y));
        const auto *s = reinterpret_cast<const QRgb *>(src.constScanLine(y));
        // QRect's right() is the last column inside the rectangle, so the end pointer needs the +
        // 1.
        std::copy(s + face.left(), s + face.right() + 1, dst + face.left());
    }
}

static QPainterPath cardShape() {
    QPainterPath path;
    path.addRoundedRect(QRectF(0.5, 0.5, CardBitmapWidth - 1, CardBitmapHeight - 1), 5, 5);
    return path;
}

QImage MakeCardMask() {
    QImage mask(CardBitmapWidth, CardBitmapHeight, QImage::Format_ARGB32);
    mask.fill(Qt::black);
    QPainter p(&mask);
    p.setRenderHint(QPainter::Antialiasing);
    p.fillPath(cardShape(), Qt::white);
    return mask;
}

QImage MakeCardBack() {
    QImage back(CardBitmapWidth, CardBitmapHeight, QImage::Format_ARGB32);
    back.fill(QColor(20, 20, 30));
    QPainter p(&back);
    p.setRenderHint(QPainter::Antialiasing);
    p.fillPath(cardShape(), QColor(40, 28, 22));
    const QRectF inner(5.5, 5.5, CardBitmapWidth - 11, CardBitmapHeight - 11);
    QLinearGradient g(inner.topLeft(), inner.bottomRight());
    g.setColorAt(0, QColor(120, 50, 30));
    g.setColorAt(0.5, QColor(70, 30, 60));
    g.setColorAt(1, QColor(30, 40, 90));
    p.setBrush(g);
    p.setPen(QPen(QColor(200, 170, 90), 1.5));
    p.drawRoundedRect(inner, 4, 4);
    p.setPen(QPen(QColor(200, 170, 90, 160), 1));
    p.setBrush(Qt::NoBrush);
    p.drawEllipse(inner.center(), 22, 32);
    p.drawEllipse(inner.center(), 14, 22);
    return back;
}

int RunFade(int &masterAlpha, int direction, bool animate, const std::function<qint64()> &frame) {
    if (!animate) {
        masterAlpha += direction * 254;
        frame();
        return 1;
    }
    // No frame has been timed yet, so the first step is a single level. remaining holds the levels
    // still to go.
    int step = 1, remaining = 254;
    qint64 budget = 500, frameMs = 0;
    int frames = 0;
    do {
        masterAlpha += direction * step;
        const qint64 elapsed = qMax<qint64>(0, frame());
        ++frames;
        frameMs = elapsed % budget;
        budget -= elapsed;
        remaining -= step;
        // Time used up: jump to the end rather than divide by a spent budget.
        if (budget <= 0)
            break;
        // The remainder is smaller than remaining, so remaining never falls to 0 and the next
        // division is valid. With frames of 100 ms the alpha moves by 1, 100 and 100 levels; then
        // 100 exceeds the 53 left, and the loop ends after 3 frames.
        step = int(frameMs % remaining);
    } while (frameMs <= remaining);
    // Adds whatever is left, so the total is 254 however the loop ended. No frame() call follows
    // this change.
    masterAlpha += direction * remaining;
    return frames;
}
