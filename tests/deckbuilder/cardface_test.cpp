// Card faces as display lists: which picture, which border, layer places and
// opacities, text places; the sets list's codes; painting and its errors.
#include "deckbuilder/CardFace.h"
#include "deckbuilder/CardFacePainter.h"
#include "support/CraftedFiles.h"
#include "support/ProcessCounters.h"
#include "support/QuillmarchKit.h"
#include "support/TempFolder.h"

#include <QImage>
#include <gtest/gtest.h>

using namespace quillmarch;

namespace {

// A request at the design size, 233 x 328, which the fixed coordinates in the tests rely on. The
// folders end in a slash because file names are appended to them directly.
TFaceRequest request(const TempFolder &t, const QString &game, const QString &card, const QString &set) {
    TFaceRequest r;
    r.Width = 233;
    r.Height = 328;
    r.GameName = game;
    r.Card = card;
    r.CardSet = set;
    r.GuiFolder = t.path() + "Games/" + game + "/GUI/";
    r.DatabaseFolder = t.path() + "Games/" + game + "/Database/";
    r.CustomPictures = t.path() + "Pictures/";
    return r;
}

QStringList layerNames(const TCardFace &face) {
    QStringList out;
    for (const TFaceLayer &l : face.Layers)
        out.append(l.Name);
    return out;
}

// Returns the first text that begins with the given letters, case included, or null. The pointer
// leads into the face's own list, so the face must outlive it and stay unchanged while it is used.
// The face must be a drawn one, since layer 2 is read without a check.
const TFaceText *findText(const TCardFace &face, const QString &start) {
    for (const TFaceText &t : face.Layers[2].Texts)
        if (t.Text.startsWith(start))
            return &t;
    return nullptr;
}

} // namespace

// The expected codes follow from counting back from the end. In "LEA,2ED" the last three
// characters give 2ED, the two before them are passed over as if they were a comma and a blank,
// here "A,", and "LE" is left over.
TEST(CardFace, SetCodesFromLastToFirst) {
    const struct {
        const char *sets;
        QStringList codes;
    } rows[] = {{"LEA, 2ED, 4ED", {"4ED", "2ED", "LEA"}},
                {"M10", {"M10"}},
                {"", {}},
                {"AB, M10", {"M10", "AB"}},
                // Codes are taken by position, so a missing blank shifts them.
                {"LEA,2ED", {"2ED", "LE"}}};
    for (const auto &r : rows)
        EXPECT_EQ(SetCodes(r.sets), r.codes) << r.sets;
}

TEST(CardFace, PictureAndBorderChoice) {
    TempFolder t;
    // One byte is enough for these pictures: the test compares the chosen paths and never paints,
    // so nothing has to decode them.
    t.write("Pictures/4ED/Shivan Dragon.jpg", "x");
    t.write("Pictures/M10/Shivan Dragon.full.jpg", "x");
    // The name on disk is the escaped one, "//" written as "]]", here followed by a "1" and
    // ".full".
    t.write("Pictures/LEA/Fire ]] Ice1.full.jpg", "x");
    t.write("Pictures/Hero.jpg", "x");
    t.write("Pictures/TessaroldeLogo.jpg", "x");
    t.write("Games/Magic/Database/Shivan Dragon.card", "Name: Shivan Dragon\nColor: Red\n");
    const QString pics = t.path() + "Pictures/";
    // The two Hero rows share one picture and differ only in the set, 4ED against XYZ, which shows
    // that the border follows the requested set and not the picture's folder.
    const struct {
        const char *game, *card, *set;
        bool disabled;
        QString picture; // "" for a composed face
        const char *border;
    } rows[] = {
        {"Magic", "Shivan Dragon", "4ED", false, pics + "4ED/Shivan Dragon.jpg", "WB.png"},
        {"Magic", "Shivan Dragon", "M10", false, pics + "M10/Shivan Dragon.full.jpg", "BB.png"},
        {"Magic", "Fire // Ice", "LEA", false, pics + "LEA/Fire ]] Ice1.full.jpg", "BB.png"},
        // No picture of that printing: composed, always with the black border.
        {"Magic", "Shivan Dragon", "2ED", false, "", "BB.png"},
        {"Magic", "Shivan Dragon", "4ED", true, "", "BB.png"},
        // Other games keep no set folders.
        {"Other", "Hero", "4ED", false, pics + "Hero.jpg", "WB.png"},
        {"Other", "Hero", "XYZ", false, pics + "Hero.jpg", "BB.png"},
        // The logo shows even with custom pictures off; the game's own otherwise.
        {"Other", "TessaroldeLogo", "", true, pics + "TessaroldeLogo.jpg", "BB.png"},
        {"Magic", "TessaroldeLogo", "XX", true, t.path() + "Games/Magic/GUI/Logo.png", "BB.png"},
        // A set code cannot lead out of the pictures folder.
        {"Magic", "Shivan Dragon", "../4ED", false, "", "BB.png"},
    };
    for (const auto &r : rows) {
        SCOPED_TRACE(QString("%1 %2 %3").arg(r.game, r.card, r.set).toStdString());
        TFaceRequest req = request(t, r.game, r.card, r.set);
        req.CustomPicturesDisabled = r.disabled;
        const TCardFace face = ComposeFace(req);
        ASSERT_TRUE(face.Drawn);
        // The layer indexes used below are valid only once this holds.
        ASSERT_EQ(face.Layers.size(), 4);
        EXPECT_EQ(face.Layers[1].Picture, req.GuiFolder + r.border);
        if (r.picture.isEmpty()) {
            EXPECT_EQ(face.Layers[2].Name, "DefaultPicture");
            // The frame comes from the card file's "Color: Red" line; every row that expects a
            // composed face asks for Shivan Dragon.
            EXPECT_EQ(face.Layers[2].Picture, req.GuiFolder + "Red.jpg");
        } else {
            EXPECT_EQ(face.Layers[2].Name, "CustomPicture");
            EXPECT_EQ(face.Layers[2].Picture, r.picture);
        }
    }
    // No card file and no picture: nothing to draw.
    EXPECT_FALSE(ComposeFace(request(t, "Magic", "Nowhere", "LEA")).Drawn);
}

