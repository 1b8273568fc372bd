#pragma once
// How a zone viewer lays its cards out: whole cards in a grid of columns and
// rows, as many columns as the window's width takes, the cards as large as
// the room allows once they all fit, and a scroll when they do not. Plain
// arithmetic; the viewer windows use it.
#include <QPointF>
#include <QSize>
#include <QSizeF>

// A card bitmap's own size, and what a viewer keeps around and between cards.
inline constexpr int ViewerCardWidth = 80;
inline constexpr int ViewerCardHeight = 111;
inline constexpr int ViewerGap = 6;
inline constexpr int ViewerMargin = 6;
// Cards are never shown smaller than their bitmaps (their texts would blur),
// nor more than twice as large.
inline constexpr double ViewerMinScale = 1.0;
inline constexpr double ViewerMaxScale = 2.0;

struct TViewerGrid {
    double Scale = 1;
    int Columns = 1;
    // A slot: one card and the gap after it.
    QSizeF Cell{ViewerCardWidth + ViewerGap, ViewerCardHeight + ViewerGap};
    // The height all the cards need, margins included.
    int ContentHeight(int cards) const;
    int Rows(int cards) const;
    // The whole rows a height shows.
    int VisibleRows(int height) const;
    // The centre of slot s (reading order: left to right, then down), with
    // the grid's top left corner at the origin.
    QPointF SlotCenter(int slot) const;
    // The slot a point of the grid lies in; points left of the first column
    // or above the first row count to it, points right of the last column
    // to the last.
    int SlotAt(const QPointF &point) const;
    bool operator==(const TViewerGrid &) const = default;
};

// The grid for a number of cards in an area: the largest scale at which all
// of them fit whole without a scroll; else as many columns as fit beside a
// scroll bar of scrollWidth at the smallest scale, the cards grown towards
// whole rows that fill the height as far as that keeps those columns.
TViewerGrid FitViewerGrid(QSize area, int cards, int scrollWidth);
// The same grid at another width: as many columns as fit, its scale kept.
TViewerGrid ViewerGridWithWidth(double scale, int width);
// The smallest area that shows one whole card at the smallest scale.
QSize ViewerMinimumArea();
