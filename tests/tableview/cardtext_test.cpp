#include "support/QtPrint.h"
#include "tableview/CardText.h"

#include <QImage>
#include <cmath>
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

// The plan's texts with their plates left out, to compare with a row.
QList<TTextDraw> texts(QList<TTextDraw> plan) {
    for (TTextDraw &d : plan) {
        d.Plate = QRect();
        d.PlateColor = 0;
    }
    return plan;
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
    const QList<TTextDraw> plan = texts(CardOverlay(c, o, fiveEach));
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
    // Five characters start at 25, where the four-digit counters below them
    // would cover them: power and toughness move right, to the border.
    EXPECT_EQ(find(plan, "10/10")->Pos, QPoint(75 - 2 - 25 + 1, 72));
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
    QList<TTextDraw> plan = texts(CardOverlay(c, o, fiveEach));
    ASSERT_EQ(plan.size(), 1); // loyalty counters hide face down
    EXPECT_EQ(plan[0], (TTextDraw{"2", {17, 22}, "Arial", true, 9, OverlayWhite, false, 1}));

    TCard d = faceUp("Hidden Thing");
    d.Flipped = true;
    d.Untaps = false;
    d.Points = "2/2";
    d.Note = "secret";
    d.Counters = "5";
    plan = texts(CardOverlay(d, o, fiveEach));
    ASSERT_EQ(plan.size(), 2);
    EXPECT_EQ(plan[0].Size, 19);
    EXPECT_EQ(plan[0].Color, OverlayDarkYellow);
    EXPECT_EQ(plan[1], (TTextDraw{"5", {17, 75}, "Arial", true, 16, OverlayFaceDownCounters, true, 1}));
    d.Attacking = true;
    plan = CardOverlay(d, o, fiveEach);
    EXPECT_EQ(plan[1].Pos, QPoint(17, 72));
    EXPECT_EQ(plan[1].Color, OverlayRed);
}

TEST(CardText, MarksMakeRoomForOneAnother) {
    // A note of three lines above counters and power: it moves up between
    // the name and them, at its usual size while that fits.
    TCard c = faceUp("Ogre");
    c.Points = "2/2";
    c.Counters = "3";
    c.Note = "watch the flank";
    QList<TTextDraw> plan = CardOverlay(c, {}, fiveEach);
    const TTextDraw *first = find(plan, "watch the ");
    ASSERT_NE(first, nullptr);
    const TTextDraw *last = find(plan, "flank");
    ASSERT_NE(last, nullptr);
    EXPECT_LT(last->Pos.y() + CardLineHeight(last->Size), 72);
    EXPECT_GT(first->Pos.y(), 22 + CardLineHeight(13));

    // No room for a long note: smaller, and cut short with an ellipsis.
    c.Note = "first second third fourth fifth sixth seventh";
    plan = CardOverlay(c, {}, fiveEach);
    QStringList noteLines;
    for (const TTextDraw &d : plan)
        if (d.Family == "Arial" && d.Size < 16)
            noteLines.append(d.Text);
    ASSERT_FALSE(noteLines.isEmpty());
    EXPECT_TRUE(noteLines.last().endsWith(QChar(0x2026))) << noteLines.join('|').toStdString();

    // Every mark has a plate, the right one for its colour.
    for (const TTextDraw &d : CardOverlay(c, {}, fiveEach))
        if (!d.Plate.isEmpty())
            EXPECT_EQ(d.PlateColor, PlateColorFor(d.Color)) << d.Text.toStdString();
    EXPECT_EQ(PlateColorFor(OverlayRed), PlateDark);
    EXPECT_EQ(PlateColorFor(OverlayWhite), PlateDark);
    EXPECT_EQ(PlateColorFor(OverlayFaceDownCounters), PlateLight);
}

