#pragma once
// A picture control that draws a background bitmap and an ordered list of
// layers on top of it. Layer i of a zone's image always draws card i of the
// zone, so callers address layers by index.
#include <QImage>
#include <QList>
#include <QPointF>
#include <QString>
#include <QWidget>

struct TLayer {
    QImage Bitmap;
    QPointF Position;      // centre of the bitmap, in image coordinates
    double Angle = 0;      // degrees; positive turns counter-clockwise
    double Scale = 1;
    int MasterAlpha = 255; // 0 .. 255
    quint32 LayerOptions = 0; // low 20 bits: the layer's kind
    bool Visible = true;

    quint32 Kind() const { return LayerOptions & 0xFFFFF; }
};

class TLayeredImage : public QWidget {
    Q_OBJECT
public:
    explicit TLayeredImage(QWidget *parent = nullptr);

    qint32 Tag = 0;
    QString HelpKeyword;

    // Background picture, drawn tiled on the background colour.
    QImage Bitmap;
    QColor BackgroundColor = QColor(104, 148, 209);

    int LayerCount() const { return int(layers_.size()); }
    TLayer &Layer(int index) { return layers_[index]; }
    const TLayer &Layer(int index) const { return layers_[index]; }
    int AddLayer(const TLayer &layer);
    void InsertLayer(int index, const TLayer &layer);
    void DeleteLayer(int index);
    void MoveLayer(int from, int to);
    void ClearLayers();

    // The topmost visible layer whose bitmap covers the point (alpha > 0), or -1.
    int LayerAt(const QPointF &point) const;

signals:
    void LayersChanged();

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QList<TLayer> layers_;
};
