// Card pictures over a temporary data folder: custom pictures by set folder
// and name, default art by land name and colour, the cache, and names that
// try to leave their folders.
#include "../tableview/TableFixture.h"
#include "decks/CardDatabase.h"
#include "decks/CardPictures.h"
#include "support/CraftedFiles.h"
#include "support/ProcessCounters.h"

#include <QAction>
#include <QBuffer>
#include <QFile>
#include <QTextEdit>
#include <gtest/gtest.h>

#include <set>

namespace {

QByteArray jpeg(QColor colour, const char *format = "JPG") {
    QImage image(80, 111, QImage::Format_RGB32);
    image.fill(colour);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, format);
    return bytes;
}

bool near(QRgb pixel, QColor colour) {
    return qAbs(qRed(pixel) - colour.red()) < 10 && qAbs(qGreen(pixel) - colour.green()) < 10 &&
           qAbs(qBlue(pixel) - colour.blue()) < 10;
}

const QColor Custom(200, 30, 30), Other(30, 30, 200), GreenArt(20, 160, 20), BlueArt(20, 20, 160),
    IslandArt(100, 200, 220), ForestArt(10, 90, 10), ColorlessArt(150, 150, 150);

// A reset table with the pictures folder in use; default art in five colours.
struct PictureFixture : TableFixture {
    PictureFixture() {
        temp.write("Games/Magic/Defaults/Green.jpg", jpeg(GreenArt));
        temp.write("Games/Magic/Defaults/Blue.jpg", jpeg(BlueArt));
        temp.write("Games/Magic/Defaults/Island.jpg", jpeg(IslandArt));
        temp.write("Games/Magic/Defaults/Forest.jpg", jpeg(ForestArt));
        temp.write("Games/Magic/Defaults/Colorless.jpg", jpeg(ColorlessArt));
        temp.write("Games/Magic/Database/Bear.card", "Name: Bear\nColor: Green\nType: Creature\nSets: M10, LEG\n");
    }

    TCard card(const QString &name, const QString &set, const QString &colour = QString()) {
        TCard c;
        c.Name = name;
        c.CardSet = set;
        c.Color = colour;
        return c;
    }
    // The picture a card gets, by the colour in the middle of its face.
    QRgb face(TCard &c) {
        f.SetCardPicture(c.Name, c);
        EXPECT_GE(c.PictureIndex, 0);
        EXPECT_LT(c.PictureIndex, f.CardList.size());
        return f.CardList.value(c.PictureIndex).pixel(40, 55);
    }
};

} // namespace

TEST(PictureFiles, SetCodesAndBaseNames) {
    const std::pair<QString, QString> codes[] = {{"LEG", "LG"},  {"CON", "CNF"}, {"ARE", ""}, {"FEM", "FE"},
                                                 {"TSP", "TSP"}, {"M10", "M10"}, {"LEB", "B"}};
    for (const auto &[own, folder] : codes)
        EXPECT_EQ(WorkstationSetCode(own), folder) << own.toStdString();
    EXPECT_EQ(PictureBaseName("Fire/Ice"), "Fire  Ice");
    EXPECT_EQ(PictureBaseName("Who?/What!"), "Who  What");
    EXPECT_EQ(CustomPictureStem("/p/", "M10", "Fire/Ice"), "/p/M10/Fire  Ice");
    EXPECT_EQ(CustomPictureStem("/p/", "", "Bear"), "/p/Bear");
}

TEST(PictureFiles, ChoosesPlainThenFullThenAVariant) {
    TempFolder t;
    const QString dir = t.path();
    auto first = [](int) { return 0; };
    // The plain file wins over the variants.
    t.write("A.jpg", "x");
    t.write("A1.full.jpg", "x");
    EXPECT_EQ(CustomPictureFile(dir + "A", first), dir + "A.jpg");
    // Variants 1 and 2: the pick decides between them.
    t.write("B1.full.jpg", "x");
    t.write("B2.full.jpg", "x");
    int offered = 0;
    EXPECT_EQ(CustomPictureFile(dir + "B", [&](int count) { return offered = count, 1; }), dir + "B2.full.jpg");
    EXPECT_EQ(offered, 2);
    EXPECT_EQ(CustomPictureFile(dir + "B", first), dir + "B1.full.jpg");
    // A gap ends the count: variant 3 is never reached without 2.
    t.write("C1.full.jpg", "x");
    t.write("C3.full.jpg", "x");
    EXPECT_EQ(CustomPictureFile(dir + "C", [&](int count) { return offered = count, count - 1; }), dir + "C1.full.jpg");
    EXPECT_EQ(offered, 1);
    // ".full.jpg" alone counts; nothing at all gives nothing.
    t.write("D.full.jpg", "x");
    EXPECT_TRUE(CustomPictureFileExists(dir + "D"));
    EXPECT_EQ(CustomPictureFile(dir + "D", first), dir + "D.full.jpg");
    EXPECT_FALSE(CustomPictureFileExists(dir + "E"));
    EXPECT_EQ(CustomPictureFile(dir + "E", first), "");
    EXPECT_FALSE(CustomPictureFileExists(""));
}