TEST(CardFace, LayersAtDesignSize) {
    TempFolder t;
    // The card has no colour line on purpose, for the check of the default frame below.
    t.write("Games/Magic/Database/Serra Angel.card",
            "Name: Serra Angel\nCost: 3WW\nType: Creature - Angel\nPower: 4/4\nSets: LEA, 2ED\nText: Flying\n"
            "Vigilance\n");
    t.write("Pictures/Other.jpg", "x");
    TCardFace face = ComposeFace(request(t, "Magic", "Serra Angel", "LEA"));
    ASSERT_TRUE(face.Drawn);
    EXPECT_EQ(layerNames(face), QStringList({"Background", "Border", "DefaultPicture", "Gloss"}));
    const struct {
        QRect rect;
        int opacity;
    } layers[] = {{{0, 0, 233, 328}, 15}, {{0, 0, 233, 328}, 255}, {{8, 7, 217, 315}, 255}, {{0, 0, 161, 328}, 20}};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(face.Layers[i].Rect, layers[i].rect) << i;
        EXPECT_EQ(face.Layers[i].Opacity, layers[i].opacity) << i;
    }
    // Missing colour line: the black frame.
    EXPECT_TRUE(face.Layers[2].Picture.endsWith("/GUI/Black.jpg"));

    // Centred texts are checked by their anchor and the others by their rectangle, so each row
    // leaves the unused one empty. The type line's height is 0.42 of the face: 328 * 0.42 =
    // 137.76, rounded to 138. The two corner points of a QRect are inclusive, so the text box is
    // 174 x 145 pixels.
    const struct {
        const char *start;
        int size;
        bool bold;
        TFaceText::Placing place;
        QPoint anchor;
        QRect rect;
    } texts[] = {
        {"3WW", 16, false, TFaceText::Centred, {108, 33}, {}},
        {"Creature - Angel", 11, false, TFaceText::Centred, {108, 138}, {}},
        {"Flying\n\nVigilance", 11, false, TFaceText::Box, {}, QRect(QPoint(20, 154), QPoint(193, 298))},
        {"4/4", 14, true, TFaceText::Centred, {186, 282}, {}},
        {"LEA, 2ED", 9, false, TFaceText::BoxBottom, {}, QRect(QPoint(20, 154), QPoint(193, 298))},
        {"Serra Angel", 16, true, TFaceText::Centred, {108, 16}, {}},
    };
    // Together with the six different beginnings looked up below, this count rules out any extra
    // text; their order is not checked.
    ASSERT_EQ(face.Layers[2].Texts.size(), 6);
    for (const auto &e : texts) {
        const TFaceText *text = findText(face, e.start);
        ASSERT_NE(text, nullptr) << e.start;
        EXPECT_EQ(text->PixelSize, e.size) << e.start;
        EXPECT_EQ(text->Bold, e.bold) << e.start;
        EXPECT_EQ(text->Place, e.place) << e.start;
        if (e.place == TFaceText::Centred)
            EXPECT_EQ(text->Anchor, e.anchor) << e.start;
        else
            EXPECT_EQ(text->Rect, e.rect) << e.start;
    }

    // A planeswalker's loyalty sits further left; a blank cost is left out.
    t.write("Games/Magic/Database/Walker.card", "Cost:  \nPower: Loyalty: 3\nText:\n");
    face = ComposeFace(request(t, "Magic", "Walker", "LEA"));
    EXPECT_EQ(findText(face, "Loyalty")->Anchor, QPoint(168, 282));
    // Two of the six texts are gone, the blank cost and the empty rules text. Type and sets still
    // count although the card has no such lines.
    EXPECT_EQ(face.Layers[2].Texts.size(), 4); // type, power, sets, name
    // Another game's custom picture fills the slot.
    face = ComposeFace(request(t, "Other", "Other", "LEA"));
    // Compare the composed picture above, which is inset to 217 x 315 at (8, 7).
    EXPECT_EQ(face.Layers[2].Rect, QRect(0, 0, 233, 328));
}

