#pragma once
// A picture control that draws a background bitmap and an ordered list of
// layers on top of it. Layer i of a zone's image always draws card i of the
// zone, so callers address layers by index: every operation here keeps the
// order it is given and never reorders on its own.
#include <QImage>
#include <QList>
#include <QPixmap>
#include <QPointF>
#include <QSize>
#include <QString>
#include <QTransform>
#include <QWidget>

#include <cmath>
#include <limits>

struct TLayer {
    QImage Bitmap;    // ARGB32, not premultiplied, so colours read back exactly
    QPointF Position; // where the bitmap centre sits, in image coordinates
    // The point of the bitmap that sits on Position and that the layer turns
    // around; unset (NaN) means the middle of the bitmap.
    QPointF BitmapCenter{std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::quiet_NaN()};
    double Angle = 0; // degrees; positive turns counter-clockwise on screen
    double Scale = 1;
    bool Scaled = true;       // follows the image's own scale
    bool AlphaHit = true;     // a hit needs a pixel that is not fully transparent
    int MasterAlpha = 255;    // 0 .. 255
    quint32 LayerOptions = 0; // low 20 bits: the layer's kind
    bool Visible = true;

    quint32 Kind() const { return LayerOptions & 0xFFFFF; }
    QPointF Center() const;
    // Bitmap coordinates to image coordinates.
    QTransform Transform(double imageScale = 1) const;

    // Premultiplied copy for painting; rebuilt when the bitmap changes, and
    // shared by the layers of an image that show the same bitmap.
    mutable QImage PaintCache;
    mutable qint64 PaintCacheKey = 0;
};

class TLayeredImage : public QWidget {
    Q_OBJECT
public:
    explicit TLayeredImage(QWidget *parent = nullptr);

    qint32 Tag = 0;
    QString HelpKeyword;

    // Background picture, drawn tiled (nearest neighbour) on the background colour.
    QImage Bitmap;
    QColor BackgroundColor = QColor(104, 148, 209);
    // Scale of the image: layers with Scaled set follow it.
    double ImageScale = 1;
    // A viewer may show its cards in slots of a grid instead of at their
    // positions: a layer given a slot is drawn centred on the slot's centre
    // (widget pixels) at the slots' scale, whatever its position, which stays
    // the card's own. The other layers (a drag copy, a band) stand at their
    // positions, which are widget points as on any image.
    void SetSlots(const QList<QPointF> &centers, const QList<int> &layers, double scale);
    void ClearSlots();
    bool HasSlots() const { return !slotOf_.isEmpty(); }
    double SlotScale() const { return slotScale_; }
    // The slot's centre of a layer; false when the layer has none.
    bool SlotCenter(int layer, QPointF &center) const;
    // Is the point outside the widget's area (edges count as inside)?
    bool Outside(const QPointF &point) const;
    // The size the table logic reckons with (placing, clamping, gaps): the
    // widget's own size unless a viewer sets the size its pile stands for.
    QSize LogicalSize;
    QSize LogicSize() const { return LogicalSize.isValid() ? LogicalSize : size(); }
    // Bitmap coordinates of a layer to widget coordinates.
    QTransform PaintTransform(const TLayer &layer) const;

    int LayerCount() const { return int(layers_.size()); }
    TLayer &Layer(int index) { return layers_[index]; }
    const TLayer &Layer(int index) const { return layers_[index]; }
    int AddLayer(const TLayer &layer);
    void InsertLayer(int index, const TLayer &layer);
    void DeleteLayer(int index);
    void MoveLayer(int from, int to);
    void ClearLayers();

    // Collects changes and repaints once when the outermost EndUpdate comes.
    void BeginUpdate();
    void EndUpdate();
    // Tells the image that a layer changed in place (repaints unless updating).
    void Changed();
    // The same when only the given area needs repainting (a layer moved).
    void Changed(const QRect &area);
    // The area a layer covers on the image, in widget pixels.
    QRect LayerBounds(int index) const;

    // Does the image point hit layer index? Inside its transformed bitmap and,
    // with AlphaHit set, on a pixel that is not fully transparent.
    bool HitTest(int index, const QPointF &point) const;
    // The topmost visible layer that the point hits, or -1.
    int LayerAt(const QPointF &point) const;

    // Paints background and layers; the widget's paint event uses it, and so
    // can anyone who wants the picture without a screen.
    void PaintTo(QPainter &painter);

signals:
    void LayersChanged();

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void changed();

    int slotOfLayer(const TLayer &layer) const;

    QList<TLayer> layers_;
    // Per layer: its slot's centre, or NaN for none.
    QList<QPointF> slotOf_;
    double slotScale_ = 1;
    int updating_ = 0;
    bool pending_ = false;
    QPixmap tile_;
    qint64 tileKey_ = 0;
};