namespace {

double luminance(QRgb c) {
    auto linear = [](int v) {
        const double s = v / 255.0;
        return s <= 0.04045 ? s / 12.92 : std::pow((s + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * linear(qRed(c)) + 0.7152 * linear(qGreen(c)) + 0.0722 * linear(qBlue(c));
}

double contrast(QRgb a, QRgb b) {
    const double la = luminance(a), lb = luminance(b);
    return (qMax(la, lb) + 0.05) / (qMin(la, lb) + 0.05);
}

// The plan cut into its marks: each begins at an entry with a plate.
QList<QList<TTextDraw>> marks(const QList<TTextDraw> &plan) {
    QList<QList<TTextDraw>> out;
    for (const TTextDraw &d : plan) {
        if (!d.Plate.isEmpty() || out.isEmpty())
            out.append(QList<TTextDraw>());
        out.last().append(d);
    }
    return out;
}

} // namespace

// Drawn with the machine's own fonts on cards of every colour: each mark's
// text stands on its plate with a contrast of at least 4.5 to 1, shows in its
// colour, and no two marks share a pixel.
TEST(CardText, MarksReadOnEveryCardColourAndCoverNoOther) {
    const QRgb cardColours[] = {qRgb(255, 255, 255), qRgb(0, 0, 0),     qRgb(255, 0, 0),   qRgb(200, 20, 20),
                                qRgb(0, 160, 0),     qRgb(0, 0, 255),   qRgb(200, 160, 0), qRgb(128, 128, 128),
                                qRgb(250, 240, 90),  qRgb(150, 120, 90)};
    struct Row {
        const char *name;
        bool attacking, untaps, flipped, ownPicture;
        const char *points, *counters, *note;
    } rows[] = {
        {"Embercoat Hound", true, true, false, false, "2/2", "3", "blocks first"},
        {"Embercoat Hound", true, true, false, true, "10/10", "1234", "remember the second trigger"},
        {"Ogre", false, false, false, false, "4/4", "12", "x"},
        {"Anvilshoulder Brute", false, true, false, true, "3/5", "2", "a note of many words that cannot all fit here"},
        {"Hidden", false, true, true, false, "2/2", "5", ""},
        {"Hidden", true, false, true, false, "2/2", "5", ""},
        // Long token names: many lines, and one word wider than the card.
        {"Gatewatch Sentinel of the Colossus Token", true, true, false, false, "1/1", "3", "blocks first"},
        {"Gatewatch Sentinel of the Colossus Token", true, true, false, true, "1/1", "", ""},
        {"Gatewatchsentinelcolossustoken", true, true, false, false, "1/1", "12", "a note"},
        {"Lichenstride Walker of the Mossy Hollow", false, false, false, false, "10/10", "1234",
         "remember the second trigger"},
    };
    for (const bool tapped : {false, true})
        for (const Row &r : rows)
            for (QRgb colour : cardColours) {
                SCOPED_TRACE(QString("%1 attacking %2 tapped %3 on #%4")
                                 .arg(r.name)
                                 .arg(r.attacking)
                                 .arg(tapped)
                                 .arg(colour & 0xFFFFFF, 6, 16, QLatin1Char('0'))
                                 .toStdString());
                TCard c = faceUp(r.name);
                c.Attacking = r.attacking;
                c.Untaps = r.untaps;
                c.Flipped = r.flipped;
                c.DefPic = !r.ownPicture;
                c.Points = r.points;
                c.Counters = r.counters;
                c.Note = r.note;
                TOverlayOptions o;
                o.MorphNumber = 7;
                o.Upright = tapped;
                const QList<TTextDraw> plan = CardOverlay(c, o);
                const QList<QList<TTextDraw>> parts = marks(plan);
                ASSERT_GE(parts.size(), 2);
                // Every mark on the card as it lies, the name first and shown.
                const QRect lying = tapped ? QRect(0, 0, 111, 80) : QRect(0, 0, 80, 111);
                for (const TTextDraw &d : plan) {
                    EXPECT_EQ(d.Across, tapped);
                    if (!d.Plate.isEmpty())
                        EXPECT_TRUE(lying.contains(d.Plate)) << d.Text.toStdString();
                }
                EXPECT_FALSE(parts.first().first().Text.isEmpty());

                QImage card(80, 111, QImage::Format_ARGB32);
                card.fill(colour);
                // A tapped card is seen turned a quarter clockwise: its marks are
                // read, and their plates placed, on the card as it lies.
                const auto asSeen = [tapped](QImage image) {
                    return tapped ? image.transformed(QTransform().rotate(90)) : image;
                };
                QImage full = card;
                DrawOverlay(full, plan);
                full = asSeen(full);
                // Each mark alone on a clear bitmap: where it puts paint.
                QList<QImage> alone;
                for (const QList<TTextDraw> &part : parts) {
                    QImage clear(80, 111, QImage::Format_ARGB32);
                    clear.fill(Qt::transparent);
                    DrawOverlay(clear, part);
                    alone.append(asSeen(clear));
                }
                for (int a = 0; a < parts.size(); ++a) {
                    const TTextDraw &head = parts[a].first();
                    SCOPED_TRACE(head.Text.toStdString());
                    // The plate as the card shows it, read where no text lies.
                    QImage plateOnly = card;
                    QList<TTextDraw> bare = parts[a];
                    for (TTextDraw &d : bare)
                        d.Text.clear();
                    DrawOverlay(plateOnly, bare);
                    plateOnly = asSeen(plateOnly);
                    const QPoint mid = head.Plate.center();
                    const QRgb plate = plateOnly.pixel(mid);
                    EXPECT_GE(contrast(head.Color, plate), 4.5);
                    // The text shows in its own colour on the card.
                    int ink = 0;
                    for (int y = head.Plate.top(); y <= head.Plate.bottom(); ++y)
                        for (int x = head.Plate.left(); x <= head.Plate.right(); ++x)
                            if (full.rect().contains(x, y) && contrast(full.pixel(x, y), head.Color) < 1.3 &&
                                contrast(full.pixel(x, y), plate) > 3)
                                ++ink;
                    EXPECT_GE(ink, 6);
                    for (int b = a + 1; b < parts.size(); ++b) {
                        int shared = 0;
                        for (int y = 0; y < alone[a].height(); ++y)
                            for (int x = 0; x < alone[a].width(); ++x)
                                if (qAlpha(alone[a].pixel(x, y)) > 0 && qAlpha(alone[b].pixel(x, y)) > 0)
                                    ++shared;
                        EXPECT_EQ(shared, 0) << "with " << parts[b].first().Text.toStdString();
                    }
                }
            }
}

// A long token name keeps clear of its power and toughness and of its
// counters, upright or across a tapped card, and leaves its note a line: the
// name is cut short with an ellipsis rather than run into them.
TEST(CardText, ALongNameKeepsClearOfTheOtherMarks) {
    for (const bool tapped : {false, true}) {
        SCOPED_TRACE(tapped ? "tapped" : "upright");
        TCard c = faceUp("Gatewatch Sentinel of the Colossus Token");
        c.Attacking = true;
        c.Points = "1/1";
        c.Counters = "3";
        c.Note = "blocks first";
        TOverlayOptions o;
        o.Upright = tapped;
        const QList<TTextDraw> plan = CardOverlay(c, o);
        const auto box = [](const TTextDraw &d) {
            return QRect(d.Pos, QSize(MeasureCardText(d.Family, d.Bold, d.Size, d.Text), CardLineHeight(d.Size)));
        };
        const QList<QList<TTextDraw>> parts = marks(plan);
        ASSERT_EQ(parts.size(), 4);
        QRect name;
        for (const TTextDraw &d : parts.first())
            name |= box(d);
        // Upright there is no room for all its lines; across the card there is.
        EXPECT_EQ(parts.first().last().Text.endsWith(QChar(0x2026)), !tapped);
        bool note = false;
        for (const QList<TTextDraw> &part : parts.mid(1))
            for (const TTextDraw &d : part) {
                EXPECT_FALSE(name.intersects(box(d))) << d.Text.toStdString();
                note = note || d.Text.startsWith("blocks");
            }
        EXPECT_TRUE(note) << "the note keeps a line";
        EXPECT_FALSE(name.isEmpty());
        const QRect card = tapped ? QRect(0, 0, 111, 80) : QRect(0, 0, 80, 111);
        EXPECT_TRUE(card.contains(name));
    }
}

// The fonts and widths a table keeps change nothing: every card of a table of
// texts, states and bitmap sizes comes out pixel for pixel as made afresh,
// both when the cache first sees it and when it has seen it before.
TEST(CardText, KeptFontsAndWidthsDrawExactlyAsMadeAfresh) {
    const struct {
        const char *name, *points, *counters, *note;
        bool attacking, untaps, flipped, ownPicture;
    } rows[] = {
        {"Embercoat Hound", "2/2", "3", "blocks first", true, true, false, false},
        {"Anvilshoulder Brute", "10/10", "1234", "a note of many words that cannot all fit here", false, true, false,
         true},
        {"Ogre", "4/4", "12", "x", false, false, false, false},
        {"Half-Elven Ranger of the Long Road", "", "", "", false, true, false, false},
        {"Hidden", "2/2", "5", "", false, true, true, false},
        {"Hidden", "2/2", "5", "", true, false, true, false},
        {"Planeswalker", "(Loyalty: 3)", "4", "", false, true, false, true},
        {"W", "1/1", "", "", false, true, false, false},
    };
    const QSize sizes[] = {{80, 111}, {40, 55}, {160, 222}};
    TCardTextCache cache;
    for (int pass = 0; pass < 2; ++pass)
        for (const auto &r : rows)
            for (const QSize size : sizes)
                for (const bool debugMarks : {false, true}) {
                    SCOPED_TRACE(QString("%1 %2x%3 pass %4").arg(r.name).arg(size.width()).arg(pass).toStdString());
                    TCard c = faceUp(r.name);
                    c.Points = r.points;
                    c.Counters = r.counters;
                    c.Note = r.note;
                    c.Attacking = r.attacking;
                    c.Untaps = r.untaps;
                    c.Flipped = r.flipped;
                    c.DefPic = !r.ownPicture;
                    TOverlayOptions o;
                    o.MorphNumber = 12;
                    o.ShowLayerNumber = o.ShowUID = o.ShowPosition = debugMarks;
                    o.LayerIndex = 3;
                    QImage card(size, QImage::Format_ARGB32);
                    card.fill(qRgb(40, 120, 60));
                    QImage fresh = card, kept = card;
                    const QList<TTextDraw> plan = CardOverlay(c, o);
                    DrawOverlay(fresh, plan);
                    const QList<TTextDraw> keptPlan = CardOverlay(c, o, cache.Measurer());
                    EXPECT_EQ(keptPlan, plan);
                    DrawOverlay(kept, keptPlan, cache);
                    EXPECT_EQ(kept, fresh);
                    EXPECT_NE(kept, card);
                }
    for (const char *text : {"Ogre", "Anvilshoulder", "", "1234"})
        for (const int size : {8, 13, 16})
            EXPECT_EQ(cache.Measure("Futura", true, size, text), MeasureCardText("Futura", true, size, text)) << text;
}
