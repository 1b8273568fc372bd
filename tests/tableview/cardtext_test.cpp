#include "support/QtPrint.h"
#include "tableview/CardText.h"

#include <QImage>
#include <gtest/gtest.h>

namespace {

// Every line measures its length times five pixels, whatever the font.
int fiveEach(const QString &, bool, int, const QString &text) {
    return int(text.size()) * 5;
}

TCard faceUp(const QString &name) {
    TCard c;
    c.Name = name;
    c.Untaps = true;
    c.DefPic = true;
    c.UniqueID = 123456;
    return c;
}

const TTextDraw *find(const QList<TTextDraw> &plan, const QString &text) {
    for (const TTextDraw &d : plan)
        if (d.Text == text)
            return &d;
    return nullptr;
}

} // namespace

TEST(CardText, WrapsAtTenColumnsAfterBreakCharacters) {
    const struct {
        const char *in, *out;
    } rows[] = {
        {"Wandering Ogre", "Wandering |Ogre"},        // 9 letters, blank, 4 letters
        {"Abcde Fghij", "Abcde |Fghij"},              // 11 characters, blank after the fifth
        {"Short Name", "Short Name"},                 // 10 characters stay
        {"Unbreakable!", "Unbreakable!"},             // one word of 12 never splits
        {"Half-Elven Ranger", "Half-|Elven |Ranger"}, // the break comes before the word that passes
        {"Lord of the Pit", "Lord of |the Pit"},
        {"", ""},
    };
    for (const auto &row : rows)
        EXPECT_EQ(WrapText2(row.in, "|", "\t -.", 10), QString(row.out)) << row.in;
    EXPECT_EQ(WrapCardText("Wandering Ogre"), QStringList({"Wandering ", "Ogre"}));
    EXPECT_EQ(StrCharPos("abc-d", " -"), 3);
    EXPECT_EQ(StrCharPos("abcd", " -"), -1);
}

TEST(CardText, NameSizeFollowsMeasuredWidth) {
    const int rows[][2] = {{35, 13}, {36, 11}, {45, 11}, {46, 9}, {51, 9}, {52, 8}, {0, 13}};
    for (const auto &row : rows)
        EXPECT_EQ(NameDrawSize(row[0]), row[1]) << row[0];
}

TEST(CardText, FaceUpOverlayPlan) {
    TCard c = faceUp("Grizzly Bears");
    c.Points = "2/2";
    c.Note = "hello";
    c.Counters = "3";
    c.X = 5;
    c.Y = 6;
    TOverlayOptions o;
    o.ShowPosition = true;
    const QList<TTextDraw> plan = CardOverlay(c, o, fiveEach);
    // "Grizzly " (8 characters, 40 px) and "Bears" (25 px): sizes 11 and 13.
    ASSERT_EQ(plan.size(), 6);
    EXPECT_EQ(plan[0], (TTextDraw{"Grizzly ", {17, 22}, "Futura", true, 11, OverlayWhite, false, 2}));
    EXPECT_EQ(plan[1], (TTextDraw{"Bears", {17, 34}, "Futura", true, 13, OverlayWhite, false, 2}));
    EXPECT_EQ(plan[2], (TTextDraw{"X:5Y:6", {20, 70}, "Arial", true, 14, OverlayWhite, false, 1}));
    EXPECT_EQ(plan[3], (TTextDraw{"2/2", {40, 72}, "Futura", true, 13, OverlayWhite, true, 1}));
    EXPECT_EQ(plan[4], (TTextDraw{"3", {17, 72}, "Arial", true, 16, OverlayWhite, true, 1}));
    EXPECT_EQ(plan[5], (TTextDraw{"hello", {17, 55}, "Arial", true, 12, OverlayWhite, true, 1}));
    EXPECT_EQ(find(plan, "UID 123456"), nullptr);
}

TEST(CardText, ColoursPositionsAndDebugMarks) {
    // Does not untap, attacks: yellow name, red power at antialias level 2.
    TCard c = faceUp("Ogre");
    c.Untaps = false;
    c.Attacking = true;
    c.DefPic = false;
    c.Points = "10/10";
    c.Counters = "1234";
    TOverlayOptions o;
    o.ShowLayerNumber = true;
    o.ShowUID = true;
    o.LayerIndex = 4;
    QList<TTextDraw> plan = CardOverlay(c, o, fiveEach);
    EXPECT_EQ(find(plan, "Ogre")->Color, OverlayYellow);
    EXPECT_TRUE(find(plan, "Ogre")->Outline); // a picture of its own: outlined name
    EXPECT_EQ(find(plan, "10/10")->Pos, QPoint(25, 72));
    EXPECT_EQ(find(plan, "10/10")->Color, OverlayRed);
    EXPECT_EQ(find(plan, "10/10")->Antialias, 2);
    EXPECT_EQ(find(plan, "1234")->Pos, QPoint(17, 79));
    EXPECT_EQ(find(plan, "1234")->Color, OverlayRed);
    EXPECT_EQ(find(plan, "Layer 4")->Pos, QPoint(20, 48));
    EXPECT_EQ(find(plan, "UID 123456")->Size, 14);

    c.Untaps = true;
    EXPECT_EQ(find(CardOverlay(c, {}, fiveEach), "Ogre")->Color, OverlayRed);
}

TEST(CardText, CountersThatAreNoPositiveNumberAreLeftOut) {
    for (const char *counters : {"0", "-2", "abc", "1x", ""}) {
        TCard c = faceUp("Ogre");
        c.Counters = counters;
        c.Note = "n";
        const QList<TTextDraw> plan = CardOverlay(c, {}, fiveEach);
        EXPECT_EQ(plan.size(), 2) << counters; // name and note still drawn
        QImage bitmap(80, 111, QImage::Format_ARGB32);
        bitmap.fill(Qt::black);
        DrawOverlay(bitmap, plan);
    }
}

TEST(CardText, LoyaltyAndFaceDownCards) {
    TCard c = faceUp("Planeswalker");
    c.Points = "(Loyalty: 3)";
    c.Counters = "3)";
    EXPECT_EQ(find(CardOverlay(c, {}, fiveEach), "(Loyalty: "), nullptr);
    EXPECT_EQ(find(CardOverlay(c, {}, fiveEach), "3)"), nullptr); // not a whole number
    c.Counters = "3";
    EXPECT_NE(find(CardOverlay(c, {}, fiveEach), "3"), nullptr);

    c.Flipped = true;
    TOverlayOptions o;
    o.MorphNumber = 2;
    QList<TTextDraw> plan = CardOverlay(c, o, fiveEach);
    ASSERT_EQ(plan.size(), 1); // loyalty counters hide face down
    EXPECT_EQ(plan[0], (TTextDraw{"2", {17, 22}, "Arial", true, 9, OverlayWhite, false, 1}));

    TCard d = faceUp("Hidden Thing");
    d.Flipped = true;
    d.Untaps = false;
    d.Points = "2/2";
    d.Note = "secret";
    d.Counters = "5";
    plan = CardOverlay(d, o, fiveEach);
    ASSERT_EQ(plan.size(), 2);
    EXPECT_EQ(plan[0].Size, 19);
    EXPECT_EQ(plan[0].Color, OverlayDarkYellow);
    EXPECT_EQ(plan[1], (TTextDraw{"5", {17, 75}, "Arial", true, 16, OverlayFaceDownCounters, true, 1}));
    d.Attacking = true;
    plan = CardOverlay(d, o, fiveEach);
    EXPECT_EQ(plan[1].Pos, QPoint(17, 72));
    EXPECT_EQ(plan[1].Color, OverlayRed);
}
