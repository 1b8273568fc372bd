// Drawing, fixing and deleting arrows on one table.
#include "actions/CardStateFixture.h"
#include "platform/ui/LayeredImage.h"

#include <gtest/gtest.h>

namespace {

struct Arrows : CardStateFixture {
    void SetUp() override {
        CardStateFixture::SetUp();
        t->temp.write("Sounds/Arrow.wav", TinyWave());
        f->ttNet1->resize(600, 300);
        f->ButtonBar->resize(600, 48);
        put(100001); // at (100, 120)
        put(100002); // at (190, 120)
        put(100003); // at (280, 120)
        sent();
    }
    // The arrow's record and layer in one of the zones 1, 2, 7.
    TLayer *layer(qint32 uid, int zone) {
        const qint32 i = f->FindIndexByID(t->zone(zone), uid);
        TLayeredImage *image = zone == 2 ? f->ButtonBar : image_(zone);
        return i < 0 ? nullptr : &image->Layer(i);
    }
    TLayeredImage *image_(int zone) { return f->Player[0].Tabletop.Self[zone]; }
    bool shown(qint32 uid, int zone) {
        TLayer *l = layer(uid, zone);
        return l && l->Visible;
    }
    int arrowPixels(qint32 uid, int zone) {
        TLayer *l = layer(uid, zone);
        int n = 0;
        for (int y = 0; l && y < l->Bitmap.height(); ++y)
            for (int x = 0; x < l->Bitmap.width(); ++x) {
                const QRgb c = l->Bitmap.pixel(x, y);
                n += qRed(c) == 166 && qGreen(c) == 226 && qBlue(c) == 42 && qAlpha(c) == 255;
            }
        return n;
    }
    void expectPairedArrows() {
        EXPECT_EQ(f->Image32->LayerCount(), t->zone(1).Self.size());
        EXPECT_EQ(f->ButtonBar->LayerCount(), t->zone(2).Self.size());
        EXPECT_EQ(f->ttNet1->LayerCount(), t->zone(7).Self.size());
    }
    // Create Arrow on a card, opened by a right press at its centre.
    qint32 start(qint32 uid) {
        popup(uid);
        f->GrabMouseXY(card(uid).X, card(uid).Y);
        f->pmCreateArrowClick();
        return f->ArrowUID;
    }
    void moveOwn(int x, int y) { f->TImage32MouseMove(f->Image32, Qt::NoButton, Qt::NoModifier, x, y); }
    void pressOwn(int x, int y) { f->TImage32MouseDown(f->Image32, Qt::LeftButton, Qt::NoModifier, x, y); }
    qint32 drawn(qint32 from, qint32 to) {
        const qint32 uid = start(from);
        moveOwn(card(to).X + 30, card(to).Y + 60);
        pressOwn(card(to).X, card(to).Y);
        return uid;
    }
};

} // namespace

TEST_F(Arrows, DrawnWhileThePointerMovesAndFixedOnACard) {
    const qint32 uid = start(100001);
    ASSERT_TRUE(f->PerformingArrow);
    for (int zone : {1, 2, 7}) {
        const TCard arrow = t->zone(zone).Self.last();
        EXPECT_EQ(arrow.Name, ArrowCardName);
        EXPECT_EQ(arrow.UniqueID, uid);
        EXPECT_EQ(arrow.Location, 1);
        EXPECT_EQ(arrow.X, 100001);
        EXPECT_EQ(arrow.Y, 0);
        EXPECT_FALSE(shown(uid, zone));
    }
    expectPairedArrows();
    EXPECT_EQ(sent(), QStringList({"CreateArrow|1|100001|0|label|0|1|0|" + QString::number(uid) + "|0|",
                                   "Chat|Status|Red begins to draw an arrow from Bear."}));
    EXPECT_EQ(lastLine(), "Red begins to draw an arrow from Bear.");

    // Within 5 px of the press nothing is drawn.
    moveOwn(105, 125);
    EXPECT_FALSE(shown(uid, 1));
    moveOwn(300, 250);
    EXPECT_TRUE(shown(uid, 1));
    EXPECT_FALSE(shown(uid, 2));
    EXPECT_FALSE(shown(uid, 7));
    // The shaft starts 34 px above the card's centre.
    const QRgb shaft = layer(uid, 1)->Bitmap.pixel(100, 88);
    EXPECT_EQ(QColor(shaft), QColor(166, 226, 42));
    EXPECT_EQ(qAlpha(layer(uid, 1)->Bitmap.pixel(100, 130)), 0);

    // Over the bar, then over the opponent's table, then back.
    f->ButtonBarMouseMove(300, 20);
    EXPECT_TRUE(shown(uid, 1) && shown(uid, 2));
    EXPECT_FALSE(shown(uid, 7));
    f->TImage32MouseMove(f->ttNet1, Qt::NoButton, Qt::NoModifier, 300, 200);
    EXPECT_TRUE(shown(uid, 1) && shown(uid, 2) && shown(uid, 7));
    EXPECT_GT(arrowPixels(uid, 7), 100);
    moveOwn(300, 250);
    EXPECT_TRUE(shown(uid, 1));
    EXPECT_FALSE(shown(uid, 2) || shown(uid, 7));

    // A press on empty table keeps drawing; one on a card fixes the arrow.
    pressOwn(500, 260);
    EXPECT_TRUE(f->PerformingArrow);
    EXPECT_TRUE(sent().isEmpty());
    pressOwn(190, 120);
    EXPECT_FALSE(f->PerformingArrow);
    for (int zone : {1, 2, 7}) {
        EXPECT_EQ(t->zone(zone).Self.last().X, 100001);
        EXPECT_EQ(t->zone(zone).Self.last().Y, 100002);
    }
    const QString u = QString::number(uid);
    EXPECT_EQ(sent(), QStringList({"DrawArrowBetween|1|100001|100002|1|1|0|0|" + u + "|",
                                   "Chat|Status|Red draws an arrow from Bear to Bear|"}));
    EXPECT_EQ(lastLine(), "Red draws an arrow from Bear to Bear");
    EXPECT_EQ(played(1), QStringList({"Arrow.wav"}));
    // Ends on the target's centre: the tip's neighbourhood is drawn.
    EXPECT_EQ(QColor(layer(uid, 1)->Bitmap.pixel(165, 110)), QColor(166, 226, 42));
    // Later moves draw nothing more.
    const QImage fixed = layer(uid, 1)->Bitmap;
    moveOwn(400, 250);
    EXPECT_EQ(layer(uid, 1)->Bitmap, fixed);
    expectPairedArrows();
    EXPECT_EQ(played(), QStringList({"Arrow.wav"}));
}

