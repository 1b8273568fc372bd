/*
 * Checks that creating, cutting, selecting, redrawing and flipping cards keeps a zone's records
 * and its image's layers matched by index, and that each layer's bitmap shows what its record
 * says. Each test builds its own table, registers flat-coloured pictures before it creates cards
 * with them, calls the form's methods and reads back records, layer pixels, chat lines or a
 * grabbed image. The bitmap is made from the record when a method draws it, so tests that edit a
 * record or a menu mark call UpdateCard or RedrawCard before they look. The last two tests build
 * the expected bitmaps themselves and compare them pixel for pixel.
 */
#include "TableFixture.h"
#include "tableview/CardBitmap.h"
#include "tableview/CardText.h"

#include <QAction>
#include <QRandomGenerator>
#include <QTextEdit>
#include <gtest/gtest.h>

namespace {

const QRgb Green = qRgb(0, 160, 0);
// What a bare spot of the table grabs as, used to show that no card covers a point.
const QRgb Background = qRgb(104, 148, 209);

// Grabbing renders a widget that is not on the screen too, so the tests need no shown window.
QImage shot(TLayeredImage *image) {
    return image->grab().toImage();
}

} // namespace

TEST(CardLayers, CreateAppendsOneLayerPerCardAndFillsTheRecord) {
    TableFixture t;
    t.picture("Grizzly Bears", Green);
    t.cardFile("Grizzly Bears", "Name: Grizzly Bears\nColor: Green\nCost: 1G\nType: Creature - Bear\nPower: 2/2\n"
                                "Text: A bear.\n");
    t.create(t.f.Image32, 1, "Grizzly Bears", 100001, 100, 70);
    // Called directly because create() passes an empty colour, and this card needs a wrong one,
    // "Blue", to show that the card database wins.
    t.f.CreateCard(t.f.Image32, 200, 80, "Grizzly Bears", 100002, true, false, "", 0, t.zone(1), true, "M10", 0, "Blue",
                   "(Loyalty: 4)", false, "", "");
    t.create(t.f.ttHand, 0, "Grizzly Bears", 100003, 60, 40);
    t.expectPaired();
    ASSERT_EQ(t.f.Image32->LayerCount(), 2);

    const TLayer &top = t.f.Image32->Layer(1);
    EXPECT_EQ(top.Kind(), quint32(CARD_LAYERTYPE));
    EXPECT_EQ(top.Position, QPointF(200, 80));
    // Tapped is 270, which shows on screen as a quarter turn to the right.
    EXPECT_EQ(top.Angle, 270);
    EXPECT_EQ(top.Center(), QPointF(40, 55.5));
    EXPECT_TRUE(top.Visible);
    EXPECT_EQ(t.f.Image32->Layer(0).Angle, 0);

    const TCard &card = t.zone(1).Self[1];
    EXPECT_EQ(card.UniqueID, 100002);
    // The counters argument was empty: the value comes out of the "(Loyalty: 4)" text.
    EXPECT_EQ(card.Counters, "4)"); // the closing parenthesis stays
    EXPECT_EQ(card.Color, "Green"); // the database's, not the argument's
    EXPECT_EQ(card.Cost, "1G");
    EXPECT_EQ(card.Kind, "Creature - Bear");
    EXPECT_EQ(card.Location, 1);
    EXPECT_TRUE(card.Visible);
    EXPECT_FALSE(card.DefPic); // the fixture's picture is a custom one

    // Cutting the first card has to take the first layer with it; the card at (200, 80) then moves
    // down to index 0 in both lists.
    t.f.CutCard(0, 1, 0);
    t.expectPaired();
    EXPECT_EQ(t.f.Image32->Layer(0).Position, QPointF(200, 80));
}

TEST(CardLayers, TappedAndUntappedCardsOnScreen) {
    TableFixture t;
    t.picture("Bear", Green);
    t.f.Image32->resize(400, 200);
    t.create(t.f.Image32, 1, "Bear", 100001, 80, 100);
    // X and Y are the card's centre. The marker's middle lies about (-31, -46) from the centre of
    // the 80 x 111 picture; a quarter turn to the right makes that (46, -31), so here it shows
    // near (296, 69).
    t.create(t.f.Image32, 1, "Bear", 100002, 250, 100, true);
    const QImage s = shot(t.f.Image32);
    // Upright card: 40..120 wide, marker near its top left.
    EXPECT_EQ(s.pixel(49, 53), qRgb(255, 0, 0));
    EXPECT_EQ(s.pixel(100, 140), Green);
    // Tapped card: turned a quarter to the right, so wide and low with the
    // marker near its top right.
    EXPECT_EQ(s.pixel(296, 69), qRgb(255, 0, 0));
    EXPECT_EQ(s.pixel(210, 120), Green);
    // Turned, the card reaches only 40 above its centre, to y = 60. An upright one would reach y =
    // 44.5 and cover this point.
    EXPECT_EQ(s.pixel(250, 45), Background);
    // The rounded corner lets the table show through.
    EXPECT_EQ(s.pixel(40, 45), Background);
}

