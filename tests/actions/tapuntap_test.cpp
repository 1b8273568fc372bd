// Tapping, untapping and attacking by popup and menu on one table.
#include "CardStateFixture.h"
#include "core/ui/MainUnit.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QTest>
#include <QTimer>

namespace {
using TapUntap = CardStateFixture;
}

TEST_F(TapUntap, PopupTapAndUntapPerCase) {
    struct Row {
        const char *name;
        bool turned, flipped;
        qint32 controller;
        QString phase, points;
        bool attacking;
        QStringList commands; // besides the chat command
        QString line;         // "" = none
        QString sound;
        bool turnedAfter, attackingAfter;
    } rows[] = {
        {"untapped",
         false,
         false,
         0,
         "Main",
         "2/2",
         false,
         {"TurnCard|0|1|100001|0|"},
         "Red taps Bear.",
         "Tap.wav",
         true,
         false},
        {"tapped",
         true,
         false,
         0,
         "Main",
         "",
         false,
         {"TurnCard|0|1|100001|-1|"},
         "Red untaps Bear.",
         "Untap.wav",
         false,
         false},
        {"face down",
         false,
         true,
         0,
         "None",
         "",
         false,
         {"TurnCard|0|1|100001|0|"},
         "Red taps a flipped card.",
         "Tap.wav",
         true,
         false},
        {"controlled by the other player", false, false, 1, "Main", "", false, {}, "", "", false, false},
        {"attack phase with power",
         false,
         false,
         0,
         "DeclareAttackers",
         "2/2",
         false,
         {"Attack|0|1|100001|0|", "TurnCard|0|1|100001|0|"},
         "Red attacks with Bear.",
         "Tap.wav",
         true,
         true},
        {"attack phase again withdraws",
         true,
         false,
         0,
         "StartCombat",
         "2/2",
         true,
         {"Attack|0|1|100001|-1|", "TurnCard|0|1|100001|-1|"},
         "Red unattacks with Bear.",
         "Untap.wav",
         false,
         false},
        {"attack phase without power taps",
         false,
         false,
         0,
         "StartCombat",
         "",
         false,
         {"TurnCard|0|1|100001|0|"},
         "Red taps Bear.",
         "Tap.wav",
         true,
         false},
    };
    int sounds = 0;
    for (const Row &r : rows) {
        SCOPED_TRACE(r.name);
        f->Image32->ClearLayers();
        t->zone(1).Self.clear();
        put(100001, 1, r.turned, r.flipped, r.points);
        card(100001).Controller = std::uint8_t(r.controller);
        card(100001).Attacking = r.attacking;
        f->CurrentPhase = r.phase;
        sent();
        const int chatBefore = int(ChatLines(*f).size());
        popup(100001);
        f->Tap1Click();

        QStringList expected = r.commands;
        if (!r.line.isEmpty())
            expected.append("Chat|Game|" + r.line + "|");
        EXPECT_EQ(sent(), expected);
        if (r.line.isEmpty()) {
            EXPECT_EQ(ChatLines(*f).size(), chatBefore);
        } else {
            EXPECT_EQ(lastLine(), r.line);
            ++sounds;
            EXPECT_EQ(played(sounds).value(sounds - 1), r.sound);
        }
        EXPECT_EQ(card(100001).Turned, r.turnedAfter);
        EXPECT_EQ(card(100001).Attacking, r.attackingAfter);
        EXPECT_EQ(angle(100001), r.turnedAfter ? 270 : 0);
        EXPECT_FALSE(f->ProcessingEffect);
    }
    EXPECT_EQ(played().size(), sounds);
}

TEST_F(TapUntap, SelectedCardsEachToggleByTheirOwnState) {
    put(100001);
    put(100002, 1, true);
    put(100003);
    card(100001).Selected = card(100002).Selected = true;
    popup(100002);
    f->Untap1Click();
    EXPECT_TRUE(card(100001).Turned);
    EXPECT_FALSE(card(100002).Turned);
    EXPECT_FALSE(card(100003).Turned);
    EXPECT_EQ(sent(), QStringList({"TurnCard|0|1|100002|-1|", "Chat|Game|Red untaps Bear.|", "TurnCard|0|1|100001|0|",
                                   "Chat|Game|Red taps Bear.|"}));
}

