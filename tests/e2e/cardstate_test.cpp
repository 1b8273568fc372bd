// Card state changed on one table shows the same on the other.
#include "core/ui/Instance.h"
#include "core/ui/MainUnit.h"
#include "platform/ui/LayeredImage.h"
#include "support/QtPrint.h"
#include "support/TwoTables.h"

#include <QAction>
#include <QBuffer>
#include <QDir>
#include <QMenu>
#include <gtest/gtest.h>

namespace {

struct CardStateE2E : ::testing::Test {
    TwoTables t;

    void SetUp() override {
        ASSERT_TRUE(t.ConnectSockets());
        QImage red(80, 111, QImage::Format_RGB32);
        red.fill(QColor(200, 30, 30));
        QByteArray jpg;
        QBuffer buffer(&jpg);
        red.save(&buffer, "JPG", 100);
        t.hostFolder.write("Games/Magic/Defaults/Red.jpg", jpg);
        t.joinerFolder.write("Games/Magic/Defaults/Red.jpg", jpg);
        for (TForm1 *f : {&t.H(), &t.J()}) {
            f->Image32->resize(500, 260);
            f->ttNet1->resize(500, 260);
        }
        // The same two cards on both tables: one of each player.
        place(t.H(), t.H().Image32, 1, 100001, 0, 120);
        place(t.J(), t.J().ttNet1, 7, 100001, 0, 120);
        place(t.J(), t.J().Image32, 1, 200001, 1, 300);
        place(t.H(), t.H().ttNet1, 7, 200001, 1, 300);
    }
    void place(TForm1 &f, TLayeredImage *image, int zone, qint32 uid, qint32 owner, int x) {
        f.CreateCard(image, x, 130, "Bear", uid, false, false, "", owner, f.Player[f.PlayerNumber].Tabletop.Deck[zone],
                     true, "M10", owner, "", "2/2", false, "Bear", "");
    }
    TCard &card(TForm1 &f, int zone, qint32 uid) {
        TDeck &deck = f.Player[f.PlayerNumber].Tabletop.Deck[zone];
        return deck.Self[f.FindIndexByID(deck, uid)];
    }
    void popup(TForm1 &f, int zone, qint32 uid) {
        f.PopupCard = card(f, zone, uid);
        f.PopupCard.Location = zone;
    }
    // The host's card as the joiner has it.
    TCard &mirror() { return card(t.J(), 7, 100001); }
    double mirrorAngle() {
        return t.J().ttNet1->Layer(t.J().FindIndexByID(t.J().Player[1].Tabletop.Deck[7], 100001)).Angle;
    }
};

} // namespace

TEST_F(CardStateE2E, TapCountersNoteColourControllerAndFlipShowTheSame) {
    TForm1 &h = t.H();
    popup(h, 1, 100001);
    h.Tap1Click();
    ASSERT_TRUE(WaitUntil([&] { return mirror().Turned; }));
    EXPECT_EQ(mirrorAngle(), 270);
    EXPECT_TRUE(WaitUntil([&] { return ChatLines(t.J()).last() == "Red taps Bear."; }));

    h.AttackWithoutTapping1Click();
    h.AddCounter1Click();
    h.AddCounter1Click();
    t.hostPrompts.InputAnswers = {"first strike"};
    h.pmSetNoteClick();
    h.Red1Click();
    ASSERT_TRUE(WaitUntil([&] { return mirror().Color == "Red"; }));
    const TCard &here = card(h, 1, 100001);
    EXPECT_TRUE(mirror().Attacking);
    EXPECT_EQ(mirror().Counters, "2");
    EXPECT_EQ(mirror().Note, "first strike");
    EXPECT_EQ(mirror().Counters, here.Counters);
    EXPECT_EQ(mirror().Note, here.Note);
    EXPECT_EQ(mirrorAngle(), 270);
    // The new colour's picture on both faces (left of the texts and their plates).
    const QRgb ownFace = h.Image32->Layer(0).Bitmap.pixel(12, 60);
    EXPECT_EQ(qRed(ownFace) > 180 && qGreen(ownFace) < 60, true) << std::hex << ownFace;
    EXPECT_EQ(t.J().ttNet1->Layer(0).Bitmap.pixel(12, 60), ownFace);

    // Both tables drawn for a look: the host's own table and the joiner's
    // view of it hold the same tapped, attacking, noted red card.
    const QString shots = qEnvironmentVariable("CARDSTATE_SHOTS");
    if (!shots.isEmpty()) {
        QDir().mkpath(shots);
        h.Image32->grab().save(shots + "/host-own-table.png");
        t.J().ttNet1->grab().save(shots + "/joiner-sees-host-table.png");
    }

    h.GainControl1Click();
    ASSERT_TRUE(WaitUntil([&] { return mirror().Controller == 1; }));
    // The joiner now controls it and untaps it from its side.
    TForm1 &j = t.J();
    j.TurnUnturnCard(j.ttNet1, j.FindIndexByID(j.Player[1].Tabletop.Deck[7], 100001));
    ASSERT_TRUE(WaitUntil([&] { return !card(h, 1, 100001).Turned; }));
    EXPECT_EQ(h.Image32->Layer(0).Angle, 0);
    EXPECT_FALSE(mirror().Turned);

    popup(h, 1, 100001);
    h.Flip1Click();
    ASSERT_TRUE(WaitUntil([&] { return mirror().Flipped; }));
    EXPECT_TRUE(card(h, 1, 100001).Flipped);
}

TEST_F(CardStateE2E, ARepeatedUntapLeavesTheCardUpright) {
    // The joiner untaps the host's view of its card twice and taps it twice.
    TForm1 &j = t.J();
    j.SendData("TurnCard|1|1|200001|-1|");
    j.SendData("TurnCard|1|1|200001|-1|");
    PumpEvents(300);
    TForm1 &h = t.H();
    EXPECT_FALSE(card(h, 7, 200001).Turned);
    EXPECT_EQ(h.ttNet1->Layer(0).Angle, 0);
    j.SendData("TurnCard|1|1|200001|0|");
    j.SendData("TurnCard|1|1|200001|0|");
    ASSERT_TRUE(WaitUntil([&] { return card(h, 7, 200001).Turned; }));
    PumpEvents(300);
    EXPECT_EQ(h.ttNet1->Layer(0).Angle, 270);
}

TEST_F(CardStateE2E, AFaceDownTransformStaysHiddenOnBothTables) {
    TForm1 &h = t.H();
    popup(h, 1, 100001);
    h.Flip1Click();
    ASSERT_TRUE(WaitUntil([&] { return mirror().Flipped; }));
    popup(h, 1, 100001);
    h.pmTransformClick();
    EXPECT_TRUE(card(h, 1, 100001).Flipped);
    ASSERT_TRUE(WaitUntil([&] { return ChatLines(t.J()).last() == "Red transforms a flipped card."; }));
    // The command carries the face-down flag for the other table's replay.
    bool flagged = false;
    for (const QString &c : EchoedCommands(*t.joiner))
        if (c.startsWith("ChangeAndRedrawCard|"))
            flagged = c.split('|').value(6) == "-1";
    EXPECT_TRUE(flagged);
    EXPECT_TRUE(mirror().Flipped);
}
