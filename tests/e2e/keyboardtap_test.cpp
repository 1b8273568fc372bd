// The keyboard's tap (Ctrl+Shift+T): the card under the pointer, or the
// selected cards, turn as a double-click turns them, and the other table
// shows them turned too.
#include "core/ui/Instance.h"
#include "core/ui/MainUnit.h"
#include "platform/ui/LayeredImage.h"
#include "support/TwoTables.h"

#include <QAction>
#include <QCursor>
#include <QLineEdit>
#include <QMenu>
#include <QTest>
#include <gtest/gtest.h>

namespace {

struct KeyboardTap : ::testing::Test {
    TwoTables t;

    void SetUp() override {
        ASSERT_TRUE(t.ConnectSockets());
        TForm1 &h = t.H();
        // As a player has it: the window shown and active, a game on the table.
        h.show();
        h.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&h));
        h.Action1->menuAction()->setVisible(true);
        for (TForm1 *f : {&t.H(), &t.J()}) {
            f->Image32->resize(600, 260);
            f->ttNet1->resize(600, 260);
        }
        for (int i = 0; i < 3; ++i) {
            place(t.H(), t.H().Image32, 1, 100001 + i, 0, 100 + 120 * i);
            place(t.J(), t.J().ttNet1, 7, 100001 + i, 0, 100 + 120 * i);
        }
        place(t.H(), t.H().ttNet1, 7, 200001, 1, 200);
        place(t.J(), t.J().Image32, 1, 200001, 1, 200);
    }
    void place(TForm1 &f, TLayeredImage *image, int zone, qint32 uid, qint32 owner, int x) {
        f.CreateCard(image, x, 130, "Bear", uid, false, false, "", owner, f.Player[f.PlayerNumber].Tabletop.Deck[zone],
                     true, "M10", owner, "", "2/2", false, "", "");
    }
    TCard &card(TForm1 &f, int zone, qint32 uid) {
        TDeck &deck = f.Player[f.PlayerNumber].Tabletop.Deck[zone];
        return deck.Self[f.FindIndexByID(deck, uid)];
    }
    double angle(TForm1 &f, TLayeredImage *image, int zone, qint32 uid) {
        return image->Layer(f.FindIndexByID(f.Player[f.PlayerNumber].Tabletop.Deck[zone], uid)).Angle;
    }
    // The host's card as each table shows it: turned, and its layer lying so.
    bool turnedOnBoth(qint32 uid, bool turned) {
        return card(t.H(), 1, uid).Turned == turned && card(t.J(), 7, uid).Turned == turned &&
               angle(t.H(), t.H().Image32, 1, uid) == (turned ? 270 : 0) &&
               angle(t.J(), t.J().ttNet1, 7, uid) == (turned ? 270 : 0);
    }
    void pointAt(TLayeredImage *image, QPoint at) { QCursor::setPos(image->mapToGlobal(at)); }
    // The key as a player presses it, the chat input holding the focus.
    void pressTap() { QTest::keyClick(t.H().Edit1, Qt::Key_T, Qt::ControlModifier | Qt::ShiftModifier); }
};

} // namespace

TEST_F(KeyboardTap, TheCardUnderThePointerTurnsOnBothTables) {
    pointAt(t.H().Image32, QPoint(220, 130));
    if (QCursor::pos() != t.H().Image32->mapToGlobal(QPoint(220, 130)))
        GTEST_SKIP() << "this platform does not move the pointer";
    pressTap();
    ASSERT_TRUE(WaitUntil([&] { return turnedOnBoth(100002, true); }));
    EXPECT_TRUE(turnedOnBoth(100001, false));
    EXPECT_TRUE(turnedOnBoth(100003, false));
    EXPECT_TRUE(WaitUntil([&] { return ChatLines(t.J()).last() == "Red taps Bear."; }));
    // Pressed again, it untaps, here and there.
    pressTap();
    ASSERT_TRUE(WaitUntil([&] { return turnedOnBoth(100002, false); }));
    EXPECT_TRUE(WaitUntil([&] { return ChatLines(t.J()).last() == "Red untaps Bear."; }));
    // The other player's card is not the player's to turn.
    pointAt(t.H().ttNet1, QPoint(200, 130));
    pressTap();
    PumpEvents(100);
    EXPECT_FALSE(card(t.H(), 7, 200001).Turned);
    EXPECT_FALSE(card(t.J(), 1, 200001).Turned);
}

TEST_F(KeyboardTap, SelectedCardsTurnTogether) {
    TForm1 &h = t.H();
    for (qint32 uid : {100001, 100003})
        h.SelectCard(h.Image32, h.Player[0].Tabletop.Deck[1], uid);
    // The pointer over no card: the selected ones turn.
    pointAt(h.Image32, QPoint(590, 20));
    pressTap();
    ASSERT_TRUE(WaitUntil([&] { return turnedOnBoth(100001, true) && turnedOnBoth(100003, true); }));
    EXPECT_TRUE(turnedOnBoth(100002, false));
    // The pointer over a selected card: that card and the other selected one.
    for (qint32 uid : {100001, 100003})
        h.SelectCard(h.Image32, h.Player[0].Tabletop.Deck[1], uid);
    pointAt(h.Image32, QPoint(100, 130));
    if (QCursor::pos() != h.Image32->mapToGlobal(QPoint(100, 130)))
        GTEST_SKIP() << "this platform does not move the pointer";
    pressTap();
    ASSERT_TRUE(WaitUntil([&] { return turnedOnBoth(100001, false) && turnedOnBoth(100003, false); }));
    EXPECT_TRUE(turnedOnBoth(100002, false));
    // The menu item says which key it answers.
    EXPECT_EQ(h.miTapUntapCard->shortcut(), QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_T));
}