TEST(CardLayers, FaceDownCardsShowTheBackAndCountersShowOnTop) {
    TableFixture t;
    t.picture("Bear", Green);
    t.f.Image32->resize(400, 200);
    t.create(t.f.Image32, 1, "Bear", 100001, 80, 100, false, true);
    const QImage back = ToCardFormat(t.f.imgFlipped);
    ASSERT_FALSE(back.isNull());
    EXPECT_EQ(t.f.Image32->Layer(0).Bitmap.pixel(40, 100), back.pixel(40, 100));
    // Shows that the check above can tell the two faces apart. Setting the alpha bits on both
    // sides leaves only the colours to compare.
    EXPECT_NE(back.pixel(40, 100) | 0xFF000000, Green | 0xFF000000);
    EXPECT_EQ(t.f.MorphList, QStringList({"100001"}));

    t.create(t.f.Image32, 1, "Bear", 100002, 250, 100, false, false, "7");
    const QImage &counted = t.f.Image32->Layer(1).Bitmap;
    // The counter's white text with its black outline lands near (17..30, 72..90).
    int white = 0, black = 0;
    for (int y = 72; y < 92; ++y)
        for (int x = 14; x < 32; ++x) {
            const QRgb p = counted.pixel(x, y);
            white += qRed(p) > 200 && qGreen(p) > 200 && qBlue(p) > 200;
            black += qRed(p) < 40 && qGreen(p) < 40 && qBlue(p) < 40;
        }
    // A lower bound and no exact count, since the glyph's pixels depend on the font in use.
    EXPECT_GT(white, 5);
    EXPECT_GT(black, 5);

    // A counters text that is not a number leaves the rest of the card drawn.
    t.zone(1).Self[1].Counters = "lots";
    // Changing the record alone leaves the old bitmap in the layer; UpdateCard makes it again from
    // the record.
    t.f.UpdateCard(t.f.Image32, t.zone(1), 100002);
    EXPECT_EQ(t.f.Image32->Layer(1).Bitmap.pixel(60, 100), Green);
}

TEST(CardLayers, SelectTintsAndUpdateRestores) {
    TableFixture t;
    t.picture("Bear", Green);
    t.create(t.f.Image32, 1, "Bear", 100001, 80, 100);
    t.f.SelectCard(t.f.Image32, t.zone(1), 100001);
    EXPECT_TRUE(t.zone(1).Self[0].Selected);
    const QRgb tinted = t.f.Image32->Layer(0).Bitmap.pixel(60, 88);
    // The tint lays (0, 128, 255) over the face at 100 of 255: green becomes (12800 + 24800) / 255
    // = 147 and blue 100. The point (60, 88) is inside the tinted face.
    EXPECT_EQ(tinted, qRgba(0, (128 * 100 + 160 * 155) / 255, 100, 255));
    // UpdateCard also drops the selection, so a card that should stay selected has to be selected
    // again after it.
    t.f.UpdateCard(t.f.Image32, t.zone(1), 100001);
    EXPECT_FALSE(t.zone(1).Self[0].Selected);
    EXPECT_EQ(t.f.Image32->Layer(0).Bitmap.pixel(60, 88), Green | 0xFF000000);
}

TEST(CardLayers, RedrawKeepsAnUntappedAngleAndTurnsATappedCard) {
    TableFixture t;
    t.picture("Bear", Green);
    t.create(t.f.Image32, 1, "Bear", 100001, 80, 100);
    t.create(t.f.Image32, 1, "Bear", 100002, 180, 100);
    // An angle that create() does not give, so that a redraw which reset untapped cards to 0 would
    // show.
    t.f.Image32->Layer(0).Angle = 45;
    t.zone(1).Self[0].X = 90;
    t.zone(1).Self[1].Turned = true;
    // RedrawCard takes the position from the record, here X = 90, and sets the angle only for a
    // turned card.
    t.f.RedrawCard(t.f.Image32, 100001, t.zone(1));
    t.f.RedrawCard(t.f.Image32, 100002, t.zone(1));
    EXPECT_EQ(t.f.Image32->Layer(0).Angle, 45);
    EXPECT_EQ(t.f.Image32->Layer(0).Position, QPointF(90, 100));
    EXPECT_EQ(t.f.Image32->Layer(1).Angle, 270);
    EXPECT_FALSE(t.f.ProcessingCreate);
}

