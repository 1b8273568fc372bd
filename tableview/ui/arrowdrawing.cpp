// Drawing an arrow's segments on the three stacked table images.
#include "core/ui/MainUnit.h"
#include "platform/ui/LayeredImage.h"
#include "tableview/ArrowShape.h"

#include <QPainter>
#include <QPainterPath>
#include <QPainterPathStroker>
#include <cmath>

// The record's index in the deck serves as the layer's index in the image, so both lists must keep
// the same order. Nothing is repainted when the layer already has the wanted state.
void TForm1::SetArrowLayerVisible(qint32 zone, qint32 uid, bool visible) {
    TLayeredImage *image = ArrowImage(zone);
    if (!image)
        return;
    const qint32 i = FindArrowIndex(Player[PlayerNumber].Tabletop.Deck[zone], uid);
    if (i < 0 || i >= image->LayerCount() || image->Layer(i).Visible == visible)
        return;
    image->Layer(i).Visible = visible;
    image->Changed();
}

void TForm1::ArrowMove(TLayeredImage *Location, qint32 FromX, qint32 FromY, qint32 &X, qint32 &Y, Qt::KeyboardModifiers,
                       TDeck &Deck) {
    // The position is noted even when the deck is locked or no arrow is being drawn.
    AntiX = X;
    AntiY = Y;
    if (Deck.Locked || !PerformingArrow)
        return;
    DrawArrowSegment(Location, ArrowUID, FromX, FromY, X, Y, true);
}

void TForm1::DrawArrowSegment(TLayeredImage *Location, qint32 uid, qint32 FromX, qint32 FromY, qint32 X, qint32 Y,
                              bool pointerChecks) {
    if (!Location)
        return;
    // Following the pointer, a point within 5 px of MouseX and MouseY on both axes is skipped:
    // with MouseX at 100 and Y unchanged, X = 105 draws nothing and 106 does. Finished and
    // replayed arrows pass false and are drawn regardless.
    if (pointerChecks && (ProcessingEffect || (std::abs(MouseX - X) <= 5 && std::abs(MouseY - Y) <= 5)))
        return;
    const qint32 tag = Location->Tag;
    if (uid <= 0 || !(tag == ZoneTable || tag == ZoneBar || tag >= ZoneOpponentTable) || !ZoneExists(PlayerNumber, tag))
        return;
    const TDeck &Deck = Player[PlayerNumber].Tabletop.Deck[tag];
    qint32 idx = FindArrowIndex(Deck, uid);
    if (idx < 0 || idx >= Location->LayerCount())
        return;
    // CreateArrow stored the starting zone in the record's Location; tag is the zone where the
    // arrow currently ends.
    const qint32 startZone = Deck.Self[idx].Location;
    const double Hn = ttNet1->height(), Hb = ButtonBar->height();
    const TArrowSegment seg = ArrowSegmentFor(startZone, tag, FromY, Hn, Hb);
    if (!seg.valid)
        return;

    const qint32 zones[3] = {ZoneTable, ZoneBar, ZoneOpponentTable};
    for (int k = 0; k < 3; ++k)
        SetArrowLayerVisible(zones[k], uid, seg.show[k]);
    // The part on the nearer image is drawn first by a nested call. Only the end's Y is converted:
    // with shiftY 300, Y = 20 becomes 320. FromY goes on unchanged, because each call works out
    // its own originY.
    if (seg.nearerZone >= 0)
        DrawArrowSegment(ArrowImage(seg.nearerZone), uid, FromX, FromY, X, qint32(std::lround(Y + seg.shiftY)),
                         pointerChecks);
    // The index is looked up afresh after the nested call, not carried over.
    idx = FindArrowIndex(Deck, uid);
    if (idx < 0 || idx >= Location->LayerCount())
        return;

    const QPolygonF shape = ArrowShape(QPointF(FromX, seg.originY), QPointF(X, Y));
    if (shape.isEmpty())
        return; // the pointer sits on the origin: nothing to draw here
    Location->BeginUpdate();
    TLayer &layer = Location->Layer(idx);
    const QSize size(qMax(1, Location->width()), qMax(1, Location->height()));
    // The bitmap is kept while its size and format fit, so following the pointer does not allocate
    // a picture at each move.
    if (layer.Bitmap.size() != size || layer.Bitmap.format() != QImage::Format_ARGB32)
        layer.Bitmap = QImage(size, QImage::Format_ARGB32);
    if (layer.Bitmap.isNull()) {
        Location->EndUpdate();
        return;
    }
    const int grey = tag == ZoneBar ? 100 : 180;
    // Alpha 0 wipes the segment drawn before.
    layer.Bitmap.fill(qRgba(grey, grey, grey, 0));
    layer.BitmapCenter = QPointF(0, 0);
    layer.Position = QPointF(0, 0);
    layer.MasterAlpha = 255;
    {
        // The inner block ends the painter before the image is told of the change.
        QPainter painter(&layer.Bitmap);
        painter.setRenderHint(QPainter::Antialiasing);
        QPainterPath path;
        // Winding fill keeps overlapping parts of the outline solid.
        path.setFillRule(Qt::WindingFill);
        path.addPolygon(shape);
        path.closeSubpath();
        painter.fillPath(path, QColor(166, 226, 42));
        QPainterPathStroker stroker;
        stroker.setWidth(1);
        painter.fillPath(stroker.createStroke(path), QColor(0, 0, 0, 190));
    }
    layer.Visible = true;
    Location->Changed();
    Location->EndUpdate();
}
