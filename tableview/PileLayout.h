#pragma once
// Where cards stand in a stacked pile and in an arranged row, and the order a
// shuffle gives: the arithmetic behind the pile, spawn and shuffle routines,
// kept apart from the windows.
#include "core/TableRecords.h"

#include <QList>
#include <QPointF>
#include <random>

// IsTableZone (core/TableRecords.h) tells the zones laid out freely from the piles.

// Card centres of a pile: columns 50 px apart, cards 40 px apart, 8 to a column.
inline constexpr qint32 PileColumnStep = 50;
inline constexpr qint32 PileRowStep = 40;
inline constexpr qint32 PileColumnHeight = 8;
inline constexpr qint32 PileFirstWidth = 80;

// The leftmost and rightmost columns of a range of cards. The four Y values
// start at card 0's Y, as the placement rules expect.
struct TColumnScan {
    qint32 XLow = 999999;
    qint32 XHigh = -999999;
    qint32 TopLeft = 0, BottomLeft = 0, TopRight = 0, BottomRight = 0;
    qint32 LeftCount = 0; // cards in the left column
    bool Scanned() const { return XLow != 999999; }
};
// Scans cards first..last (inclusive; an empty range scans nothing).
TColumnScan ScanColumns(const QList<TCard> &cards, qint32 first, qint32 last);

// How a new top card joins a pile of n cards whose columns were scanned.
enum class TPilePlacement {
    Start,     // nothing scanned: (40, 40)
    Below,     // under the lowest card of the left column
    NewColumn, // every card 50 px right, the new card tops a new left column
};
// A left column that reaches further down than the right one is not full
// while it holds fewer than 8 cards, so the card goes below it; otherwise a
// new column opens.
TPilePlacement PlacePileCard(const TColumnScan &scan, qint32 n);

// The width of a pile window that shows every column of the cards: the
// rightmost column 45 px in from the right edge, as the set-up lays a pile out.
qint32 PileWidthFor(const QList<TCard> &cards);

// The index at which a card dropped with its centre at (x, y) enters a pile
// whose layers stand at the given positions (at least one).
qint32 PileInsertionIndex(const QList<QPointF> &layers, qint32 x, qint32 y);

// Spacing of a row of n cards on an image of the given width: card i stands
// at (x0 + (i + 1) * d - 30, 40). The cards stand whole side by side (a card
// and a gap apart) while the row has room, so that no name is cut; closer,
// by 10 at a time, when it has not.
inline constexpr qint32 RowStepWhole = 84;
inline constexpr qint32 RowStepMin = 10;
struct TRowSpacing {
    qint32 d = RowStepWhole;
    qint32 x0 = 0;
};
TRowSpacing ArrangeRow(qint32 width, qint32 n);

// A uniformly random permutation of 0..n-1 (Fisher-Yates, j drawn from 0..i).
template <typename Generator> QList<qint32> ShufflePermutation(qint32 n, Generator &generator) {
    QList<qint32> perm(qMax(n, 0));
    for (qint32 i = 0; i < n; ++i)
        perm[i] = i;
    for (qint32 i = n - 1; i > 0; --i) {
        std::uniform_int_distribution<qint32> pick(0, i);
        std::swap(perm[i], perm[pick(generator)]);
    }
    return perm;
}
