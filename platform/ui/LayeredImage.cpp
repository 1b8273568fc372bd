/*
 * Paints a tiled background and a list of layers, later ones over earlier ones, and finds the
 * layer under a point. Painting, bounds and hit tests take their geometry from PaintTransform, so
 * what is seen and what is hit agree. Edits of the list go through changed(), which repaints and
 * signals at once or, between BeginUpdate and EndUpdate, only notes that something is pending.
 * Slots are kept apart from the layers, by index, and override a layer's position.
 */
#include "LayeredImage.h"

#include <QHash>
#include <QPaintEvent>
#include <QPainter>
#include <QtMath>

QPointF TLayer::Center() const {
    if (std::isnan(BitmapCenter.x()) || std::isnan(BitmapCenter.y()))
        return QPointF(Bitmap.width() / 2.0, Bitmap.height() / 2.0);
    return BitmapCenter;
}

// Qt applies the last call first: the centre goes to the origin, then the bitmap is scaled, turned
// and moved to Position. With Position (100, 50), Scale 1 and imageScale 2, the centre of a Scaled
// layer lands on (200, 100) and the bitmap is drawn twice as large.
QTransform TLayer::Transform(double imageScale) const {
    const double s = Scaled ? imageScale : 1.0;
    QTransform t;
    t.translate(Position.x() * s, Position.y() * s);
    // Screen y grows downward, where Qt's positive angle turns clockwise: the
    // layer's positive angle turns the other way.
    t.rotate(-Angle);
    t.scale(Scale * s, Scale * s);
    const QPointF c = Center();
    t.translate(-c.x(), -c.y());
    return t;
}

bool TLayeredImage::Outside(const QPointF &p) const {
    return p.x() < 0 || p.x() > width() || p.y() < 0 || p.y() > height();
}

// Turns the list of layers per slot into a list of centres per layer. Layers {2, -1, 0} give layer
// 0 the third centre, layer 1 NaN and layer 2 the first. A negative entry is an empty slot, and
// when two slots name one layer the later slot wins.
void TLayeredImage::SetSlots(const QList<QPointF> &centers, const QList<int> &layers, double scale) {
    QList<QPointF> slotOf;
    for (int s = 0; s < centers.size() && s < layers.size(); ++s) {
        const int layer = layers[s];
        if (layer < 0)
            continue;
        while (slotOf.size() <= layer)
            slotOf.append(QPointF(qQNaN(), qQNaN()));
        slotOf[layer] = centers[s];
    }
    if (slotOf == slotOf_ && scale == slotScale_)
        return;
    slotOf_ = slotOf;
    slotScale_ = scale;
    update();
}

void TLayeredImage::ClearSlots() {
    if (slotOf_.isEmpty())
        return;
    slotOf_.clear();
    slotScale_ = 1;
    update();
}

// Slots may name layers that do not exist, so the index is checked against both lists. On false,
// center is left untouched.
bool TLayeredImage::SlotCenter(int layer, QPointF &center) const {
    if (layer < 0 || layer >= slotOf_.size() || layer >= layers_.size() || std::isnan(slotOf_[layer].x()))
        return false;
    center = slotOf_[layer];
    return true;
}

// Works the index out from the layer's address, so the reference must be to an element of layers_
// and not to a copy.
int TLayeredImage::slotOfLayer(const TLayer &layer) const {
    const qsizetype i = &layer - layers_.constData();
    QPointF center;
    return i >= 0 && i < layers_.size() && SlotCenter(int(i), center) ? int(i) : -1;
}

QTransform TLayeredImage::PaintTransform(const TLayer &layer) const {
    const int slotted = slotOfLayer(layer);
    if (slotted < 0)
        return layer.Transform(ImageScale);
    // Centred on its slot at the slots' scale; turned as the layer is.
    const QPointF at = slotOf_[slotted];
    QTransform t;
    t.translate(at.x(), at.y());
    t.rotate(-layer.Angle);
    t.scale(layer.Scale * slotScale_, layer.Scale * slotScale_);
    const QPointF c = layer.Center();
    t.translate(-c.x(), -c.y());
    return t;
}

