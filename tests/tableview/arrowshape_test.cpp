// The arrow's outline and the origin of each image's segment.
#include "tableview/ArrowShape.h"

#include <gtest/gtest.h>

TEST(ArrowShape, SevenPointsFromOriginToTip) {
    const QPolygonF right = ArrowShape({0, 0}, {100, 0});
    // Index 0 is the tip, 1 and 6 the head's wings, 2 and 5 its neck, 3 and 4 the shaft's end at
    // the origin. The wings lie 16 behind the tip and 16 aside, the neck 12 behind and 3 aside.
    const QPolygonF expected({{100, 0}, {84, -16}, {88, -3}, {0, -3}, {0, 3}, {88, 3}, {84, 16}});
    ASSERT_EQ(right.size(), 7);
    for (int i = 0; i < 7; ++i) {
        EXPECT_NEAR(right[i].x(), expected[i].x(), 1e-9) << i;
        EXPECT_NEAR(right[i].y(), expected[i].y(), 1e-9) << i;
    }
    // Pointing down, the side vector turns: the head's wings lie left and right.
    const QPolygonF down = ArrowShape({10, 20}, {10, 120});
    EXPECT_NEAR(down[1].x(), 26, 1e-9);
    EXPECT_NEAR(down[1].y(), 104, 1e-9);
    EXPECT_NEAR(down[6].x(), -6, 1e-9);
    EXPECT_NEAR(down[3].x(), 13, 1e-9);

    // Fixed point with 16 fraction bits: 100 * 65536 = 6553600 and -3 * 65536 = -196608.
    const QList<QPoint> fixed = ArrowShapeFixed({0, 0}, {100, 0});
    EXPECT_EQ(fixed[0], QPoint(6553600, 0));
    EXPECT_EQ(fixed[3], QPoint(0, -196608));
}

// Two equal points give no direction to lay the head along, so the result is empty and not seven
// points.
TEST(ArrowShape, ZeroLengthHasNoShape) {
    EXPECT_TRUE(ArrowShape({40, 40}, {40, 40}).isEmpty());
    EXPECT_TRUE(ArrowShapeFixed({40, 40}, {40, 40}).isEmpty());
}

TEST(ArrowShape, SegmentOriginsAndLayersPerStartAndImage) {
    struct Row {
        int start, image;
        double originY;
        int nearer;
        double shift;
        bool own, bar, net;
    };
    const double Fy = 150, Hn = 260, Hb = 48;
    // An origin may lie outside its image: 7 on 1 gives 150 - 260 - 48 + 37 = -121. Origins are
    // not exactly one shift apart: from 1 on 1 to 1 on 2 the origin goes from 116 to 161, by 45,
    // while the shift is 48.
    const Row rows[] = {
        {1, 1, Fy - 34, -1, 0, true, false, false},          {1, 2, Fy + Hb - 37, 1, -Hb, true, true, false},
        {1, 7, Fy + Hb + Hn - 35, 2, -Hn, true, true, true}, {7, 7, Fy + 34, -1, 0, false, false, true},
        {7, 2, Fy - Hn + 34, 7, Hn, false, true, true},      {7, 1, Fy - Hn - Hb + 37, 2, Hb, true, true, true},
    };
    for (const Row &r : rows) {
        const TArrowSegment s = ArrowSegmentFor(r.start, r.image, Fy, Hn, Hb);
        SCOPED_TRACE(testing::Message() << r.start << " on " << r.image);
        ASSERT_TRUE(s.valid);
        EXPECT_EQ(s.originY, r.originY);
        EXPECT_EQ(s.nearerZone, r.nearer);
        EXPECT_EQ(s.shiftY, r.shift);
        EXPECT_EQ(s.show[0], r.own);
        EXPECT_EQ(s.show[1], r.bar);
        EXPECT_EQ(s.show[2], r.net);
    }
    EXPECT_FALSE(ArrowSegmentFor(1, 0, Fy, Hn, Hb).valid); // the hand draws no arrow
    EXPECT_FALSE(ArrowSegmentFor(3, 1, Fy, Hn, Hb).valid);
}