TEST_F(TapUntap, AttackWithoutTappingAnnouncesEachTimeAndNeverTaps) {
    put(100001, 1, false, false, "1/1");
    popup(100001);
    f->AttackWithoutTapping1Click();
    f->AttackWithoutTapping1Click();
    EXPECT_TRUE(card(100001).Attacking);
    EXPECT_FALSE(card(100001).Turned);
    const QStringList once = {"Attack|0|1|100001|0|", "Chat|Game|Red attacks with Bear.|"};
    EXPECT_EQ(sent(), once + once);

    // "Attack" on the attacker withdraws it; it was never tapped, so no turn.
    f->Attack1Click();
    EXPECT_FALSE(card(100001).Attacking);
    EXPECT_EQ(sent(), QStringList({"Attack|0|1|100001|-1|", "Chat|Game|Red unattacks with Bear.|"}));
}

TEST_F(TapUntap, UntapMyCardsByOwnerAndUntapsFlag) {
    f->Action1->menuAction()->setVisible(true);
    put(100001, 1, true);  // untaps
    put(100002, 1, true);  // does not untap as normal
    put(100003, 1, false); // already upright
    put(100004, 1, true);  // the other player's
    card(100001).Attacking = card(100002).Attacking = true;
    card(100002).Untaps = false;
    card(100004).Owner = 1;
    put(100005, 7, true); // own card the other player controls, on its table
    card(100005, 7).Controller = 1;
    sent();

    f->miUntap->trigger();
    EXPECT_FALSE(card(100001).Turned);
    EXPECT_FALSE(card(100001).Attacking);
    EXPECT_EQ(angle(100001), 0);
    EXPECT_TRUE(card(100002).Turned);
    EXPECT_TRUE(card(100002).Attacking);
    EXPECT_EQ(angle(100002), 270);
    EXPECT_TRUE(card(100004).Turned);
    EXPECT_FALSE(card(100005, 7).Turned);
    EXPECT_EQ(sent(), QStringList({"Chat|Game|Red untaps all of Red's cards.|", "Attack|0|1|100001|-1|",
                                   "TurnCard|0|1|100001|-1|", "Attack|0|7|100005|-1|", "TurnCard|0|7|100005|-1|"}));
    EXPECT_EQ(played(2), QStringList({"Untap.wav", "Untap.wav"}));

    // Nothing tapped: the line all the same. Without a game: nothing at all.
    f->miUntap->trigger();
    EXPECT_EQ(sent(), QStringList({"Chat|Game|Red untaps all of Red's cards.|"}));
    f->Action1->menuAction()->setVisible(false);
    f->miUntap->trigger();
    EXPECT_TRUE(sent().isEmpty());
}

TEST_F(TapUntap, CtrlUUntapsMyCards) {
    f->Action1->menuAction()->setVisible(true);
    f->show(); // resets the table
    f->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(f));
    f->Player[0].Name = "Red";
    put(100001, 1, true);
    put(100002, 1, true);
    int takeTurn = 0;
    QObject::connect(f->miTakeTurnAndUntap, &QAction::triggered, [&] { ++takeTurn; });
    sent();

    // The chat input has the focus, and on X11 desktops line editing takes
    // Ctrl+U to clear the line, as this stand-in does on any platform.
    struct TLineEditingKeys : QObject {
        bool eventFilter(QObject *, QEvent *e) override {
            auto *key = static_cast<QKeyEvent *>(e);
            if (e->type() == QEvent::ShortcutOverride && key->key() == Qt::Key_U &&
                key->modifiers() == Qt::ControlModifier)
                e->accept();
            return false;
        }
    } lineEditing;
    f->Edit1->installEventFilter(&lineEditing);
    // The key as a player presses it, from the chat input and from the table.
    QTest::keyClick(f->Edit1, Qt::Key_U, Qt::ControlModifier);
    EXPECT_FALSE(card(100001).Turned);
    EXPECT_FALSE(card(100002).Turned);
    EXPECT_EQ(angle(100001), 0);
    EXPECT_EQ(sent().value(0), "Chat|Game|Red untaps all of Red's cards.|");
    card(100002).Turned = true;
    f->Image32->Layer(f->FindIndexByID(t->zone(1), 100002)).Angle = 270;
    QTest::keyClick(f->Image32, Qt::Key_U, Qt::ControlModifier);
    EXPECT_FALSE(card(100002).Turned);
    EXPECT_EQ(takeTurn, 0);
    // The other item shows no key it does not answer.
    EXPECT_TRUE(f->miTakeTurnAndUntap->shortcut().isEmpty());
    EXPECT_EQ(f->miUntap->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_U));
}

