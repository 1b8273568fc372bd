#pragma once
// The arrow drawn from one card to another across the three stacked table
// images: its outline and where each image's segment starts.
#include <QList>
#include <QPoint>
#include <QPointF>
#include <QPolygonF>

// The seven outline points from origin O to tip T (tip first); empty when O
// and T coincide. The shaft is 6 px wide, the head 32 px wide and 16 px long.
QPolygonF ArrowShape(QPointF O, QPointF T);

// The same points in 16.16 fixed point, each coordinate rounded.
QList<QPoint> ArrowShapeFixed(QPointF O, QPointF T);

// One row of the segment table: on which image a segment is drawn for a start
// zone (1 own table, 7 opponent's table) and a target image (zone 1, 2 or 7).
struct TArrowSegment {
    bool valid = false;
    double originY = 0;  // the origin's y on the target image
    int nearerZone = -1; // the image drawn first (nearer the start), or -1
    double shiftY = 0;   // what the target y changes by on that image
    bool show[3] = {};   // arrow layers of zones 1, 2, 7 shown (else hidden)
};

// Fy: the start card's centre y on its own image; Hn, Hb: heights of the
// opponent's table and of the bar between the tables.
TArrowSegment ArrowSegmentFor(int startZone, int imageZone, double Fy, double Hn, double Hb);
