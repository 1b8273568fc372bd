/*
 * Works out the window's control places as pure arithmetic on a TWindowLayout, touching no widget.
 * SplitterMove shifts and grows the rectangles by relative steps, so it expects a dx already
 * limited by ClampSplitterDx. FormResize instead derives the tops and grid heights afresh from
 * Height and FilterModifier, and sets the Width that Stretched later compares with the real client
 * width. PlaceKeptWindow stands apart and deals only with screen rectangles.
 */
#include "WindowLayout.h"

#include "platform/Compat.h"

#include <algorithm>

namespace quillmarch {

namespace {
void moveBy(QRect &r, int dx, int dy) {
    r.translate(dx, dy);
}
void setTop(QRect &r, int top) {
    // moveTop keeps the height; QRect::setTop would move only the upper edge and resize the
    // rectangle.
    r.moveTop(top);
}
int bottomOf(const QRect &r) {
    // One past the last pixel row, unlike QRect::bottom(): top 4 and height 328 give 332, not 331.
    return r.y() + r.height();
}
} // namespace

int SlotHeightGain(int dx) {
    return int(RoundHalfEven(dx * 1.40888));
}

int ClampSplitterDx(const TWindowLayout &layout, int dx) {
    // With slot 1 at 233, a dx of -200 asks for 33, is held at 120 and comes back as -113.
    const int width = std::clamp(layout.Slot1.width() + dx, MinSlotWidth, MaxSlotWidth);
    return width - layout.Slot1.width();
}

void SplitterMove(TWindowLayout &l, int dx) {
    const int hd = SlotHeightGain(dx);
    moveBy(l.vSplitter, dx, 0);
    moveBy(l.lbDeck, dx, 0);
    l.Slot1.setWidth(l.Slot1.width() + dx);
    for (QRect *r : {&l.DeckGrid, &l.edDeck, &l.GroupBox2, &l.bSearch})
        moveBy(*r, dx, 0);
    // Slot 1 must have its new size before slots 2 and 3 copy it and are stacked below it.
    l.Slot1.setHeight(l.Slot1.height() + hd);
    for (QRect *slot : {&l.Slot2, &l.Slot3}) {
        slot->setHeight(l.Slot1.height());
        slot->setWidth(l.Slot1.width());
    }
    l.Height += hd;
    for (QRect *r : {&l.DatabaseGrid, &l.SetsGrid, &l.DeckGrid})
        r->setHeight(r->height() + hd);
    for (QRect *r : {&l.GroupBox1, &l.GroupBox2, &l.bAll, &l.bSearch})
        moveBy(*r, 0, hd);
    l.Width += dx;
    // The search boxes follow by half the drag to stay centred; halves go to even, so 5 gives 2
    // and 7 gives 4.
    const int half = int(RoundHalfEven(dx / 2.0));
    setTop(l.sbSimple, l.GroupBox1.y() - 10);
    setTop(l.sbAdvanced, l.GroupBox1.y());
    moveBy(l.sbSimple, half, 0);
    moveBy(l.sbAdvanced, half, 0);
    setTop(l.Slot2, bottomOf(l.Slot1) + 2);
    setTop(l.Slot3, bottomOf(l.Slot2) + 2);
    setTop(l.vSplitter, l.Slot1.y());
    l.vSplitter.setHeight(l.Slot1.height());
}

int FormResize(TWindowLayout &l) {
    const int gridHeight = l.Height - 205 - l.FilterModifier;
    for (QRect *r : {&l.DatabaseGrid, &l.SetsGrid, &l.DeckGrid})
        r->setHeight(gridHeight);
    setTop(l.GroupBox1, bottomOf(l.DatabaseGrid) + 28);
    setTop(l.GroupBox2, l.GroupBox1.y());
    // FilterModifier was taken off the grid height above and is added back here, so extra filter
    // rows raise GroupBox1 but leave the bottom buttons in place.
    setTop(l.bAll, bottomOf(l.GroupBox1) + 23 + l.FilterModifier);
    setTop(l.bSearch, l.bAll.y());
    setTop(l.sbAdvanced, l.GroupBox1.y() - 12);
    setTop(l.sbSimple, l.GroupBox1.y() - 10);
    setTop(l.lbDatabase, l.GroupBox1.y() - 25);
    setTop(l.lbDeck, l.lbDatabase.y());
    const int gridBottom = bottomOf(l.DatabaseGrid);
    // Two slots of 328 need a grid bottom beyond 646 before the second one shows.
    l.Slot2Visible = l.Slot1.height() + l.Slot2.height() - 10 < gridBottom;
    l.Slot3Visible = l.Slot1.height() + l.Slot2.height() + l.Slot3.height() - 10 < gridBottom;
    l.Width = l.DatabaseGrid.width() + l.SetsGrid.width() + l.Slot1.width() + l.DeckGrid.width() + 5;
    return (l.Slot2Visible ? 1 : 0) | (l.Slot3Visible ? 2 : 0);
}

int MinimumHeight(const TWindowLayout &l) {
    return 205 + l.FilterModifier + 100;
}

TWindowLayout Stretched(const TWindowLayout &layout, int clientWidth) {
    TWindowLayout l = layout;
    const int extra = clientWidth - layout.Width;
    if (extra <= 0)
        return l;
    // The deck side takes the odd pixel: 101 extra splits into 50 and 51.
    const int toList = extra / 2, toDeck = extra - toList;
    for (QRect *r : {&l.edDatabase, &l.DatabaseGrid})
        r->setWidth(r->width() + toList);
    // The slots' splitter images sit inside them and move with them.
    for (QRect *r : {&l.SetsGrid, &l.Slot1, &l.Slot2, &l.Slot3, &l.lbDeck})
        moveBy(*r, toList, 0);
    for (QRect *r : {&l.edDeck, &l.DeckGrid}) {
        moveBy(*r, toList, 0);
        r->setWidth(r->width() + toDeck);
    }
    for (QRect *r : {&l.GroupBox2, &l.bSearch})
        moveBy(*r, extra, 0);
    for (QRect *r : {&l.sbSimple, &l.sbAdvanced})
        moveBy(*r, toList, 0);
    l.Width = clientWidth;
    return l;
}

QRect PlaceKeptWindow(const QRect &stored, const QList<QRect> &screens, const QSize &minimum) {
    if (stored.isEmpty() || screens.isEmpty())
        return {};
    QRect screen = screens.first();
    qint64 most = 0;
    for (const QRect &candidate : screens) {
        const QRect common = candidate.intersected(stored);
        const qint64 area = qint64(common.width()) * common.height();
        // A strict comparison keeps the first screen on a tie or when nothing overlaps.
        if (area > most) {
            most = area;
            screen = candidate;
        }
    }
    // The screen bound comes last and wins over the minimum, which also keeps the upper limits of
    // the clamps below from falling under their lower ones.
    const QSize size = stored.size().expandedTo(minimum).boundedTo(screen.size());
    const int x = std::clamp(stored.x(), screen.left(), screen.left() + screen.width() - size.width());
    const int y = std::clamp(stored.y(), screen.top(), screen.top() + screen.height() - size.height());
    return {QPoint(x, y), size};
}

} // namespace quillmarch