TEST(CardFace, StarTrekBoxes) {
    TempFolder t;
    // Power is given here only to show further down that it is not drawn for this game.
    t.write("Games/Star Trek/Database/Picard.card", "Type: Personnel\nSpecies: Human\nSkills: Diplomacy\n"
                                                    "Integrity: 9\nCunning: 8\nStrength: 5\nSets: PR\nText: Leader\n"
                                                    "Power: 9/9\n");
    const TCardFace face = ComposeFace(request(t, "Star Trek", "Picard", "PR"));
    ASSERT_TRUE(face.Drawn);
    EXPECT_EQ(findText(face, "Personnel")->Text, "Personnel  Human");
    EXPECT_EQ(findText(face, "Diplomacy")->Rect, QRect(QPoint(20, 154), QPoint(193, 298)));
    // The skills start at the top of the text box, y 154, and the rules text starts 26 pixels
    // lower.
    EXPECT_EQ(findText(face, "Leader")->Rect.topLeft(), QPoint(20, 180));
    EXPECT_EQ(findText(face, "Integrity: 9")->Rect, QRect(QPoint(20, 285), QPoint(213, 298)));
    // The three stats share one row at y 285, each starting 62 pixels after the last: 20, 82, 144.
    EXPECT_EQ(findText(face, "Cunning: 8")->Rect.topLeft(), QPoint(82, 285));
    EXPECT_EQ(findText(face, "Strength: 5")->Rect.topLeft(), QPoint(144, 285));
    // The match is case sensitive, so "PR" finds the sets text and not "Personnel".
    const TFaceText *sets = findText(face, "PR");
    EXPECT_TRUE(sets->Grey);
    EXPECT_EQ(sets->Rect, QRect(QPoint(186, 66), QPoint(231, 298)));
    EXPECT_EQ(findText(face, "9/9"), nullptr); // power is drawn for "Magic" only
}

TEST(CardFace, StarTrekShowsOnlyTheStatsACardHas) {
    TempFolder t;
    // The Blank row covers values that are present but empty. The card reader gives a single blank
    // for a line ending at its colon, so a stat has to count as absent when it is only blanks, not
    // just when it is empty.
    const struct {
        const char *card, *fields;
        QStringList labels;
    } rows[] = {
        {"Mission", "Type: Mission\nSkills: Navigation\nText: Span 3.\n", {}},
        {"Dilemma", "Type: Dilemma\nText: One crew member is stopped.\n", {}},
        {"Blank", "Type: Mission\nIntegrity: \nCunning:\nStrength:  \n", {}},
        {"Officer",
         "Type: Personnel\nIntegrity: 7\nCunning: 6\nStrength: 3\n",
         {"Integrity: 7", "Cunning: 6", "Strength: 3"}},
        {"Partial", "Type: Personnel\nCunning: 4\n", {"Cunning: 4"}},
    };
    for (const auto &r : rows) {
        t.write(QString("Games/Star Trek/Database/%1.card").arg(r.card), r.fields);
        const TCardFace face = ComposeFace(request(t, "Star Trek", r.card, "ST1"));
        ASSERT_TRUE(face.Drawn) << r.card;
        QStringList labels;
        for (const TFaceText &text : face.Layers[2].Texts)
            for (const char *label : {"Integrity:", "Cunning:", "Strength:"})
                if (text.Text.startsWith(label))
                    labels << text.Text;
        // Comparing whole lists checks the order too: Integrity, Cunning, Strength.
        EXPECT_EQ(labels, r.labels) << r.card;
    }
}

