#include "ViewerGrid.h"

#include <QtMath>

int TViewerGrid::VisibleRows(int height) const {
    // A hair of rounding does not cost a row.
    return qMax(1, qFloor((height - 2 * ViewerMargin + ViewerGap + 0.01) / Cell.height()));
}

int TViewerGrid::Rows(int cards) const {
    return cards <= 0 ? 0 : (cards + Columns - 1) / Columns;
}

int TViewerGrid::ContentHeight(int cards) const {
    const int rows = Rows(cards);
    return 2 * ViewerMargin + qCeil(rows * Cell.height()) - (rows > 0 ? ViewerGap : 0);
}

QPointF TViewerGrid::SlotCenter(int slot) const {
    const int column = slot % Columns, row = slot / Columns;
    return QPointF(ViewerMargin + column * Cell.width() + (Cell.width() - ViewerGap) / 2.0,
                   ViewerMargin + row * Cell.height() + (Cell.height() - ViewerGap) / 2.0);
}

int TViewerGrid::SlotAt(const QPointF &point) const {
    const int column = qBound(0, qFloor((point.x() - ViewerMargin) / Cell.width()), Columns - 1);
    const int row = qMax(0, qFloor((point.y() - ViewerMargin) / Cell.height()));
    return row * Columns + column;
}

TViewerGrid ViewerGridWithWidth(double scale, int width) {
    TViewerGrid g;
    g.Scale = scale;
    g.Cell = QSizeF(ViewerCardWidth * scale + ViewerGap, ViewerCardHeight * scale + ViewerGap);
    g.Columns = qMax(1, qFloor((width - 2 * ViewerMargin + ViewerGap) / g.Cell.width()));
    return g;
}

TViewerGrid FitViewerGrid(QSize area, int cards, int scrollWidth) {
    auto fits = [&](double scale) {
        return ViewerGridWithWidth(scale, area.width()).ContentHeight(cards) <= area.height();
    };
    if (!fits(ViewerMinScale)) {
        // The cards a little larger where whole rows then fill the height,
        // as long as that costs no column.
        const int width = area.width() - scrollWidth;
        const int usable = area.height() - 2 * ViewerMargin + ViewerGap;
        const int rows = qMax(1, usable / (ViewerCardHeight + ViewerGap));
        const int columns = ViewerGridWithWidth(ViewerMinScale, width).Columns;
        const double byRows = (double(usable) / rows - ViewerGap) / ViewerCardHeight;
        const double byColumns = (double(width - 2 * ViewerMargin + ViewerGap) / columns - ViewerGap) / ViewerCardWidth;
        return ViewerGridWithWidth(qBound(ViewerMinScale, qMin(byRows, byColumns), ViewerMaxScale), width);
    }
    // The fitting height falls as the scale grows: the largest scale that
    // still fits, to a tenth of a pixel of card width.
    double low = ViewerMinScale, high = ViewerMaxScale;
    if (fits(high))
        low = high;
    while (high - low > 0.001) {
        const double mid = (low + high) / 2;
        (fits(mid) ? low : high) = mid;
    }
    return ViewerGridWithWidth(low, area.width());
}

QSize ViewerMinimumArea() {
    return QSize(2 * ViewerMargin + ViewerCardWidth, 2 * ViewerMargin + ViewerCardHeight);
}
