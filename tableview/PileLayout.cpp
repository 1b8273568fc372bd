/*
 * Works out where cards go in a pile's columns, how wide the pile grows, where a point falls in
 * the card order and how a row is spaced. ScanColumns measures the outermost columns, and
 * PlacePileCard turns that scan and a count into a choice of place; the other functions stand
 * alone. No state is kept between calls.
 */
#include "PileLayout.h"

#include "core/CardRules.h"

#include <cmath>

TColumnScan ScanColumns(const QList<TCard> &cards, qint32 first, qint32 last) {
    TColumnScan scan;
    const qint32 y0 = cards.isEmpty() ? 0 : cards[0].Y;
    scan.TopLeft = scan.BottomLeft = scan.TopRight = scan.BottomRight = y0;
    first = qMax(first, 0);
    last = qMin(last, qint32(cards.size()) - 1);
    for (qint32 i = first; i <= last; ++i) {
        scan.XLow = qMin(scan.XLow, cards[i].X);
        scan.XHigh = qMax(scan.XHigh, cards[i].X);
    }
    // Needs its own pass, since both extremes must be final first. In a single column each card
    // passes both tests, so left and right bounds agree.
    for (qint32 i = first; i <= last; ++i) {
        const TCard &card = cards[i];
        if (card.X == scan.XLow) {
            scan.TopLeft = qMin(scan.TopLeft, card.Y);
            scan.BottomLeft = qMax(scan.BottomLeft, card.Y);
            ++scan.LeftCount;
        }
        if (card.X == scan.XHigh) {
            scan.TopRight = qMin(scan.TopRight, card.Y);
            scan.BottomRight = qMax(scan.BottomRight, card.Y);
        }
    }
    return scan;
}

TPilePlacement PlacePileCard(const TColumnScan &scan, qint32 n) {
    if (!scan.Scanned())
        return TPilePlacement::Start;
    // A lone column has equal bottoms, so n decides: below until n reaches PileColumnHeight, then
    // a new column.
    if (scan.BottomRight > scan.BottomLeft || n <= PileColumnHeight - 1)
        return TPilePlacement::Below;
    if (scan.BottomRight == scan.BottomLeft)
        return TPilePlacement::NewColumn;
    return scan.LeftCount < PileColumnHeight ? TPilePlacement::Below : TPilePlacement::NewColumn;
}

qint32 PileWidthFor(const QList<TCard> &cards) {
    qint32 right = 0;
    for (const TCard &card : cards)
        right = qMax(right, card.X);
    // A card placed beyond any column (a file's or a peer's) widens the pile
    // no further than a screen can show.
    return qBound(PileFirstWidth, right + 45, MaxPileWidth);
}

qint32 PileInsertionIndex(const QList<QPointF> &layers, qint32 x, qint32 y) {
    const qint32 c = qint32(layers.size());
    if (c == 0)
        return 0;
    // Strict on both sides: a layer at x 100 takes 76 to 124.
    auto matches = [&](qint32 i) { return layers[i].x() - 25 < x && x < layers[i].x() + 25; };
    double lowest = 0;
    bool found = false;
    for (qint32 i = 0; i <= c - 2; ++i)
        if (matches(i) && (!found || layers[i].y() < lowest)) {
            lowest = layers[i].y();
            found = true;
        }
    if (!found)
        lowest = std::round(layers[0].y());
    if (c == 1) {
        if (layers[0].y() > y)
            return 1;
        if (layers[0].y() < y)
            return 2;
        return c;
    }
    qint32 result = c;
    for (qint32 i = 0; i <= c - 2; ++i) {
        if (y < lowest && matches(i))
            return i;
        const double here = layers[i].y(), next = layers[i + 1].y();
        // A fall in y marks a column's end: with matching layers at 10, 30, 50, then 10, y 60
        // gives 3.
        if (here < y && here > next && matches(i))
            return i + 1;
        // Kept, not returned, so a later matching pair can replace it; y 40 there gives 2.
        if (here < y && y < next && matches(i))
            result = i + 1;
    }
    return result;
}

TRowSpacing ArrangeRow(qint32 width, qint32 n) {
    TRowSpacing row;
    // Truncating division, as the placement was first worked out.
    auto origin = [&] { return ((width - n * row.d) / 2) / 10 * 10; };
    row.x0 = origin();
    // Narrowing the step moves the centred row right: width 500, n 6 and step 80 start at 10, step
    // 60 at 70, where the test stops if RowStepMin allows.
    while (row.x0 + row.d - 30 < 100 && row.d - 10 >= RowStepMin) {
        row.d -= 10;
        row.x0 = origin();
    }
    return row;
}