TLayeredImage::TLayeredImage(QWidget *parent) : QWidget(parent) {
    // PaintTo fills the whole area first, so Qt need not erase the widget before painting.
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void TLayeredImage::changed() {
    if (updating_ > 0) {
        pending_ = true;
        return;
    }
    update();
    emit LayersChanged();
}

void TLayeredImage::BeginUpdate() {
    ++updating_;
}

void TLayeredImage::EndUpdate() {
    // With two nested BeginUpdate calls the first EndUpdate only brings the count from 2 to 1. At
    // 0 the count no longer holds changed() back, so it repaints and signals. An EndUpdate without
    // a BeginUpdate does nothing.
    if (updating_ > 0 && --updating_ == 0 && pending_) {
        pending_ = false;
        changed();
    }
}

void TLayeredImage::Changed() {
    changed();
}

// The area has to cover where the layer was as well as where it is now, or its old picture stays
// on screen. During an update the area is dropped, and the outermost EndUpdate repaints the whole
// widget.
void TLayeredImage::Changed(const QRect &area) {
    if (updating_ > 0) {
        pending_ = true;
        return;
    }
    update(area);
    emit LayersChanged();
}

QRect TLayeredImage::LayerBounds(int index) const {
    if (index < 0 || index >= layers_.size() || layers_[index].Bitmap.isNull())
        return QRect();
    const TLayer &layer = layers_[index];
    // A pixel of margin for the smoothing of turned and scaled layers.
    return PaintTransform(layer).mapRect(QRectF(layer.Bitmap.rect())).toAlignedRect().adjusted(-2, -2, 2, 2);
}

int TLayeredImage::AddLayer(const TLayer &layer) {
    layers_.append(layer);
    changed();
    return int(layers_.size()) - 1;
}

void TLayeredImage::InsertLayer(int index, const TLayer &layer) {
    // An index out of range is clamped: with three layers, -1 inserts at 0 and 7 appends at 3.
    layers_.insert(qBound(0, index, int(layers_.size())), layer);
    changed();
}

void TLayeredImage::DeleteLayer(int index) {
    if (index < 0 || index >= layers_.size())
        return;
    layers_.removeAt(index);
    changed();
}

void TLayeredImage::MoveLayer(int from, int to) {
    if (from < 0 || from >= layers_.size() || to < 0 || to >= layers_.size())
        return;
    layers_.move(from, to);
    changed();
}

void TLayeredImage::ClearLayers() {
    if (layers_.isEmpty())
        return;
    layers_.clear();
    changed();
}

bool TLayeredImage::HitTest(int index, const QPointF &point) const {
    if (index < 0 || index >= layers_.size())
        return false;
    const TLayer &layer = layers_[index];
    if (layer.Bitmap.isNull())
        return false;
    // The point is taken back into bitmap coordinates. A layer with Scale 0 has no inverse and
    // cannot be hit.
    bool invertible = false;
    const QPointF local = PaintTransform(layer).inverted(&invertible).map(point);
    if (!invertible)
        return false;
    // Rounded down, not cut off: a local x of -0.3 must become -1, outside the bitmap, and not 0.
    const QPoint p(int(std::floor(local.x())), int(std::floor(local.y())));
    if (!layer.Bitmap.rect().contains(p))
        return false;
    return !layer.AlphaHit || qAlpha(layer.Bitmap.pixel(p)) > 0;
}

// Searches from the end, because later layers are painted over earlier ones.
int TLayeredImage::LayerAt(const QPointF &point) const {
    for (int i = int(layers_.size()) - 1; i >= 0; --i)
        if (layers_[i].Visible && HitTest(i, point))
            return i;
    return -1;
}

void TLayeredImage::PaintTo(QPainter &painter) {
    const QRect area(0, 0, width(), height());
    painter.fillRect(area, BackgroundColor);
    if (!Bitmap.isNull()) {
        // The cache key changes with the bitmap's pixels, so the pixmap is converted anew only for
        // a changed background.
        if (tileKey_ != Bitmap.cacheKey() || tile_.isNull()) {
            tile_ = QPixmap::fromImage(Bitmap);
            tileKey_ = Bitmap.cacheKey();
        }
        painter.drawTiledPixmap(area, tile_);
    }
    // A partial repaint draws only the layers that reach into its area.
    const QRectF clip = painter.hasClipping() ? painter.clipBoundingRect() : QRectF();
    // Layers that show the same bitmap (equal cards) share one painting copy.
    QHash<qint64, QImage> copies;
    // Existing copies are gathered only when some layer lacks a current one, so a repaint with all
    // copies ready skips this search.
    bool copiesKnown = false;
    for (const TLayer &layer : layers_) {
        if (!layer.Visible || layer.Bitmap.isNull() || layer.MasterAlpha <= 0)
            continue;
        if (!clip.isNull() &&
            !PaintTransform(layer).mapRect(QRectF(layer.Bitmap.rect())).adjusted(-2, -2, 2, 2).intersects(clip))
            continue;
        const qint64 key = layer.Bitmap.cacheKey();
        if (layer.PaintCacheKey != key || layer.PaintCache.isNull()) {
            if (!copiesKnown) {
                copiesKnown = true;
                for (const TLayer &other : layers_)
                    if (!other.PaintCache.isNull() && other.PaintCacheKey == other.Bitmap.cacheKey())
                        copies.insert(other.PaintCacheKey, other.PaintCache);
            }
            const auto known = copies.constFind(key);
            // Ten layers with the same bitmap convert it once: the first puts its copy in the map
            // and the other nine take it from there.
            layer.PaintCache =
                known != copies.cend()
                    ? *known
                    : *copies.insert(key, layer.Bitmap.convertToFormat(QImage::Format_ARGB32_Premultiplied));
            layer.PaintCacheKey = key;
        }
        QTransform t = PaintTransform(layer);
        // Upright and quarter-turned layers at scale 1 land on whole pixels:
        // drawn without resampling they stay sharp and cost a plain copy.
        const bool square = t.type() <= QTransform::TxRotate && std::fmod(layer.Angle, 90.0) == 0 &&
                            std::abs(std::hypot(t.m11(), t.m12()) - 1.0) < 1e-9;
        // Rounding leaves exact matrix entries of -1, 0 or 1 and a whole-pixel offset. An upright
        // 71 by 96 bitmap centred on (100, 100) would start at x 64.5 and y 52; it is drawn at
        // (65, 52).
        if (square)
            t = QTransform(std::round(t.m11()), std::round(t.m12()), std::round(t.m21()), std::round(t.m22()),
                           std::floor(t.dx() + 0.5), std::floor(t.dy() + 0.5));
        painter.setRenderHint(QPainter::SmoothPixmapTransform, !square);
        painter.setTransform(t);
        painter.setOpacity(qMin(layer.MasterAlpha, 255) / 255.0);
        painter.drawImage(0, 0, layer.PaintCache);
    }
    painter.resetTransform();
    painter.setOpacity(1);
}

void TLayeredImage::paintEvent(QPaintEvent *) {
    QPainter painter(this);
    PaintTo(painter);
}
