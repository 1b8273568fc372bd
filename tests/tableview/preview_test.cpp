/*
 * Checks the card preview at two levels. The helpers for picture rectangles, gloss and text boxes
 * are called directly with numbers, while the form is driven through DisplayCard2, DisplayCard and
 * clicks on the preview panel. PreviewFixture first writes one-colour pictures and small card
 * files, so that the colour of a pixel tells which part was painted there. The form tests then
 * read LastCard to see which card was accepted and FlatBitmap to see what was composed; a request
 * that shows nothing must leave LastCard as it was.
 */
#include "TableFixture.h"
#include "platform/ui/VirtualScreen.h"
#include "tableview/CardPreview.h"

#include <QAction>
#include <QBuffer>
#include <QTest>
#include <gtest/gtest.h>

namespace {

// Encodes the image in memory. QRect's right and bottom are inclusive, so QRect(10, 10, 80, 80)
// clears pixels 10 to 89 both ways; the default null QRect clears nothing. A hole needs a format
// with alpha, which JPG lacks.
QByteArray png(QSize size, QColor colour, QRect hole = QRect(), const char *format = "PNG") {
    QImage image(size, QImage::Format_ARGB32);
    image.fill(colour);
    for (int y = hole.top(); y <= hole.bottom() && !hole.isNull(); ++y)
        for (int x = hole.left(); x <= hole.right(); ++x)
            image.setPixel(x, y, qRgba(0, 0, 0, 0));
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, format);
    return bytes;
}

// Returns the first exact match as a pointer into the caller's list, so it holds until that list
// is changed or reassigned.
const TPreviewText *textOf(const QList<TPreviewText> &texts, const QString &text) {
    for (const TPreviewText &t : texts)
        if (t.Text == text)
            return &t;
    return nullptr;
}

// The preview's pictures: red background, black frame with an open middle,
// green default art, no gloss.
struct PreviewFixture : TableFixture {
    PreviewFixture() {
        temp.write("Other/Background.png", png({50, 50}, Qt::red));
        temp.write("Games/Magic/GUI/BB.png", png({100, 100}, Qt::black, QRect(10, 10, 80, 80)));
        temp.write("Games/Magic/GUI/Green.jpg", png({50, 50}, QColor(0, 160, 0), QRect(), "JPG"));
        f.GlossLevel = 0;
        // Delver and Insectile name each other under Transform, so clicks can go back and forth.
        // Ogre Token names Ogre Spirit, which names nothing, so that pair ends after one click.
        cardFile("Delver", "Name: Delver\nColor: Green\nCost: U\nType: Creature\nPower: 1/1\nSets: ISD\n"
                           "Transform: Insectile\nText: Looks at the top card.\n");
        cardFile("Insectile", "Name: Insectile\nColor: Green\nType: Creature\nPower: 3/2\nTransform: Delver\n");
        cardFile("Ogre Token", "Name: Ogre Token\nColor: Green\nType: Token\nTransform: Ogre Spirit\n");
        cardFile("Ogre Spirit", "Name: Ogre Spirit\nColor: Green\nType: Token\n");
    }
    TCard card(const QString &name, const QString &set, bool flipped = false) {
        TCard c;
        c.Name = name;
        c.CardSet = set;
        c.Flipped = flipped;
        return c;
    }
};

} // namespace

TEST(Preview, PlacesFramesPicturesAndGloss) {
    EXPECT_TRUE(IsWhiteBorderSet("4ED"));
    EXPECT_FALSE(IsWhiteBorderSet("M10"));
    // The framed figures fit an inset of 3.5 % of the width and 2 % of the height, leaving 93 %
    // and 96 %: here 7.28, 5.76, 193.44 and 276.48, each rounded to nearest by itself.
    EXPECT_EQ(PreviewPictureRect(208, 288, true), QRect(7, 6, 193, 276));
    EXPECT_EQ(PreviewPictureRect(200, 300, true), QRect(7, 6, 186, 288)); // 7.0, 6.0, 186.0, 288.0
    EXPECT_EQ(PreviewPictureRect(100, 150, true), QRect(4, 3, 93, 144));  // 3.5 rounds to 4, 3.0
    EXPECT_EQ(PreviewPictureRect(208, 288, false), QRect(0, 0, 208, 288));
    EXPECT_EQ(GlossOpacity(0), 0);
    EXPECT_EQ(GlossOpacity(100), 100); // about 39 %
}

