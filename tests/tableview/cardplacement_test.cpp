// Where a card double-clicked in the hand lands on the own table.
#include "tableview/CardPlacement.h"

#include <QRect>
#include <gtest/gtest.h>

namespace {

// Cards of 80 x 111 centred on their places.
TOccupied cards(const QList<QPoint> &centres) {
    // The lambda keeps its own copy of the centres, so a predicate built from a temporary list
    // stays usable after the call. The right and bottom edges are inclusive: a card at 100, 190
    // covers x 60 to 139 and y 135 to 245.
    return [centres](int x, int y) {
        for (const QPoint &c : centres)
            if (QRect(c.x() - 40, c.y() - 55, 80, 111).contains(x, y))
                return true;
        return false;
    };
}

const TOccupied none = [](int, int) { return false; };
const TOccupied all = [](int, int) { return true; };

} // namespace

TEST(CardPlacement, FreePlaceScanFindsTheEndOfTheFirstFreeRun) {
    EXPECT_EQ(FreePlaceScan(none, 190, 0, 600, 60, {573, 190}), QPoint(100, 190));
    // A card over x 60..139: the run starts again at 140 and passes 60 at 200.
    EXPECT_EQ(FreePlaceScan(cards({{100, 190}}), 190, 0, 600, 60, {573, 190}), QPoint(200, 190));
    // With no free column at all, the last argument comes back unchanged: it is the fallback
    // place.
    EXPECT_EQ(FreePlaceScan(all, 190, 0, 600, 60, {573, 190}), QPoint(573, 190));
    // Halves snap to even tens: 245 -> 240.
    EXPECT_EQ(FreePlaceScan([](int x, int) { return x <= 204; }, 190, 0, 600, 40, {0, 0}), QPoint(240, 190));
}

TEST(CardPlacement, TwoRowScanPrefersTheFirstRowAtEqualX) {
    EXPECT_EQ(FreePlaceScanTwoRows(none, 190, 270, 560, 800, 40, {773, 190}), QPoint(600, 190));
    // Only row 190 is blocked, at every x. Both rows would give 560 + 40 = 600, so the answer
    // differs from the one above in y alone.
    const TOccupied rowAFull = [](int, int y) { return y == 190; };
    EXPECT_EQ(FreePlaceScanTwoRows(rowAFull, 190, 270, 560, 800, 40, {773, 190}), QPoint(600, 270));
    EXPECT_EQ(FreePlaceScanTwoRows(all, 190, 270, 560, 800, 40, {773, 190}), QPoint(773, 190));
}

TEST(CardPlacement, PlaceByTypeAndNamesakes) {
    const int W = 800, H = 300;
    // Builds n namesakes at one x, 20 pixels apart downwards from 190: n = 3 gives y 190, 210 and
    // 230.
    auto column = [](const QString &name, int x, int n) {
        QList<TTableCardPlace> out;
        for (int i = 0; i < n; ++i)
            out.append({name, x, 190 + 20 * i});
        return out;
    };
    struct Row {
        const char *what;
        QString kind, name;
        QList<TTableCardPlace> table;
        TOccupied occupied;
        QPoint place;
    };
    const QList<TTableCardPlace> three = column("Forest", 300, 3);
    const QList<TTableCardPlace> four = column("Forest", 300, 4);
    // The extra card at 100 takes the place an empty land row would give. Columns 60 to 139 and
    // 260 to 339 are covered, so the gap starts at 140 and the expected 200 lies 60 further on.
    const TOccupied fourCards = cards({{300, 190}, {300, 210}, {300, 230}, {300, 250}, {100, 190}});
    const TOccupied leftRow30 = [W](int x, int y) { return y == 30 && x < W / 2; };
    // Both creature rows are blocked left of W / 2 = 400. The first free column is 400, and the
    // expected place 440 lies 40 beyond it, back on row 30.
    const TOccupied leftRows = [W](int x, int y) { return (y == 30 || y == 110) && x < W / 2; };
    const Row rows[] = {
        {"instant", "Instant", "Shock", {}, none, {W / 3, H / 3}},
        {"land on an empty row", "Basic Land - Forest", "Forest", {}, none, {100, 190}},
        {"land joins a column of three", "Basic Land - Forest", "Forest", three, cards({{300, 200}}), {300, 230}},
        {"land opens a new place beside a full column", "Basic Land - Forest", "Forest", four, fourCards, {200, 190}},
        {"artifact on the right", "Artifact", "Mox", {}, none, {600, 190}},
        {"enchantment joins its namesake", "Enchantment", "Aura", {{"Aura", 650, 270}}, none, {650, 270}},
        {"artifact land without namesake stays on the land row", "Artifact Land", "Vault", {}, none, {100, 190}},
        {"creature in the left half of row 30", "Creature - Bear", "Bear", {}, none, {100, 30}},
        {"creature on row 110 when row 30 is full", "Creature - Bear", "Bear", {}, leftRow30, {100, 110}},
        {"creature right of the middle when both are full", "Creature - Bear", "Bear", {}, leftRows, {440, 30}},
        {"artifact creature is a creature", "Artifact Creature", "Golem", {}, none, {100, 30}},
    };
    // EXPECT lets the remaining rows run after a failure, and the label names the row that failed.
    for (const Row &r : rows)
        EXPECT_EQ(HandCardPlace(r.kind, r.name, r.table, W, H, r.occupied), r.place) << r.what;
}
