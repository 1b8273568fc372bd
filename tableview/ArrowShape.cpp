/*
 * Computes the outline of an arrow between two points, the same outline in fixed point, and where
 * an arrow's segment starts on a given image. ArrowShapeFixed works on the result of ArrowShape,
 * so it yields the same seven points, or none. ArrowSegmentFor stands apart from both and only
 * does sums on its arguments.
 */
#include "ArrowShape.h"

#include <cmath>

QPolygonF ArrowShape(QPointF O, QPointF T) {
    const double dx = T.x() - O.x(), dy = T.y() - O.y();
    const double L = std::hypot(dx, dy);
    if (L == 0)
        return {};
    const QPointF d(dx, dy);
    // s has length 1 and is perpendicular to the arrow, while d keeps its full length. From (0, 0)
    // to (100, 0), s is (0, -1), head (84, 0) and neck (88, 0), with the barbs at y -16 and 16.
    const QPointF s(dy / L, -dx / L);
    const QPointF head = O + d * ((L - 16) / L);
    const QPointF neck = O + d * ((L - 12) / L);
    return QPolygonF({T, head + 16 * s, neck + 3 * s, O + 3 * s, O - 3 * s, neck - 3 * s, head - 16 * s});
}

QList<QPoint> ArrowShapeFixed(QPointF O, QPointF T) {
    QList<QPoint> out;
    for (const QPointF &p : ArrowShape(O, T))
        out.append(QPoint(int(std::lround(p.x() * 65536)), int(std::lround(p.y() * 65536))));
    return out;
}

TArrowSegment ArrowSegmentFor(int startZone, int imageZone, double Fy, double Hn, double Hb) {
    TArrowSegment r;
    r.valid = true;
    auto show = [&r](bool own, bool bar, bool net) {
        r.show[0] = own;
        r.show[1] = bar;
        r.show[2] = net;
    };
    if (startZone == 1 && imageZone == 1) {
        r.originY = Fy - 34;
        show(true, false, false);
    } else if (startZone == 1 && imageZone == 2) {
        r.originY = Fy + Hb - 37;
        r.nearerZone = 1;
        r.shiftY = -Hb;
        show(true, true, false);
    } else if (startZone == 1 && imageZone == 7) {
        r.originY = Fy + Hb + Hn - 35;
        r.nearerZone = 2;
        r.shiftY = -Hn;
        show(true, true, true);
    } else if (startZone == 7 && imageZone == 7) {
        r.originY = Fy + 34;
        show(false, false, true);
    } else if (startZone == 7 && imageZone == 2) {
        r.originY = Fy - Hn + 34;
        r.nearerZone = 7;
        r.shiftY = Hn;
        show(false, true, true);
    } else if (startZone == 7 && imageZone == 1) {
        r.originY = Fy - Hn - Hb + 37;
        r.nearerZone = 2;
        r.shiftY = Hb;
        show(true, true, true);
    } else {
        // Any other pair, such as a start in zone 2, leaves the remaining fields at their
        // defaults.
        r.valid = false;
    }
    return r;
}