TEST(CardLayers, MissingCardsPostTheLineAndChangeNothing) {
    TableFixture t;
    t.picture("Bear", Green);
    t.create(t.f.Image32, 1, "Bear", 100001, 80, 100);
    // An identifier on the list with no card in the zone, so the lookup in UnflipCard fails.
    t.f.MorphList = {"555"};
    t.f.UnflipCard(t.f.Image32, t.zone(1), 555, true);
    EXPECT_FALSE(t.f.MorphList.contains("555")); // released before the lookup
    t.f.UpdateCard(t.f.Image32, t.zone(1), 9);
    t.f.RedrawCard(t.f.Image32, 9, t.zone(1));
    const QString chat = t.f.reChat->toPlainText();
    EXPECT_TRUE(chat.contains("small bug in UnflipCard.  Don't worry, we corrected"));
    EXPECT_TRUE(chat.contains("small bug in UpdateCard.  Don't worry, we corrected"));
    // This line has a semicolon where the two above have a comma, and the comparison is exact.
    EXPECT_TRUE(chat.contains("small bug in RedrawCard.  Don't worry; we corrected"));
    // The flag has to be down again on the path that finds no card as well.
    EXPECT_FALSE(t.f.ProcessingCreate);
    t.expectPaired();
}

TEST(CardLayers, AFailedPictureLeavesCardAndLayerPaired) {
    TableFixture t;
    t.temp.write("Pictures/M10/Broken.jpg", "cached");
    // Names and bitmaps belong together by index, so this name leads to the null image appended
    // below.
    t.f.CardNames = {"M10Broken"}; // named, but no bitmap behind the name
    t.f.CardList.clear();
    t.f.CardList.append(QImage());
    t.create(t.f.Image32, 1, "Broken", 100001, 80, 100);
    // A record without its layer would put every later card one index away from its own picture.
    t.expectPaired();
    EXPECT_EQ(t.prompts.Messages.size(), 1);
    EXPECT_FALSE(t.f.ProcessingCreate);
}

TEST(CardLayers, CreatingDuringADragKeepsTheDragCopyOnTop) {
    TableFixture t;
    t.picture("Bear", Green);
    t.create(t.f.Image32, 1, "Bear", 100001, 80, 100);
    TLayer dragCopy = t.f.Image32->Layer(0);
    dragCopy.MasterAlpha = 100;
    // The drag copy is a layer with no record behind it, so during a drag the image holds one
    // layer more than the zone has cards.
    t.f.Image32->AddLayer(dragCopy);
    t.create(t.f.Image32, 1, "Bear", 100002, 180, 100);
    ASSERT_EQ(t.f.Image32->LayerCount(), 3);
    // The new layer goes in below the copy, at index 1, which is also the index of its record.
    EXPECT_EQ(t.f.Image32->Layer(1).Position, QPointF(180, 100));
    EXPECT_EQ(t.f.Image32->Layer(2).MasterAlpha, 100);
}

TEST(CardLayers, FlipAndUnflip) {
    TableFixture t;
    t.picture("Bear", Green);
    t.create(t.f.Image32, 1, "Bear", 100001, 80, 100);
    t.create(t.f.Image32, 1, "Bear", 100002, 180, 100);
    const QRgb back = ToCardFormat(t.f.imgFlipped).pixel(40, 100);

    // With true as the last argument the card changes at once; with false it fades.
    t.f.FlipCard(t.f.Image32, t.zone(1), 100001, true);
    EXPECT_TRUE(t.zone(1).Self[0].Flipped);
    EXPECT_EQ(t.f.Image32->Layer(0).Bitmap.pixel(40, 100), back);
    EXPECT_EQ(t.f.Image32->Layer(0).MasterAlpha, 255);

    // Animated: fades out and in, and ends opaque on the other face.
    t.f.FlipCard(t.f.Image32, t.zone(1), 100002, false);
    // Read straight after the call: FlipCard returns only when both fades are over.
    EXPECT_EQ(t.f.Image32->Layer(1).MasterAlpha, 255);
    EXPECT_EQ(t.f.Image32->Layer(1).Bitmap.pixel(40, 100), back);

    t.f.UnflipCard(t.f.Image32, t.zone(1), 100001, true);
    EXPECT_FALSE(t.zone(1).Self[0].Flipped);
    EXPECT_EQ(t.f.Image32->Layer(0).Bitmap.pixel(60, 100), Green | 0xFF000000);
    // Unflipping releases this card's identifier alone; the other face-down card keeps its entry.
    EXPECT_FALSE(t.f.MorphList.contains("100001"));
    EXPECT_TRUE(t.f.MorphList.contains("100002"));
    t.expectPaired();
}

