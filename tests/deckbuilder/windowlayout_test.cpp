#include "deckbuilder/WindowLayout.h"

#include <algorithm>
#include <cstdlib>
#include <gtest/gtest.h>
#include <string>

using namespace quillmarch;

TEST(WindowLayout, StoredSlotWidthReplaysAsOneDrag) {
    const struct {
        int width, height, windowGain, boxShift;
    } rows[] = {
        {300, 422, 94, 34},   // dx 67: 94.39 and 33.5 -> 34 (even)
        {200, 282, -46, -16}, // dx -33: -46.49 and -16.5 -> -16 (even)
        {302, 425, 97, 34},   // dx 69: 34.5 -> 34, where rounding half up gives 35
        {198, 279, -49, -18}, // dx -35: -17.5 -> -18
        {233, 328, 0, 0},
    };
    for (const auto &r : rows) {
        TWindowLayout l;
        const TWindowLayout design;
        SplitterMove(l, r.width - l.Slot1.width());
        EXPECT_EQ(l.Slot1.size(), QSize(r.width, r.height)) << r.width;
        EXPECT_EQ(l.Height - design.Height, r.windowGain) << r.width;
        EXPECT_EQ(l.Width - design.Width, r.width - 233) << r.width;
        EXPECT_EQ(l.sbSimple.x() - design.sbSimple.x(), r.boxShift) << r.width;
        EXPECT_EQ(l.sbAdvanced.x() - design.sbAdvanced.x(), r.boxShift) << r.width;
        // Everything right of the slot follows its edge; the lower controls move down.
        EXPECT_EQ(l.DeckGrid.x() - design.DeckGrid.x(), r.width - 233);
        EXPECT_EQ(l.bSearch.topLeft() - design.bSearch.topLeft(), QPoint(r.width - 233, r.windowGain));
        EXPECT_EQ(l.GroupBox1.y() - design.GroupBox1.y(), r.windowGain);
        EXPECT_EQ(l.DatabaseGrid.height() - design.DatabaseGrid.height(), r.windowGain);
        EXPECT_EQ(l.sbSimple.y(), l.GroupBox1.y() - 10);
        EXPECT_EQ(l.sbAdvanced.y(), l.GroupBox1.y());
        // Slots stack 2 pixels apart at slot 1's size; the splitter spans slot 1.
        EXPECT_EQ(l.Slot2.y(), l.Slot1.y() + l.Slot1.height() + 2);
        EXPECT_EQ(l.Slot3.y(), l.Slot2.y() + l.Slot2.height() + 2);
        EXPECT_EQ(l.Slot3.size(), l.Slot1.size());
        EXPECT_EQ(l.vSplitter.height(), l.Slot1.height());
        EXPECT_EQ(l.vSplitter.x() - design.vSplitter.x(), r.width - 233);
    }
}

TEST(WindowLayout, PixelByPixelDragGainsOnePixelEachAndKeepsBoxes) {
    TWindowLayout l;
    const TWindowLayout design;
    for (int i = 0; i < 10; ++i)
        SplitterMove(l, 1);
    EXPECT_EQ(l.Slot1.size(), QSize(243, 338));
    EXPECT_EQ(l.sbSimple.x(), design.sbSimple.x());
    EXPECT_EQ(l.sbAdvanced.x(), design.sbAdvanced.x());
}

TEST(WindowLayout, SplitterIsClamped) {
    TWindowLayout l;
    EXPECT_EQ(ClampSplitterDx(l, -500), MinSlotWidth - 233);
    EXPECT_EQ(ClampSplitterDx(l, 100000), MaxSlotWidth - 233);
    EXPECT_EQ(ClampSplitterDx(l, 10), 10);
    SplitterMove(l, ClampSplitterDx(l, -500));
    EXPECT_EQ(l.Slot1.width(), MinSlotWidth);
    EXPECT_GT(l.Slot1.height(), 0);
}