TEST(CardPictures, CustomPictureComposedAndSharedPerSetAndName) {
    PictureFixture t;
    t.temp.write("Pictures/M10/Bear.jpg", jpeg(Custom));
    t.temp.write("Pictures/LEG/Bear.jpg", jpeg(Other));
    TCard a = t.card("Bear", "M10"), b = t.card("Bear", "M10"), c = t.card("Bear", "LEG");
    EXPECT_TRUE(near(t.face(a), Custom));
    EXPECT_FALSE(a.DefPic);
    const QImage &bitmap = t.f.CardList[a.PictureIndex];
    EXPECT_EQ(bitmap.size(), QSize(80, 111));
    EXPECT_EQ(bitmap.pixel(13, 19), qRgb(255, 255, 255)); // the white border
    EXPECT_EQ(qAlpha(bitmap.pixel(2, 2)), 0);             // transparent around it
    EXPECT_EQ(t.f.CardNames[a.PictureIndex], "M10Bear");

    const auto size = t.f.CardList.size();
    t.face(b);
    EXPECT_EQ(b.PictureIndex, a.PictureIndex);
    EXPECT_EQ(t.f.CardList.size(), size);
    EXPECT_TRUE(near(t.face(c), Other));
    EXPECT_NE(c.PictureIndex, a.PictureIndex);
}

TEST(CardPictures, DefaultArtByLandNameColourAndColorless) {
    PictureFixture t;
    t.temp.write("Pictures/M10/Bear.jpg", jpeg(Custom));
    t.temp.write("Pictures/M10/Forest.jpg", jpeg(Custom));
    t.f.cbLoadPictures->setChecked(false); // files are there, but unused
    TCard bear = t.card("Bear", "M10");
    EXPECT_TRUE(near(t.face(bear), GreenArt));
    EXPECT_TRUE(bear.DefPic);
    EXPECT_EQ(bear.Color.trimmed(), "Green"); // filled from the card file
    EXPECT_EQ(t.f.CardNames[bear.PictureIndex], "M10Bear");

    // Lands by name before colour; equal cards share one slot of the list,
    // which does not grow with every copy.
    TCard island = t.card("Island", "M10", "Blue"), forest1 = t.card("Forest", "M10"),
          forest2 = t.card("Forest", "M10");
    EXPECT_TRUE(near(t.face(island), IslandArt));
    EXPECT_TRUE(near(t.face(forest1), ForestArt));
    const qsizetype listed = t.f.CardList.size();
    EXPECT_TRUE(near(t.face(forest2), ForestArt));
    EXPECT_EQ(forest1.PictureIndex, forest2.PictureIndex);
    EXPECT_EQ(t.f.CardList.size(), listed);

    // No art for the colour, no card file: Colorless.
    TCard purple = t.card("Bear", "M10", "Purple"), unknown = t.card("Nobody", "M10");
    EXPECT_TRUE(near(t.face(purple), ColorlessArt));
    EXPECT_TRUE(near(t.face(unknown), ColorlessArt));
    EXPECT_EQ(purple.Color, "Purple");
}