TEST(CardFace, PaintingReportsMissingPicturesOnce) {
    TempFolder t;
    WriteQuillmarchKit(t, "Magic");
    t.write("Games/Magic/Database/Bolt.card", "Color: Red\nType: Instant\n");
    t.write("Games/Magic/Database/Odd.card", "Color: Green\nType: Instant\n");
    QStringList reports;
    // One painter serves the whole test, because it is the painter that remembers what it has
    // reported. The report counts below therefore add up from step to step.
    TCardFacePainter painter;
    painter.Report = [&](const QString &m) { reports.append(m); };
    QImage image;
    ASSERT_TRUE(painter.Paint(ComposeFace(request(t, "Magic", "Bolt", "")), QSize(233, 328), image));
    EXPECT_EQ(image.size(), QSize(233, 328));
    // The red frame is under the texts: a pixel of the frame's inside is red.
    const QColor inside = image.pixelColor(30, 250);
    // The wide margin of 60 leaves room for the shading that picture coding and the gloss layer
    // add to the frame's colour.
    EXPECT_GT(inside.red(), inside.blue() + 60);
    EXPECT_TRUE(reports.isEmpty());

    // A colour without a frame picture: a plain frame, reported once.
    for (int i = 0; i < 3; ++i)
        EXPECT_TRUE(painter.Paint(ComposeFace(request(t, "Magic", "Odd", "")), QSize(233, 328), image));
    // Three paints gave one report, and each still returned true: a missing frame picture does not
    // stop the face.
    ASSERT_EQ(reports.size(), 1);
    EXPECT_TRUE(reports[0].contains("Green.jpg"));

    // A missing border: not shown, reported once.
    QFile::remove(t.path() + "Games/Magic/GUI/BB.png");
    // The painter has already drawn this border in the four paints above, so the failure below
    // also shows that it notices when the file goes away. The copy shares its pixels with image
    // until one of them is written to, which leaves image as the reference for the comparison.
    QImage kept = image;
    EXPECT_FALSE(painter.Paint(ComposeFace(request(t, "Magic", "Bolt", "")), QSize(233, 328), kept));
    EXPECT_FALSE(painter.Paint(ComposeFace(request(t, "Magic", "Bolt", "")), QSize(233, 328), kept));
    // A failed paint must leave the caller's picture as it was, so the previous face can stay in
    // place.
    EXPECT_EQ(kept, image);
    // One more than before, although two paints failed.
    EXPECT_EQ(reports.size(), 2);
}

TEST(CardFace, APictureBombIsReportedWithItsReasonAndNotDecoded) {
    TempFolder t;
    WriteQuillmarchKit(t, "Magic");
    t.write("Games/Magic/Database/Odd.card", "Color: Green\nType: Instant\n");
    // The content is a PNG under a .jpg name, and the returned path is needed for the exact
    // message below.
    const QString frame = t.write("Games/Magic/GUI/Green.jpg", PngBomb(50000));
    QStringList reports;
    TCardFacePainter painter;
    painter.Report = [&](const QString &m) { reports.append(m); };
    // Created before the first paint, so that the growth covers all three.
    const PeakMemory peak;
    QImage image;
    for (int i = 0; i < 3; ++i)
        EXPECT_TRUE(painter.Paint(ComposeFace(request(t, "Magic", "Odd", "")), QSize(233, 328), image));
    // The limit is 64 MiB. Decoding would take 50000 * 50000 pixels at 4 bytes, 10,000,000,000
    // bytes or about 9.3 GB as the message counts it, while the face itself needs only some 300
    // KB.
    EXPECT_LT(peak.GrowthKiB(), 64 * 1024);
    // Comparing the whole list checks the wording and also that three paints reported it once. The
    // paints succeed as they do for a missing frame picture.
    EXPECT_EQ(reports, QStringList({"Unable to load picture \"" + frame +
                                    "\": it is 50000 x 50000 pixels and would take 9.3 GB decoded, more than any "
                                    "picture (at most 16777216 pixels, 8192 a side)"}));
}