TEST(WindowLayout, ResizePlacesControlsAndShowsSlots) {
    TWindowLayout l;
    EXPECT_EQ(FormResize(l), 0);
    EXPECT_EQ(l.DatabaseGrid.height(), 279);
    EXPECT_EQ(l.SetsGrid.height(), 279);
    EXPECT_EQ(l.DeckGrid.height(), 279);
    EXPECT_EQ(l.GroupBox1.y(), 352);
    EXPECT_EQ(l.GroupBox2.y(), 352);
    EXPECT_EQ(l.bAll.y(), 461);
    EXPECT_EQ(l.bSearch.y(), 461);
    EXPECT_EQ(l.sbAdvanced.y(), 340);
    EXPECT_EQ(l.sbSimple.y(), 342);
    EXPECT_EQ(l.lbDatabase.y(), 327);
    EXPECT_EQ(l.lbDeck.y(), 327);
    EXPECT_EQ(l.Width, 632); // the columns' widths plus 5

    l.FilterModifier = 23;
    FormResize(l);
    EXPECT_EQ(l.DatabaseGrid.height(), 256);
    EXPECT_EQ(l.bAll.y(), 45 + 256 + 28 + 86 + 23 + 23);

    // Slot 2 shows once slots 1 and 2, less 10, end above the grid's bottom.
    const struct { int height, visible; } rows[] = {{806, 0}, {807, 1}, {1134, 1}, {1135, 3}};
    for (const auto &r : rows) {
        TWindowLayout t;
        t.Height = r.height;
        EXPECT_EQ(FormResize(t), r.visible) << r.height;
        EXPECT_EQ(t.Slot2Visible, (r.visible & 1) != 0);
        EXPECT_EQ(t.Slot3Visible, (r.visible & 2) != 0);
    }
}

TEST(WindowLayout, WiderWindowGivesItsRoomToTheLists) {
    // Design size, a widened slot, and filter rows; each at several widths.
    TWindowLayout wide;
    SplitterMove(wide, 67);
    FormResize(wide);
    TWindowLayout filters;
    filters.FilterModifier = 23;
    FormResize(filters);
    TWindowLayout design;
    FormResize(design);
    for (const TWindowLayout *base : {&design, &wide, &filters}) {
        const TWindowLayout &b = *base;
        for (const int extra : {-40, 0, 1, 2, 101, 368, 1000}) {
            const TWindowLayout l = Stretched(b, b.Width + extra);
            const int room = std::max(extra, 0);
            const std::string at = std::to_string(b.Width) + " + " + std::to_string(extra);
            EXPECT_EQ(l.Width, b.Width + room) << at;
            // All the room goes to the two lists, shared fairly.
            const int toList = l.DatabaseGrid.width() - b.DatabaseGrid.width();
            const int toDeck = l.DeckGrid.width() - b.DeckGrid.width();
            EXPECT_EQ(toList + toDeck, room) << at;
            EXPECT_LE(std::abs(toList - toDeck), 1) << at;
            // The find box over the list and the sets keeps spanning both.
            EXPECT_EQ(l.edDatabase.right(), l.SetsGrid.right()) << at;
            EXPECT_EQ(l.edDeck.width(), l.DeckGrid.width()) << at;
            // Left to right without overlap: list, sets, slot, deck.
            EXPECT_EQ(l.SetsGrid.x(), l.DatabaseGrid.x() + l.DatabaseGrid.width()) << at;
            EXPECT_EQ(l.Slot1.x() - (l.SetsGrid.x() + l.SetsGrid.width()), 3) << at;
            EXPECT_EQ(l.DeckGrid.x() - (l.Slot1.x() + l.Slot1.width()), 3) << at;
            EXPECT_EQ(l.Slot2.x(), l.Slot1.x()) << at;
            EXPECT_EQ(l.Slot3.x(), l.Slot1.x()) << at;
            EXPECT_EQ(l.lbDeck.x() - l.DeckGrid.x(), b.lbDeck.x() - b.DeckGrid.x()) << at;
            // The right-hand controls keep their distance to the right edge.
            for (auto r : {&TWindowLayout::DeckGrid, &TWindowLayout::GroupBox2, &TWindowLayout::bSearch})
                EXPECT_EQ(l.Width - (l.*r).right(), b.Width - (b.*r).right()) << at;
            // The search boxes stay centred between the button groups.
            const int gapLeft = l.sbAdvanced.x() - l.GroupBox1.right();
            const int gapRight = l.GroupBox2.x() - l.sbAdvanced.right();
            EXPECT_LE(std::abs((gapLeft - gapRight) -
                               ((b.sbAdvanced.x() - b.GroupBox1.right()) - (b.GroupBox2.x() - b.sbAdvanced.right()))),
                      1)
                << at;
            // Heights and everything left of the list's edge stay as laid out.
            EXPECT_EQ(l.DatabaseGrid.height(), b.DatabaseGrid.height()) << at;
            EXPECT_EQ(l.Slot1.size(), b.Slot1.size()) << at;
            EXPECT_EQ(l.GroupBox1, b.GroupBox1) << at;
            EXPECT_EQ(l.bAll, b.bAll) << at;
            EXPECT_EQ(l.vSplitter, b.vSplitter) << at;
        }
    }
}