TEST(CardPictures, SetFoldersFollowTheWorkstationSwitchAndTheSetsField) {
    PictureFixture t;
    t.temp.write("Pictures/LG/Bear.jpg", jpeg(Custom));
    t.temp.write("Pictures/LEG/Bear.jpg", jpeg(Other));
    t.temp.write("Pictures/M10/Bear.jpg", jpeg(BlueArt));
    TCard leg = t.card("Bear", "LEG");
    EXPECT_EQ(t.f.GetCustomPictureFileName(leg), t.temp.path() + "Pictures/LEG/Bear.jpg");
    t.f.miWorkstationPictures->setChecked(true);
    EXPECT_EQ(t.f.GetCustomPictureFileName(leg), t.temp.path() + "Pictures/LG/Bear.jpg");
    EXPECT_EQ(leg.CardSet, "LEG"); // the card keeps its own code
    // No folder for ARE, or no set at all: the first set of "Sets".
    EXPECT_EQ(t.f.GetCustomPictureFileName(t.card("Bear", "ARE")), t.temp.path() + "Pictures/M10/Bear.jpg");
    t.f.miWorkstationPictures->setChecked(false);
    EXPECT_EQ(t.f.GetCustomPictureFileName(t.card("Bear", "")), t.temp.path() + "Pictures/M10/Bear.jpg");

    // Star Trek keeps its pictures directly in the folder.
    t.f.GameName = "Star Trek";
    EXPECT_FALSE(t.f.CustomPictureExists(t.card("Bear", "M10")));
    t.temp.write("Pictures/Bear.full.jpg", jpeg(Custom));
    EXPECT_TRUE(t.f.CustomPictureExists(t.card("Bear", "M10")));
    EXPECT_EQ(t.f.GetCustomPictureFileName(t.card("Bear", "M10")), t.temp.path() + "Pictures/Bear.full.jpg");
}

TEST(CardPictures, VariantsAreDrawnAtRandom) {
    PictureFixture t;
    t.temp.write("Pictures/M10/Bear1.full.jpg", jpeg(Custom));
    t.temp.write("Pictures/M10/Bear2.full.jpg", jpeg(Custom));
    std::set<QString> seen;
    for (int i = 0; i < 64; ++i)
        seen.insert(t.f.GetCustomPictureFileName(t.card("Bear", "M10")));
    EXPECT_EQ(seen.size(), 2u);
}

TEST(CardPictures, LogoIsAPictureOfItsOwn) {
    PictureFixture t;
    t.temp.write("Games/Magic/GUI/Logo.png", jpeg(Custom, "PNG"));
    TCard logo = t.card(LogoCardName, "");
    EXPECT_TRUE(t.f.CustomPictureExists(logo));
    EXPECT_EQ(t.f.GetCustomPictureFileName(logo), t.temp.path() + "Games/Magic/GUI/Logo.png");
    EXPECT_TRUE(near(t.face(logo), Custom));
    EXPECT_FALSE(logo.DefPic);
}

TEST(CardPictures, UnreadablePicturesFallBackWithoutACrash) {
    PictureFixture t;
    t.temp.write("Pictures/M10/Bear.jpg", "not a picture");
    TCard bear = t.card("Bear", "M10");
    EXPECT_TRUE(near(t.face(bear), GreenArt));
    EXPECT_TRUE(bear.DefPic);
    EXPECT_TRUE(t.f.reChat->toPlainText().contains("could not be loaded"));

    // Even without any default art the card gets a bitmap.
    QFile::remove(t.temp.path() + "Games/Magic/Defaults/Colorless.jpg");
    TCard nobody = t.card("Nobody", "M10");
    t.f.SetCardPicture(nobody.Name, nobody);
    EXPECT_FALSE(t.f.CardList.value(nobody.PictureIndex).isNull());
}

TEST(CardPictures, PictureBombsAndHugeFilesFallBackWithTheirReasonOnce) {
    PictureFixture t;
    t.temp.write("Pictures/M10/Bear.jpg", PngBomb(50000)); // a PNG under a .jpg name decodes all the same
    t.temp.write("Pictures/LEG/Bear.jpg", JpegClaiming(60000, 40000));
    ASSERT_TRUE(WriteSparseFile(t.temp.path() + "Games/Magic/Defaults/Colorless.jpg", qint64(100) << 20));
    const PeakMemory peak;
    // A deck's copies of the card, and the card alone: default art, said
    // once a picture with its reason.
    TDeck deck;
    deck.Self = {t.card("Bear", "M10", "Green"), t.card("Bear", "M10", "Green"), t.card("Bear", "LEG", "Green"),
                 t.card("Bear", "LEG", "Green")};
    t.f.SetDeckPictures(deck);
    TCard alone = t.card("Bear", "M10");
    EXPECT_TRUE(near(t.face(alone), GreenArt));
    for (const TCard &c : deck.Self) {
        EXPECT_TRUE(c.DefPic);
        EXPECT_TRUE(near(t.f.CardList.value(c.PictureIndex).pixel(40, 55), GreenArt));
    }
    // Default art past the bounds: the plain grey card of no picture.
    TCard nobody = t.card("Nobody", "M10");
    t.f.SetCardPicture(nobody.Name, nobody);
    EXPECT_EQ(t.f.CardList.value(nobody.PictureIndex).size(), QSize(80, 111));
    EXPECT_LT(peak.GrowthKiB(), 96 * 1024);
    const QStringList said = t.f.reChat->toPlainText().split('\n').filter("could not be loaded");
    EXPECT_EQ(said, QStringList({"The picture of Bear could not be loaded (it is 50000 x 50000 pixels and would take "
                                 "9.3 GB decoded, more than any picture (at most 16777216 pixels, 8192 a side)); "
                                 "the default picture is shown.",
                                 "The picture of Bear could not be loaded (it is 60000 x 40000 pixels and would take "
                                 "8.9 GB decoded, more than any picture (at most 16777216 pixels, 8192 a side)); "
                                 "the default picture is shown."}));
}