TEST(CardLayers, DebugMarksFollowTheMenu) {
    TableFixture t;
    // A black card, so that bright pixels in the measured area can only come from the text.
    t.picture("Bear", qRgb(0, 0, 0));
    t.create(t.f.Image32, 1, "Bear", 100001, 80, 100);
    auto whiteIn = [&](QRect r) {
        int n = 0;
        const QImage &b = t.f.Image32->Layer(0).Bitmap;
        // bottom() and right() of a QRect are inside it, hence <=: the area below covers y 72 to
        // 83.
        for (int y = r.top(); y <= r.bottom(); ++y)
            for (int x = r.left(); x <= r.right(); ++x)
                n += qRed(b.pixel(x, y)) > 128;
        return n;
    };
    // Keeps clear of the picture's red corner marker at 4 to 13, which whiteIn would count because
    // it looks at red alone.
    const QRect positionLine(20, 72, 50, 12);
    EXPECT_EQ(whiteIn(positionLine), 0);
    t.f.miShowCardPosition->setChecked(true);
    // The marks are drawn into the bitmap, so the card is made again after the menu changes.
    t.f.UpdateCard(t.f.Image32, t.zone(1), 100001);
    EXPECT_GT(whiteIn(positionLine), 10);
}

// Equal cards share one made bitmap; changing one card's layer leaves the
// others as they were, and a shared bitmap is what making it afresh gives.
TEST(CardLayers, EqualCardsShareTheirBitmapUntilOneChanges) {
    TableFixture t;
    t.picture("Bear", Green);
    t.picture("Wolf", qRgb(90, 90, 90));
    t.create(t.f.Image32, 1, "Bear", 100001, 80, 100);
    t.create(t.f.Image32, 1, "Wolf", 100002, 180, 100);
    t.create(t.f.Image32, 1, "Bear", 100003, 280, 100);
    t.create(t.f.Image32, 1, "Bear", 100004, 380, 100, false, false, "3");
    const auto layer = [&](int i) -> const QImage & { return t.f.Image32->Layer(i).Bitmap; };
    // Equal cache keys mean the two images hold the same data, which is stricter than equal
    // pixels.
    EXPECT_EQ(layer(0).cacheKey(), layer(2).cacheKey());
    EXPECT_NE(layer(0).cacheKey(), layer(1).cacheKey());
    EXPECT_NE(layer(0), layer(3)) << "the counter is written on the fourth";

    // Made without the cache, the bitmap is the same pixel for pixel.
    TCard bear = t.zone(1).Self[0];
    // The order matters for a true comparison: card format first, then the mask into the alpha,
    // then the texts on top.
    QImage fresh = ToCardFormat(t.f.CardList[bear.PictureIndex]);
    IntensityToAlpha(fresh, t.f.imgSmallCard);
    TOverlayOptions options;
    options.LayerIndex = 0;
    DrawOverlay(fresh, CardOverlay(bear, options));
    EXPECT_EQ(layer(0), fresh);

    // A copy that keeps these pixels. Selecting the first card has to give its layer data of its
    // own, or the third card, which shared it, would be tinted too.
    const QImage before = layer(2);
    t.f.SelectCard(t.f.Image32, t.zone(1), 100001);
    EXPECT_NE(layer(0), before);
    EXPECT_EQ(layer(2), before);
    t.f.UpdateCard(t.f.Image32, t.zone(1), 100001);
    EXPECT_EQ(layer(0), before);

    // A new table forgets the made bitmaps with the pictures.
    t.f.InitializeAll();
    // After the reset the picture has to be registered again, and the new card must point to the
    // index given now.
    const int green = t.picture("Bear", Green);
    t.create(t.f.Image32, 1, "Bear", 100005, 80, 100);
    EXPECT_EQ(t.zone(1).Self[0].PictureIndex, green);
    EXPECT_EQ(t.f.Image32->Layer(0).Bitmap, fresh);
}

