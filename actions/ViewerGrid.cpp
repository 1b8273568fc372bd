#include "ViewerGrid.h"

#include <QtMath>

int TViewerGrid::ContentHeight(int cards) const {
    const int rows = cards <= 0 ? 0 : (cards + Columns - 1) / Columns;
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
    if (!fits(ViewerMinScale))
        return ViewerGridWithWidth(ViewerMinScale, area.width() - scrollWidth);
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