TEST(CardPictures, ACardFileLargerThanAnyIsSaidAndLeftOut) {
    PictureFixture t;
    const QString path = t.temp.write("Games/Magic/Database/Huge.card",
                                      "Name: Huge\nColor: Blue\nText: " + QByteArray(2 * MaxCardFileBytes, 'x'));
    const qint64 before = BytesReadSoFar();
    const TCardFileTexts file = ReadCardFileTexts(t.f.CurrentGameFolder(), "Huge");
    EXPECT_LT(BytesReadSoFar() - before, 256 * 1024);
    EXPECT_FALSE(file.Found);
    EXPECT_EQ(file.Path, path);
    EXPECT_EQ(file.Problems, QStringList({"it is 512.0 KB, larger than any card file (at most 256.0 KB)"}));
}

TEST(CardPictures, HostileNamesSetsAndColoursStayInTheirFolders) {
    PictureFixture t;
    // Files a path escaping its folder would find.
    t.temp.write("Secret.jpg", jpeg(Custom));
    t.temp.write("Pictures/Secret.jpg", jpeg(Custom));
    t.temp.write("Games/Magic/GUI/Red.jpg", jpeg(Custom));
    const TCard hostile[] = {t.card("Secret", ".."), t.card("Secret", "../.."), t.card("../Secret", "M10"),
                             t.card("..\\Secret", "M10"), t.card("Secret", "M10\\..")};
    for (TCard c : hostile) {
        EXPECT_FALSE(t.f.CustomPictureExists(c)) << (c.Name + " " + c.CardSet).toStdString();
        EXPECT_EQ(t.f.GetCustomPictureFileName(c), "");
        EXPECT_TRUE(near(t.face(c), ColorlessArt)) << (c.Name + " " + c.CardSet).toStdString();
    }
    TCard colour = t.card("Bear", "M10", "../GUI/Red");
    EXPECT_TRUE(near(t.face(colour), ColorlessArt));
}

TEST(CardPictures, DeckPicturesLoadEveryCardAndKeepColours) {
    PictureFixture t;
    t.temp.write("Pictures/M10/Bear.jpg", jpeg(Custom));
    TDeck deck;
    deck.Self = {t.card("Bear", "M10"), t.card(ArrowCardName, "M10"), t.card("Bear", "M10"), t.card("Bear", "LEG")};
    deck.Self[1].PictureIndex = -7;
    t.f.SetDeckPictures(deck);
    EXPECT_EQ(t.f.CardList.size(), 3);
    EXPECT_EQ(deck.Self[1].PictureIndex, -7); // the arrow is left alone
    EXPECT_NE(deck.Self[0].PictureIndex, deck.Self[2].PictureIndex);
    EXPECT_FALSE(deck.Self[0].DefPic);
    EXPECT_TRUE(near(t.f.CardList[deck.Self[0].PictureIndex].pixel(40, 55), Custom));
    // No custom picture in LEG, and the empty colour stays empty.
    EXPECT_TRUE(deck.Self[3].DefPic);
    EXPECT_TRUE(deck.Self[3].Color.isEmpty());
    EXPECT_TRUE(near(t.f.CardList[deck.Self[3].PictureIndex].pixel(40, 55), ColorlessArt));
    EXPECT_EQ(t.f.CardNames, QStringList({"Bear", "Bear", "Bear"}));
}
