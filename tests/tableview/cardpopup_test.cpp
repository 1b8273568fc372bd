// The card popup's items for each kind of card, and the mouse wheel.
#include "actions/CardStateFixture.h"
#include "tableview/PointerKit.h"

#include <QTimer>
#include <QWheelEvent>
#include <gtest/gtest.h>

namespace {

// Drives the form's handlers directly and reads the result from two sides: the visibility of the
// popup's actions and the command lines sent. Reading the lines also empties them, so each check
// sees only what happened since the last one.
struct CardPopup : CardStateFixture {
    void SetUp() override {
        CardStateFixture::SetUp();
        f->ttNet1->resize(600, 300);
        // Fixed sizes keep the coordinates used below inside the widgets: 550, 120 must lie in a
        // hand of 600 x 130.
        f->ttHand->resize(600, 130);
    }
    // Shown, the table is set up anew: the picture and name again.
    void showWindow() {
        f->show();
        f->Player[0].Name = "Red";
        t->picture("Bear", QColor(0, 160, 0));
        // Discards the lines sent so far, so that those from opening the window don't show up in a
        // later check.
        sent();
    }
    // The visible items of the popup, submenu items after their menu.
    QStringList shown() {
        QStringList out;
        // Visibility belongs to the action, so the list can be read without opening the menu. A
        // submenu counts as one name here: Counter1 inside pmCounters is checked separately.
        for (QAction *a : f->popupTable->actions()) {
            if (!a->isVisible() || a->isSeparator())
                continue;
            out.append(a->objectName());
        }
        return out;
    }
    void wheel(QPoint at, int delta, Qt::KeyboardModifiers mods = Qt::NoModifier) {
        f->Image32Wheel(f->Image32, Qt::NoButton, mods, at, delta);
    }
    QStringList commands() {
        QStringList out;
        for (const QString &line : sent())
            if (!line.startsWith("Chat|"))
                out.append(line);
        return out;
    }
};

} // namespace

TEST_F(CardPopup, ItemsFollowTheCard) {
    const QStringList ownTable = {"pmCreateArrow",
                                  "Tap1",
                                  "Attack1",
                                  "AttackWithoutTapping1",
                                  "DoesntUntapAsNormal1",
                                  "miBury",
                                  "Move11",
                                  "GainControl1",
                                  "Flip1",
                                  "pmCounters",
                                  "SetPT1",
                                  "ColorLace1",
                                  "pmSetNote",
                                  "miCreateCard",
                                  "miCreateToken",
                                  "miDuplicate"};
    put(100001);          // untapped
    put(100002, 1, true); // tapped
    put(100003);          // attacking
    card(100003).Attacking = true;
    put(100004);
    card(100004).Transform = "Other Face";
    put(100005);
    card(100005).Transform = "x"; // one character: no other face
    put(100010, 0);
    put(100011, 0);
    f->LastDrawnUID = 100011;
    t->f.CreateCard(f->ttNet1, 100, 120, "Bear", 200001, false, true, "", 1, t->zone(7), true, "M10", 1, "", "", false,
                    "", "");

    // Looks up where each card was put, so the rows need no coordinates of their own.
    auto at = [&](qint32 uid, int zone) {
        const TCard &c = card(uid, zone);
        return QPoint(c.X, c.Y);
    };
    struct Row {
        const char *what;
        TLayeredImage *image;
        qint32 uid;
        int zone;
        QStringList items;
        QString attackCaption;
    };
    QStringList tapped = ownTable;
    // Replaced in position rather than removed and appended, because the lists are compared in
    // order.
    tapped.replace(tapped.indexOf("Tap1"), "Untap1");
    tapped.removeAll("AttackWithoutTapping1");
    QStringList attacking = ownTable;
    attacking.removeAll("AttackWithoutTapping1");
    QStringList transform = ownTable;
    transform.prepend("pmTransform");
    const Row rows[] = {
        {"own untapped", f->Image32, 100001, 1, ownTable, "Attack"},
        {"own tapped", f->Image32, 100002, 1, tapped, "Attack"},
        {"own attacking", f->Image32, 100003, 1, attacking, "Unattack"},
        {"transform text", f->Image32, 100004, 1, transform, "Attack"},
        {"one-character transform", f->Image32, 100005, 1, ownTable, "Attack"},
        {"opponent's face-down card", f->ttNet1, 200001, 7, {"GainControl1", "Peek1", "pmSetNote"}, ""},
        {"own hand card", f->ttHand, 100010, 0, {"Move11", "Flip1", "pmSetNote"}, ""},
        {"own hand card last drawn", f->ttHand, 100011, 0, {"Move11", "miRevealLastDrawn", "Flip1", "pmSetNote"}, ""},
    };
    // All rows use the same popup, so each call must also undo what the one before set: after the
    // attacking card's "Unattack" the next row expects "Attack" again. ASSERT stops the test when
    // no card is found, since PopupCard would then not belong to the row.
    for (const Row &r : rows) {
        SCOPED_TRACE(r.what);
        const QPoint p = at(r.uid, r.zone);
        ASSERT_TRUE(f->PrepareCardPopup(r.image, p.x(), p.y()));
        EXPECT_EQ(f->PopupCard.UniqueID, r.uid);
        EXPECT_EQ(f->PopupCard.Location, r.zone);
        EXPECT_EQ(shown(), r.items);
        if (!QString(r.attackCaption).isEmpty())
            EXPECT_EQ(f->Attack1->text(), r.attackCaption);
    }
    // Inside "Counters" only "Set Counters" has its own rule.
    EXPECT_FALSE(f->Counter1->isVisible());
    // The last row left the popup set for a hand card. Preparing it for a table card has to show
    // the counter item again and hide the one for the last drawn card.
    ASSERT_TRUE(f->PrepareCardPopup(f->Image32, 100, 120));
    EXPECT_TRUE(f->Counter1->isVisible());
    EXPECT_FALSE(f->miRevealLastDrawn->isVisible());
    EXPECT_TRUE(f->ReturntoHand1->isVisible());

    // Empty table space opens nothing; empty hand space offers "Show Hand".
    EXPECT_FALSE(f->PrepareCardPopup(f->Image32, 550, 280));
    ASSERT_TRUE(f->PrepareCardPopup(f->ttHand, 550, 120));
    EXPECT_EQ(shown(), QStringList({"pmSetNote", "pmShowHand"}));
}

