#include "LayeredImage.h"

#include <QPainter>
#include <QTransform>

TLayeredImage::TLayeredImage(QWidget *parent) : QWidget(parent) {}

int TLayeredImage::AddLayer(const TLayer &layer) {
    layers_.append(layer);
    update();
    emit LayersChanged();
    return int(layers_.size()) - 1;
}

void TLayeredImage::InsertLayer(int index, const TLayer &layer) {
    layers_.insert(qBound(0, index, int(layers_.size())), layer);
    update();
    emit LayersChanged();
}

void TLayeredImage::DeleteLayer(int index) {
    if (index < 0 || index >= layers_.size())
        return;
    layers_.removeAt(index);
    update();
    emit LayersChanged();
}

void TLayeredImage::MoveLayer(int from, int to) {
    if (from < 0 || from >= layers_.size() || to < 0 || to >= layers_.size())
        return;
    layers_.move(from, to);
    update();
    emit LayersChanged();
}

void TLayeredImage::ClearLayers() {
    if (layers_.isEmpty())
        return;
    layers_.clear();
    update();
    emit LayersChanged();
}

static QTransform layerTransform(const TLayer &layer) {
    QTransform t;
    t.translate(layer.Position.x(), layer.Position.y());
    t.rotate(-layer.Angle); // screen y grows downward: negate for counter-clockwise
    t.scale(layer.Scale, layer.Scale);
    t.translate(-layer.Bitmap.width() / 2.0, -layer.Bitmap.height() / 2.0);
    return t;
}

int TLayeredImage::LayerAt(const QPointF &point) const {
    for (int i = int(layers_.size()) - 1; i >= 0; --i) {
        const TLayer &layer = layers_[i];
        if (!layer.Visible || layer.Bitmap.isNull())
            continue;
        bool invertible = false;
        const QPointF local = layerTransform(layer).inverted(&invertible).map(point);
        if (!invertible)
            continue;
        const QPoint p(int(std::floor(local.x())), int(std::floor(local.y())));
        if (layer.Bitmap.rect().contains(p) && qAlpha(layer.Bitmap.pixel(p)) > 0)
            return i;
    }
    return -1;
}

void TLayeredImage::paintEvent(QPaintEvent *) {
    QPainter painter(this);
    painter.fillRect(rect(), BackgroundColor);
    if (!Bitmap.isNull())
        painter.drawTiledPixmap(rect(), QPixmap::fromImage(Bitmap));
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    for (const TLayer &layer : layers_) {
        if (!layer.Visible || layer.Bitmap.isNull())
            continue;
        painter.save();
        painter.setTransform(layerTransform(layer));
        painter.setOpacity(layer.MasterAlpha / 255.0);
        painter.drawImage(0, 0, layer.Bitmap);
        painter.restore();
    }
}