// Cards that show alike share one bitmap, their texts measured once; a card
// that differs in anything the texts show (name, power, counters, note,
// flags, face-down number, the debug marks) gets its own. Every layer is what making it afresh
// gives, over random tables with the debug marks on and off.
TEST(CardLayers, EveryCardShowsItsOwnTextsWhereverTheyAreShared) {
    TableFixture t;
    t.picture("Bear", Green);
    t.picture("Wolf", qRgb(90, 90, 90));
    // A fixed seed makes a failing table come back on the next run.
    QRandomGenerator random(20261217);
    const auto pick = [&random](const QStringList &from) { return from[int(random.bounded(int(from.size())))]; };
    for (int round = 0; round < 4; ++round) {
        t.f.InitializeAll();
        t.picture("Bear", Green);
        t.picture("Wolf", qRgb(90, 90, 90));
        for (int i = 0; i < 60; ++i) {
            TDeck &table = t.zone(1);
            // The compiler chooses the order in which these arguments draw from the generator, so
            // the same seed can give other tables with another compiler. "Ghost" has no picture
            // registered here, and the doubled empty note makes half of the cards plain.
            t.f.CreateCard(t.f.Image32, int(random.bounded(500)), int(random.bounded(200)),
                           pick({"Bear", "Wolf", "Ghost"}), 100001 + i, random.bounded(2) == 1, random.bounded(5) == 0,
                           pick({"", "3", "12", "x"}), t.f.PlayerNumber, table, random.bounded(4) != 0, "M10",
                           t.f.PlayerNumber, QString(), pick({"", "2/2", "10/10", "Loyalty: 3"}),
                           random.bounded(3) == 0, QString(), pick({"", "", "a note", "a longer note that wraps"}));
        }
        // The marks change for the next round's cards; these are written again
        // (some twice), so every layer shows the marks as they are now.
        TDeck &table = t.zone(1);
        for (QAction *mark : {t.f.miShowLayers, t.f.miShowUID, t.f.miShowCardPosition})
            mark->setChecked(random.bounded(2) == 1);
        // Steps of 1 to 5 cards. These are written once more by the loop below, and a second write
        // must give the same bitmap.
        for (int i = 0; i < table.Self.size(); i += 1 + int(random.bounded(5)))
            t.f.UpdateCard(t.f.Image32, table, table.Self[i].UniqueID);
        for (const TCard &card : table.Self)
            t.f.UpdateCard(t.f.Image32, table, card.UniqueID);
        // Stops the test here on a mismatch, since the loop below reads layers by record index.
        ASSERT_EQ(t.f.Image32->LayerCount(), table.Self.size());
        QSet<qint64> shared;
        for (int i = 0; i < table.Self.size(); ++i) {
            const TCard &card = table.Self[i];
            // The options have to mirror the menu and the record exactly; one left out would make
            // the expected bitmap differ from a correct layer.
            TOverlayOptions options;
            options.LayerIndex = i;
            options.ShowLayerNumber = t.f.miShowLayers->isChecked();
            options.ShowUID = t.f.miShowUID->isChecked();
            options.ShowPosition = t.f.miShowCardPosition->isChecked();
            options.Upright = card.Turned; // a tapped card's marks read across it
            if (card.Flipped)
                options.MorphNumber = t.f.GetMorphNumber(card.UniqueID);
            QImage fresh = ToCardFormat(card.Flipped ? t.f.imgFlipped : t.f.CardList[card.PictureIndex]);
            // The same choice of mask as for the layers: BANormal if there is one, otherwise
            // imgSmallCard.
            IntensityToAlpha(fresh, t.f.BANormal.isNull() ? t.f.imgSmallCard : t.f.BANormal);
            DrawOverlay(fresh, CardOverlay(card, options));
            const QImage &made = t.f.Image32->Layer(i).Bitmap;
            EXPECT_EQ(made, fresh) << "round " << round << " card " << i;
            // Collects one key per distinct bitmap, so fewer keys than cards means that some are
            // shared.
            shared.insert(made.cacheKey());
        }
        // Layer numbers and identifiers differ from card to card, so sharing is expected only with
        // all marks off. Three even draws decide that, about one round in eight, so a run may pass
        // without reaching this check.
        if (!t.f.miShowLayers->isChecked() && !t.f.miShowUID->isChecked() && !t.f.miShowCardPosition->isChecked())
            EXPECT_LT(shared.size(), table.Self.size()) << "equal cards share, round " << round;
    }
}