TEST_F(TapUntap, DoesntUntapAsNormalToggles) {
    put(100001, 1, false, true);
    popup(100001);
    f->DoesntUntapAsNormal1Click();
    EXPECT_FALSE(card(100001).Untaps);
    f->DoesntUntapAsNormal1Click();
    EXPECT_TRUE(card(100001).Untaps);
    EXPECT_EQ(sent(),
              QStringList({"UntapsAsNormal|0|1|100001|", "Chat|Game|Red sets a flipped card to not untap as normal.|",
                           "UntapsAsNormal|0|1|100001|", "Chat|Game|Red sets a flipped card to untap as normal.|"}));

    // A card that left the table: the comma line, nothing sent.
    f->CutCard(0, 1, 0);
    f->DoesntUntapAsNormal1Click();
    EXPECT_TRUE(sent().isEmpty());
    EXPECT_EQ(lastLine(), "Tessarolde encountered a small bug in UntapsAsNormal.  Don't worry, we corrected it for "
                          "you so you're fine.  However, if you can recreate this bug and make this message appear "
                          "again, let us know what you did to cause it so we can fix it.  Thanks!");
}

// Commands of the other table run between the frames of the quarter turn;
// the flag must land on the card that was turned, wherever it now is.
TEST_F(TapUntap, ACardMovedOrRemovedDuringTheTurnKeepsTheFlagsApart) {
    put(100001);
    put(100002);
    // The card below the turning one leaves mid-turn: the turning card moves down one index.
    QTimer::singleShot(0, f, [&] { f->CutCard(0, 1, 0); });
    f->TurnUnturnCard(f->Image32, 1);
    ASSERT_EQ(t->zone(1).Self.size(), 1);
    EXPECT_TRUE(card(100002).Turned);
    EXPECT_EQ(angle(100002), 270);
    t->expectPaired();

    // The turning card itself leaves and another takes its index: that one stays as it was.
    put(100003);
    QTimer::singleShot(0, f, [&] {
        f->CutCard(0, 1, 1);
        put(100004);
    });
    f->TurnUnturnCard(f->Image32, 1);
    EXPECT_FALSE(has(100003));
    EXPECT_FALSE(card(100004).Turned);
    EXPECT_EQ(angle(100004), 0);
    t->expectPaired();
    EXPECT_FALSE(f->ProcessingEffect);
}

TEST_F(TapUntap, ReplayedTurnsSetTheStateNotTurnFurther) {
    put(100001);
    struct Step {
        bool untap;
        bool turned;
        double angle;
    } steps[] = {{false, true, 270}, {false, true, 270}, {true, false, 0}, {true, false, 0}};
    for (const Step &s : steps) {
        f->RemoteCardTurn(1, 100001, s.untap);
        EXPECT_EQ(card(100001).Turned, s.turned);
        EXPECT_EQ(angle(100001), s.angle);
        EXPECT_FALSE(f->ProcessingEffect);
    }
    // Only the two real turns made a sound.
    EXPECT_EQ(played(2), QStringList({"Tap.wav", "Untap.wav"}));
    f->RemoteCardTurn(1, 999999, false); // nobody: nothing, and the flag is clear again
    EXPECT_FALSE(f->ProcessingEffect);
    EXPECT_TRUE(sent().isEmpty());
}