TEST(Preview, TextsOfTheDefaultPicture) {
    QHash<QString, QString> fields = {
        {"Cost", " "}, {"Type", "Planeswalker"}, {"Power", "(Loyalty: 3)"}, {"Sets", "M10"}};
    // The hash is captured by reference, so the later changes to it reach PreviewTexts through
    // this same lambda. A missing key gives one space, which counts as blank.
    auto field = [&](const QString &name) { return fields.value(name, " "); };
    QList<TPreviewText> texts = PreviewTexts(200, 300, "Magic", "Jace", field, "Draw.", Qt::black);
    EXPECT_EQ(textOf(texts, " "), nullptr); // a blank cost draws nothing
    EXPECT_EQ(textOf(texts, "(Loyalty: 3)")->Box.center().x(), 144);
    EXPECT_EQ(textOf(texts, "(Loyalty: 3)")->Box.top(), 258);
    EXPECT_EQ(textOf(texts, "Jace")->Box.top(), 15);
    // A QRect made from two points includes both, so the exclusive edges 166 and 273 are each
    // lowered by one.
    EXPECT_EQ(textOf(texts, "Draw.")->Box, QRect(QPoint(17, 141), QPoint(166 - 1, 273 - 1)));
    EXPECT_EQ(textOf(texts, "M10")->Align, TPreviewAlign::LeftBottom);
    EXPECT_EQ(texts.last().Text, "Jace");

    fields["Power"] = "2/2";
    fields["Cost"] = "2G";
    texts = PreviewTexts(200, 300, "Magic", "Bear", field, " ", Qt::black);
    EXPECT_EQ(textOf(texts, "2/2")->Box.center().x(), 160);
    EXPECT_EQ(textOf(texts, "2G")->Box.top(), 30);
    EXPECT_EQ(texts.size(), 5); // cost, type, power, sets, name: no rules text

    fields = {{"Type", "Personnel"}, {"Species", "Human"}, {"Integrity", "6"}, {"Sets", "Premiere"}};
    texts = PreviewTexts(200, 300, "Star Trek", "Picard", field, "Leader.", Qt::black);
    EXPECT_NE(textOf(texts, "Personnel  Human"), nullptr);
    EXPECT_NE(textOf(texts, "Integrity: 6"), nullptr);
    // Cunning is not in the hash, so its value is blank and the label must vanish with it instead
    // of standing alone.
    EXPECT_EQ(textOf(texts, "Cunning:  "), nullptr);
    EXPECT_EQ(textOf(texts, "Leader.")->Box.top(), 150 + 15);
    EXPECT_EQ(textOf(texts, "Premiere")->Color, QColor(128, 128, 128));
    EXPECT_EQ(textOf(texts, "1/1"), nullptr);
}

TEST(Preview, ComposesTheTextPreviewOnce) {
    PreviewFixture t;
    // The composed picture takes the panel's size, so the resize must come before the card is
    // shown.
    t.f.BGRAVirtualScreen->resize(200, 300);
    t.f.DisplayCard2(t.card("Delver", "ISD"));
    EXPECT_EQ(t.f.LastCard, "ISDDelver");
    const QImage flat = t.f.FlatBitmap;
    ASSERT_EQ(flat.size(), QSize(200, 300));
    EXPECT_EQ(flat.pixel(2, 2), qRgb(0, 0, 0));       // frame
    EXPECT_EQ(flat.pixel(100, 150), qRgb(0, 160, 0)); // default art, no text there
    // The panel shows exactly the composed picture.
    EXPECT_EQ(t.f.BGRAVirtualScreen->Bitmap.pixel(100, 150), qRgb(0, 160, 0));

    // QImage gives a new cache key when its pixels are modified or another image is assigned, so
    // an equal key proves more than equal pixels would: nothing was redrawn.
    const qint64 key = t.f.FlatBitmap.cacheKey();
    t.f.DisplayCard2(t.card("Delver", "ISD"));
    EXPECT_EQ(t.f.FlatBitmap.cacheKey(), key); // the same card is not drawn again
    t.f.DisplayCard2(t.card("No Such Card", "ISD"));
    EXPECT_EQ(t.f.LastCard, "ISDDelver");
    EXPECT_EQ(t.f.FlatBitmap.cacheKey(), key);
}

