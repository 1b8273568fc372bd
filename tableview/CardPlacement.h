#pragma once
// Where a card played from the hand by a double-click lands on the own table.
#include <QList>
#include <QPoint>
#include <QRect>
#include <QSize>
#include <QString>
#include <functional>

// Is the pixel (x, y) of the own table covered by a layer?
using TOccupied = std::function<bool(int x, int y)>;

// The right end of the first free stretch longer than run (at x over 99) on
// row y between x0 and x1, snapped to 10 px; fallback when there is none.
QPoint FreePlaceScan(const TOccupied &occupied, int row, int x0, int x1, int run, QPoint fallback);
// Two rows scanned together; rowA wins when both free up at the same x.
QPoint FreePlaceScanTwoRows(const TOccupied &occupied, int rowA, int rowB, int x0, int x1, int run, QPoint fallback);

struct TTableCardPlace {
    QString Name;
    int X = 0, Y = 0;
};

// The place (before the 10 px right, 20 px down offset) for a card of type
// kind and name; table lists the own table's cards from the top index down.
QPoint HandCardPlace(const QString &kind, const QString &name, const QList<TTableCardPlace> &table, int W, int H,
                     const TOccupied &occupied);

// Where a card's centre may stand on a table image of the given size so that
// the whole card shows: clear of the image's edges (the phase bar and the
// hand lie right beyond them) and right of the icon column that ends at
// iconsRight. A tapped card lies on its side. Empty when the image is too
// small for a whole card.
QRect FreeCardArea(const QSize &image, int iconsRight, bool turned);
