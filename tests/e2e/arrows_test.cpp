// An arrow drawn on one table shows on the other.
#include "core/ui/Instance.h"
#include "core/ui/MainUnit.h"
#include "platform/ui/LayeredImage.h"
#include "support/TwoTables.h"

#include <QBuffer>
#include <gtest/gtest.h>

namespace {

// Each table keeps its own card in zone 1 (Image32) and the other player's in zone 7 (ttNet1). An
// arrow is held as a card in zones 1, 2 and 7 under one identifier, so the tests look it up by
// that identifier on either side.
struct ArrowsE2E : ::testing::Test {
    TwoTables t;

    void SetUp() override {
        ASSERT_TRUE(t.ConnectSockets());
        for (TForm1 *f : {&t.H(), &t.J()}) {
            f->Image32->resize(500, 260);
            f->ttNet1->resize(500, 260);
            f->ButtonBar->resize(500, 48);
        }
        // Each card is placed twice with the same identifier, owner and x: in zone 1 on its
        // owner's table and in zone 7 on the other. An arrow can then name its ends by identifier
        // on both tables.
        place(t.H(), t.H().Image32, 1, 100001, 0, 120);
        place(t.J(), t.J().ttNet1, 7, 100001, 0, 120);
        place(t.J(), t.J().Image32, 1, 200001, 1, 300);
        place(t.H(), t.H().ttNet1, 7, 200001, 1, 300);
    }
    void place(TForm1 &f, TLayeredImage *image, int zone, qint32 uid, qint32 owner, int x) {
        f.CreateCard(image, x, 130, "Bear", uid, false, false, "", owner, f.Player[f.PlayerNumber].Tabletop.Deck[zone],
                     true, "M10", owner, "", "2/2", false, "", "");
    }
    TDeck &zone(TForm1 &f, int z) { return f.Player[f.PlayerNumber].Tabletop.Deck[z]; }
    // Relies on a zone's layers standing in the same order as its cards, so the card's index is
    // also the layer's. Null when the card is absent or has no layer yet.
    TLayer *arrowLayer(TForm1 &f, int z, qint32 uid) {
        const qint32 i = f.FindIndexByID(zone(f, z), uid);
        TLayeredImage *image = z == 2 ? f.ButtonBar : f.Player[f.PlayerNumber].Tabletop.Self[z];
        return i < 0 || i >= image->LayerCount() ? nullptr : &image->Layer(i);
    }
    // Counts pixels of exactly RGB 166, 226, 42. A null layer gives 0, so a wait can poll before
    // the arrow exists.
    int arrowPixels(const TLayer *l) {
        int n = 0;
        for (int y = 0; l && y < l->Bitmap.height(); ++y)
            for (int x = 0; x < l->Bitmap.width(); ++x) {
                const QRgb c = l->Bitmap.pixel(x, y);
                n += qRed(c) == 166 && qGreen(c) == 226 && qBlue(c) == 42;
            }
        return n;
    }
};

} // namespace

TEST_F(ArrowsE2E, AnArrowDrawnOnOneTableShowsOnTheOtherWhateverItsPointer) {
    TForm1 &h = t.H(), &j = t.J();
    h.PopupCard = zone(h, 1).Self.last();
    h.PopupCard.Location = 1;
    h.GrabMouseXY(120, 130);
    h.pmCreateArrowClick();
    const qint32 uid = h.ArrowUID;
    ASSERT_TRUE(WaitUntil([&] { return j.FindIndexByID(zone(j, 2), uid) >= 0; }));
    // The joiner's arrow starts from the host's card, on its opponent's table.
    for (int z : {1, 2, 7}) {
        const qint32 i = j.FindIndexByID(zone(j, z), uid);
        ASSERT_GE(i, 0);
        // Location 1 on the host reads as 7 here, and the layer stays hidden until a target is
        // chosen.
        EXPECT_EQ(zone(j, z).Self[i].Location, 7);
        EXPECT_FALSE(arrowLayer(j, z, uid)->Visible);
    }
    EXPECT_FALSE(j.PerformingArrow);

    // The joiner's own pointer rests on the target and a card animation runs.
    j.GrabMouseXY(300, 130);
    j.ProcessingEffect = true;

    h.TImage32MouseMove(h.ttNet1, Qt::NoButton, Qt::NoModifier, 320, 160);
    // The click at 300, 130 lands on the joiner's card 200001, which ends the drawing.
    h.TImage32MouseDown(h.ttNet1, Qt::LeftButton, Qt::NoModifier, 300, 130);
    EXPECT_FALSE(h.PerformingArrow);
    EXPECT_GT(arrowPixels(arrowLayer(h, 7, uid)), 100);

    ASSERT_TRUE(WaitUntil([&] { return arrowPixels(arrowLayer(j, 1, uid)) > 100; }));
    for (int z : {1, 2, 7}) {
        EXPECT_TRUE(arrowLayer(j, z, uid)->Visible) << z;
        const TCard arrow = j.FindCardByID(zone(j, z), uid);
        // X and Y hold the identifiers of the source and target cards here, not coordinates.
        EXPECT_EQ(arrow.X, 100001);
        EXPECT_EQ(arrow.Y, 200001);
    }
    EXPECT_EQ(ChatLines(j).filter("draws an arrow").size(), 1);
    j.ProcessingEffect = false;

    // Deleted on the host, gone on the joiner.
    h.PopupCard = h.FindCardByID(zone(h, 1), uid);
    h.pmDeleteArrowClick();
    ASSERT_TRUE(WaitUntil([&] { return j.FindIndexByID(zone(j, 2), uid) < 0; }));
    // A layer left behind would break the index match that arrowLayer depends on.
    EXPECT_EQ(j.Image32->LayerCount(), zone(j, 1).Self.size());
    EXPECT_EQ(j.ttNet1->LayerCount(), zone(j, 7).Self.size());
    EXPECT_EQ(j.ButtonBar->LayerCount(), zone(j, 2).Self.size());
}