TEST_F(Arrows, PopupOnTheArrowDeletesOnlyThatOne) {
    const qint32 first = drawn(100001, 100002);
    const qint32 second = drawn(100003, 100002);
    sent();
    // Right click on the first arrow's shaft, between two cards.
    ASSERT_TRUE(f->PrepareCardPopup(f->Image32, 145, 103));
    EXPECT_TRUE(f->ArrowIsPopup);
    EXPECT_EQ(f->PopupCard.UniqueID, first);
    EXPECT_TRUE(f->pmDeleteArrow->isVisible());
    EXPECT_TRUE(f->pmSetNote->isVisible());
    EXPECT_FALSE(f->Tap1->isVisible());
    EXPECT_FALSE(f->pmCreateArrow->isVisible());
    f->pmDeleteArrow->trigger();
    for (int zone : {1, 2, 7}) {
        EXPECT_EQ(f->FindIndexByID(t->zone(zone), first), -1);
        EXPECT_GE(f->FindIndexByID(t->zone(zone), second), 0);
    }
    EXPECT_TRUE(shown(second, 1));
    EXPECT_GT(arrowPixels(second, 1), 100);
    expectPairedArrows();
    EXPECT_EQ(sent(), QStringList({"DeleteArrow|" + QString::number(first) + "|",
                                   "Chat|Status|Red removes an arrow from the play area.|"}));
    // A card popup over a card still works with an arrow on the table.
    ASSERT_TRUE(f->PrepareCardPopup(f->Image32, 100, 120));
    EXPECT_EQ(f->PopupCard.UniqueID, 100001);
    EXPECT_FALSE(f->pmDeleteArrow->isVisible());
}

TEST_F(Arrows, RemovedByThePeerByAPhaseChangeAndWithTheirCard) {
    const qint32 a = drawn(100001, 100002);
    const qint32 b = drawn(100003, 100002);
    const qint32 c = drawn(100001, 100003);
    f->ReceiveDeleteArrow({"DeleteArrow", QString::number(b), ""});
    EXPECT_EQ(f->FindIndexByID(t->zone(2), b), -1);
    EXPECT_EQ(t->zone(2).Self.size(), 2);
    // The start card leaves the table: its arrows go with it.
    f->SpawnCard(f->Player[0].Tabletop.Self[3], 40, 40, t->zone(1), t->zone(3), 100001, true);
    EXPECT_EQ(f->FindIndexByID(t->zone(2), a), -1);
    EXPECT_EQ(f->FindIndexByID(t->zone(2), c), -1);
    expectPairedArrows();

    drawn(100002, 100003);
    start(100003); // one still being drawn
    f->DeleteArrows();
    for (int zone : {1, 2, 7})
        for (const TCard &card : t->zone(zone).Self)
            EXPECT_NE(card.Name, ArrowCardName);
    EXPECT_FALSE(f->PerformingArrow);
    expectPairedArrows();
    // A second call finds nothing to do.
    f->DeleteArrows();
    expectPairedArrows();
}

TEST_F(Arrows, AFailedLayerIsTriedAFewTimesThenReportedOnce) {
    // A picture this large is refused.
    f->ttNet1->resize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
    start(100001);
    EXPECT_FALSE(f->PerformingArrow);
    EXPECT_EQ(t->prompts.Messages.size(), 1);
    EXPECT_TRUE(sent().isEmpty());
    for (int zone : {1, 2, 7})
        for (const TCard &card : t->zone(zone).Self)
            EXPECT_NE(card.Name, ArrowCardName);
    expectPairedArrows();
}