TEST(Preview, LogoFillsTheInsetAndLeavesLastCard) {
    PreviewFixture t;
    t.temp.write("Games/Magic/GUI/Logo.png", png({40, 40}, Qt::blue));
    t.f.cbLoadPictures->setChecked(true);
    t.f.BGRAVirtualScreen->resize(200, 300);
    t.f.DisplayCard2(t.card("Delver", "ISD"));
    t.f.DisplayCard2(t.card("TessaroldeLogo", ""));
    EXPECT_EQ(t.f.LastCard, "ISDDelver");
    EXPECT_EQ(t.f.FlatBitmap.pixel(100, 150), qRgb(0, 0, 255));
    // On a panel 200 wide the inset starts at x = 7, so x = 3 still belongs to the frame.
    EXPECT_EQ(t.f.FlatBitmap.pixel(3, 150), qRgb(0, 0, 0)); // the logo sits inside the frame
}

TEST(Preview, HoverSkipsFaceDownCardsArrowsAndOtherLayers) {
    PreviewFixture t;
    t.picture("Delver", Qt::green);
    t.picture("Insectile", Qt::green);
    t.picture(ArrowCardName, Qt::yellow);
    TLayeredImage *image = t.f.Image32;
    t.create(image, 1, "Delver", 100001, 100, 100);
    t.create(image, 1, "Insectile", 100002, 100, 100, false, true); // face down on top
    t.f.DisplayCard(image, 100, 100, t.zone(1), false);
    EXPECT_EQ(t.f.LastCard, "M10Delver");

    // The card lies between two arrows at one spot, so the search from the top must pass an arrow
    // before it finds Insectile.
    t.create(image, 1, ArrowCardName, 100003, 300, 100);
    t.create(image, 1, "Insectile", 100004, 300, 100);
    t.create(image, 1, ArrowCardName, 100005, 300, 100);
    t.f.DisplayCard(image, 300, 100, t.zone(1), true); // an animation runs: nothing
    EXPECT_EQ(t.f.LastCard, "M10Delver");
    t.f.DisplayCard(image, 300, 100, t.zone(1), false);
    EXPECT_EQ(t.f.LastCard, "M10Insectile");

    t.create(image, 1, "Delver", 100006, 500, 100, false, true); // face down alone
    t.f.DisplayCard(image, 500, 100, t.zone(1), false);
    t.f.DisplayCard(image, 700, 100, t.zone(1), false); // nothing there
    EXPECT_EQ(t.f.LastCard, "M10Insectile");
}

TEST(Preview, ClickShowsTheOtherFaceWithItsSet) {
    PreviewFixture t;
    t.f.BGRAVirtualScreenClick(); // nothing shown yet: nothing happens
    EXPECT_TRUE(t.f.LastCard.isEmpty());
    t.f.DisplayCard2(t.card("Delver", "ISD"));
    // A real mouse event also proves that the panel's click is connected to the handler, which the
    // direct calls do not.
    QTest::mouseClick(t.f.BGRAVirtualScreen, Qt::LeftButton);
    EXPECT_EQ(t.f.LastCard, "ISDInsectile");
    t.f.BGRAVirtualScreenClick();
    EXPECT_EQ(t.f.LastCard, "ISDDelver");

    // A token's set code has two letters; name and set still stay apart.
    t.f.DisplayCard2(t.card("Ogre Token", "TK"));
    // LastCard would read "TKOgre Token" here; cutting it after three letters, as would suit
    // "ISD", would give "TKO" and "gre Token".
    t.f.BGRAVirtualScreenClick();
    EXPECT_EQ(t.f.LastCardName, "Ogre Spirit");
    EXPECT_EQ(t.f.LastCardSet, "TK");
    t.f.BGRAVirtualScreenClick(); // no second face: stays
    EXPECT_EQ(t.f.LastCardName, "Ogre Spirit");
}
