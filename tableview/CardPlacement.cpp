/*
 * Finds the spot for a card played from the hand, and the area where a card's centre keeps the
 * whole card visible. HandCardPlace goes by the card's kind: lands, and artifacts or enchantments
 * that are not creatures, first try to join a column of namesakes and then scan for a gap, while
 * creatures only scan. The scans know the table solely through the occupied callback, asked pixel
 * by pixel.
 */
#include "CardPlacement.h"

#include "platform/Compat.h"

namespace {

QPoint snapped(int x, int row) {
    return QPoint(int(10 * RoundHalfEven(x / 10.0)), row);
}

// The lowest card of the first column of namesakes that holds fewer than 4;
// false when every column is full.
bool joinColumn(QList<TTableCardPlace> list, QPoint &place) {
    // The list is a copy, so full columns can be struck from it without touching the caller's.
    // Each pass takes the lowest card left and removes the cards less than 50 px to either side of
    // it. Four or more removed means a full column, and the search goes on with the rest.
    TTableCardPlace lowest;
    while (!list.isEmpty()) {
        lowest = list.first();
        for (const TTableCardPlace &c : list)
            if (c.Y > lowest.Y)
                lowest = c;
        int close = 0;
        if (list.size() >= 4) {
            for (int i = int(list.size()) - 1; i >= 0; --i)
                if (list[i].X > lowest.X - 50 && list[i].X < lowest.X + 50) {
                    list.removeAt(i);
                    ++close;
                }
        }
        if (close < 4)
            break;
    }
    // When the loop stopped at a column with room, at least one card is still listed: under 4 were
    // removed from 4 or more, or none at all. An empty list therefore means no namesakes or only
    // full columns.
    if (list.isEmpty())
        return false;
    place = QPoint(lowest.X, lowest.Y);
    return true;
}

} // namespace

QPoint FreePlaceScan(const TOccupied &occupied, int row, int x0, int x1, int run, QPoint fallback) {
    int free = 0;
    for (int x = x0; x <= x1; ++x) {
        if (occupied(x, row)) {
            free = 0;
            continue;
        }
        // With run 60 and the row covered up to x = 149, the count reaches 61 at x = 210, which is
        // returned.
        if (++free > run && x > 99)
            return snapped(x, row);
    }
    return fallback;
}

QPoint FreePlaceScanTwoRows(const TOccupied &occupied, int rowA, int rowB, int x0, int x1, int run, QPoint fallback) {
    int freeA = 0, freeB = 0;
    for (int x = x0; x <= x1; ++x) {
        bool found = false;
        QPoint place;
        if (occupied(x, rowB))
            freeB = 0;
        else if (++freeB > run && x > 99) {
            place = snapped(x, rowB);
            found = true;
        }
        if (occupied(x, rowA))
            freeA = 0;
        else if (++freeA > run && x > 99) {
            place = snapped(x, rowA);
            found = true;
        }
        if (found)
            return place;
    }
    return fallback;
}

QPoint HandCardPlace(const QString &kind, const QString &name, const QList<TTableCardPlace> &table, int W, int H,
                     const TOccupied &occupied) {
    QList<TTableCardPlace> namesakes;
    for (const TTableCardPlace &c : table)
        if (c.Name == name)
            namesakes.append(c);
    QPoint place;
    const bool creature = kind.contains("Creature");
    if (kind.contains("Land")) {
        // A land that is also an artifact or an enchantment stays a land here,
        // so it never falls back to the corner.
        if (joinColumn(namesakes, place))
            return place;
        return FreePlaceScan(occupied, 190, 0, W, 60, QPoint(W - 27, 190));
    }
    if ((kind.contains("Artifact") || kind.contains("Enchantment")) && !creature) {
        if (joinColumn(namesakes, place))
            return place;
        // On a table narrower than 560 px the scan has no columns to visit and gives the fallback.
        return FreePlaceScanTwoRows(occupied, 190, 270, 560, W, 40, QPoint(W - 27, 190));
    }
    if (creature) {
        // The scans only return places with x over 99 or the fallback, so (-1, -1) can stand for
        // "nothing found".
        const QPoint none(-1, -1);
        place = FreePlaceScan(occupied, 30, 0, W / 2, 40, none);
        if (place == none)
            place = FreePlaceScan(occupied, 110, 0, W / 2, 40, none);
        if (place == none)
            place = FreePlaceScanTwoRows(occupied, 30, 110, 0, W, 40, QPoint(W - 27, 30));
        return place;
    }
    return QPoint(W / 3, H / 3);
}

QRect FreeCardArea(const QSize &image, int iconsRight, bool turned) {
    // Half the 80 x 111 card bitmap, rounded up, on its side when tapped.
    const int halfW = turned ? 56 : 40, halfH = turned ? 40 : 56;
    // An 800 x 300 image with icons ending at 30 lets an upright card's centre range from x 70 to
    // 760 and from y 56 to 244.
    return QRect(QPoint(qMax(0, iconsRight) + halfW, halfH), QPoint(image.width() - halfW, image.height() - halfH));
}
