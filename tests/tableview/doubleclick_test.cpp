// Double-click on a card: tap or untap on a table, play from the hand.
#include "actions/CardStateFixture.h"

#include <QTest>
#include <gtest/gtest.h>

namespace {

// The form is shown at a fixed size with grid snapping and hand auto-arranging off, so cards keep
// the coordinates a test relies on. Setup ends with sent() to discard the lines queued so far,
// which would otherwise appear in the first command list a test compares.
struct DoubleClick : CardStateFixture {
    void SetUp() override {
        CardStateFixture::SetUp();
        f->ttHand->resize(600, 130);
        f->SnaptoGrid->setChecked(false);
        f->miAutoarrangeHand->setChecked(false);
        f->show();
        f->resize(1200, 900);
        f->FormResize();
        QCoreApplication::processEvents();
        f->Player[0].Name = "Red";
        t->picture("Bear", QColor(0, 160, 0));
        sent();
    }
    // Reading consumes: sent() hands over the lines since its last call, so a second call in the
    // same test sees only what happened after the first.
    QStringList commands() {
        QStringList out;
        for (const QString &line : sent())
            if (!line.startsWith("Chat|"))
                out.append(line);
        return out;
    }
    // The wait ends when ProcessingEffect clears or after two seconds, and its result is ignored,
    // so a test that depends on the flag checks it again itself.
    void dclick(QWidget *w, QPoint p) {
        QTest::mouseDClick(w, Qt::LeftButton, Qt::NoModifier, p);
        WaitUntil([&] { return !f->ProcessingEffect; }, 2000);
    }
};

} // namespace

TEST_F(DoubleClick, TapsTheCardOrEverySelectedCard) {
    put(100001);
    put(100002);
    put(100003);
    sent();
    dclick(f->Image32, {100, 120});
    EXPECT_TRUE(card(100001).Turned);
    EXPECT_FALSE(card(100002).Turned);
    EXPECT_EQ(commands(), QStringList({"TurnCard|0|1|100001|0|"}));
    EXPECT_FALSE(f->ProcessingEffect);
    EXPECT_FALSE(f->PerformingDoubleClick);
    EXPECT_EQ(f->Image32->LayerCount(), t->zone(1).Self.size()); // no drag copy left

    // Two selected cards: the double-click on one turns both, top first.
    card(100002).Selected = true;
    card(100003).Selected = true;
    dclick(f->Image32, {190, 120});
    EXPECT_TRUE(card(100002).Turned);
    EXPECT_TRUE(card(100003).Turned);
    // 100001 was turned by the first double-click and must not be toggled back by this one.
    EXPECT_TRUE(card(100001).Turned);
    EXPECT_EQ(commands(), QStringList({"TurnCard|0|1|100003|0|", "TurnCard|0|1|100002|0|"}));

    // Empty space: nothing; the guard waits for the next release on the table.
    QTest::mouseDClick(f->Image32, Qt::LeftButton, Qt::NoModifier, {550, 280});
    // The double-click above bypasses dclick, whose wait would run for a flag that only the click
    // below clears.
    EXPECT_TRUE(commands().isEmpty());
    QTest::mouseClick(f->Image32, Qt::LeftButton, Qt::NoModifier, {550, 280});
    EXPECT_FALSE(f->ProcessingEffect);
    EXPECT_TRUE(card(100001).Turned);
}

TEST_F(DoubleClick, PlaysAHandCardAtThePlaceItsTypeChooses) {
    t->create(image(0), 0, "Bear", 100010, 100, 60);
    t->create(image(0), 0, "Bear", 100011, 200, 60);
    card(100010, 0).Kind = "Basic Land - Forest";
    card(100011, 0).Kind = "Instant";
    sent();
    dclick(f->ttHand, {card(100010, 0).X, card(100010, 0).Y});
    ASSERT_TRUE(has(100010));
    EXPECT_FALSE(has(100010, 0));
    EXPECT_EQ(QPoint(card(100010).X, card(100010).Y), QPoint(110, 210));
    EXPECT_EQ(lastLine(), "Red plays Bear from the Hand.");

    dclick(f->ttHand, {card(100011, 0).X, card(100011, 0).Y});
    ASSERT_TRUE(has(100011));
    // The instant's place scales with the table, a third of each side plus 10 and 20, so it is
    // computed from the widget; the land's place above is the fixed point (110, 210).
    EXPECT_EQ(QPoint(card(100011).X, card(100011).Y),
              QPoint(f->Image32->width() / 3 + 10, f->Image32->height() / 3 + 20));
    EXPECT_FALSE(f->ProcessingEffect);
}