TEST_F(CardPopup, ARightReleaseOnACardOpensThePopupAtThePointer) {
    showWindow();
    put(100001, 1, true);
    press(f->Image32, {100, 120}, Qt::RightButton);
    release(f->Image32, {100, 120}, Qt::RightButton);
    EXPECT_TRUE(f->popupTable->isVisible());
    EXPECT_EQ(f->PopupCard.UniqueID, 100001);
    EXPECT_TRUE(f->Untap1->isVisible());
    // Hidden by hand, or the popup from the first release would still be visible at the next
    // check.
    f->popupTable->hide();
    // Empty table space: no popup.
    release(f->Image32, {f->Image32->width() - 10, f->Image32->height() - 10}, Qt::RightButton);
    EXPECT_FALSE(f->popupTable->isVisible());
}

TEST_F(CardPopup, WheelStepsAreLimitedToOneIn200ms) {
    put(100001, 1, false, false, "2/2");
    sent();
    // Five full notches arrive without a pause; the first starts CounterTime and the other four
    // fall within it, so the counters end at 1 and not 5.
    for (int i = 0; i < 5; ++i)
        wheel({100, 120}, 120);
    EXPECT_EQ(commands(), QStringList({"SetCounters|0|1|100001|1|"}));
    EXPECT_EQ(card(100001).Counters, "1");

    WaitUntil([&] { return !f->CounterTime->isActive(); }, 1000);
    // Counting down from 1 sends an empty value rather than 0.
    wheel({100, 120}, -120);
    EXPECT_EQ(commands(), QStringList({"SetCounters|0|1|100001||"}));

    // Shift: +1/+1 only in power and toughness; Ctrl: -1/-1.
    WaitUntil([&] { return !f->CounterTime->isActive(); }, 1000);
    wheel({100, 120}, 120, Qt::ShiftModifier);
    EXPECT_EQ(commands(), QStringList({"SetPT|0|1|100001|3/3|"}));
    EXPECT_EQ(card(100001).Counters, "");
    WaitUntil([&] { return !f->CounterTime->isActive(); }, 1000);
    // With Ctrl the direction is reversed: wheel up takes 3/3 to 2/2, and wheel down below brings
    // 3/3 back.
    wheel({100, 120}, 120, Qt::ControlModifier);
    EXPECT_EQ(commands(), QStringList({"SetPT|0|1|100001|2/2|"}));
    WaitUntil([&] { return !f->CounterTime->isActive(); }, 1000);
    wheel({100, 120}, -120, Qt::ControlModifier);
    EXPECT_EQ(commands(), QStringList({"SetPT|0|1|100001|3/3|"}));

    // A touchpad's small deltas make one step once they add up to a notch.
    WaitUntil([&] { return !f->CounterTime->isActive(); }, 1000);
    // 3 x 30 = 90 stays below the 120 of a notch. The real event below adds the last 30, so the
    // sum is carried across both ways in.
    for (int i = 0; i < 3; ++i)
        wheel({100, 120}, 30);
    EXPECT_TRUE(commands().isEmpty());
    // A real wheel event reaches the table the same way.
    QWheelEvent e(QPointF(100, 120), QPointF(f->Image32->mapToGlobal(QPoint(100, 120))), QPoint(), QPoint(0, 30),
                  Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
    QCoreApplication::sendEvent(f->Image32, &e);
    EXPECT_EQ(commands(), QStringList({"SetCounters|0|1|100001|1|"}));
}

TEST_F(CardPopup, WheelChangesOnlyTheCardUnderThePointer) {
    put(100001);
    sent();
    // The last press found the card; then an arrow is being drawn.
    f->CardMouseDown(f->Image32, 100, 120, t->zone(1));
    ASSERT_EQ(f->DownUID, 100001);
    // DownUID still names the card here, so the check shows that an earlier press is not enough to
    // change it while an arrow is drawn.
    f->PerformingArrow = true;
    wheel({100, 120}, 120);
    f->PerformingArrow = false;
    // Only the right button held: the card is not looked for.
    f->Image32Wheel(f->Image32, Qt::RightButton, Qt::NoModifier, {100, 120}, 120);
    // Over empty space.
    wheel({500, 250}, 120);
    // One check covers all three attempts: each turns the wheel up, so no step could cancel
    // another.
    EXPECT_TRUE(commands().isEmpty());
    EXPECT_EQ(card(100001).Counters, "");
}
