/*
 * Checks where the main window's controls end up, first as plain arithmetic and then on a real
 * form. The arithmetic tests hand a table of named rectangles to LayOutMainWindow, which writes
 * the new places back into it, and compare them with worked numbers. They pass the same table
 * through several calls, so a later layout starts from the result of the one before. The last test
 * fills a temporary folder with small pictures, starts the application on it and reads back widget
 * geometry and grabbed pixels. Its steps share one window, so the cards are laid on the table that
 * the size and label checks leave.
 */
#include "TableFixture.h"
#include "platform/ui/ImageControl.h"
#include "platform/ui/VirtualScreen.h"
#include "tableview/CardBitmap.h"
#include "tableview/MainLayout.h"

#include <QAction>
#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QTest>
#include <QTextEdit>
#include <gtest/gtest.h>

namespace {

// The window's design geometry, icons 32 x 32 and labels 20 x 16.
TMainLayout designLayout() {
    TMainLayout l;
    // The hand's height is an input: ttHand comes in 79 high and is expected back 79 high. The
    // window test further down works with HandHeight instead.
    l.Controls = {{"ttNet1", {208, 0, 423, 144}},    {"ButtonBar", {208, 144, 423, 48}},
                  {"Image32", {208, 192, 423, 155}}, {"ttHand", {208, 347, 421, 79}},
                  {"reChat", {0, 288, 208, 114}},    {"Edit1", {1, 400, 206, 22}}};
    // The icons start at the origin because the tests look at the places the layout gives them.
    // Their size does count: four piles of 32 make the 128 in the expected pile column.
    for (const char *icon : {"iLibrary", "iGrave", "iExile", "iSideboard", "iLife", "iPoison", "oHand", "oLibraryImage",
                             "oGraveyard", "oExileImage", "oLife", "oPoison"})
        l.Controls[icon] = QRect(0, 0, 32, 32);
    for (const char *label : {"lbiLife", "lbiPoison", "lbiLibrary", "lbiGrave", "lbiExile", "lbiSideboard", "lboHand",
                              "lboLife", "lboPoison", "lboLibrary", "lboGraveyard", "lboExile"})
        l.Controls[label] = QRect(0, 0, 20, 16);
    // The icon set decides how the life label stands to its icon: with this one lbiLife has its
    // top at 23, with "Steel" at 30.
    l.IconSet = "Magical";
    return l;
}

QByteArray png(QSize size, QColor colour, bool round = false) {
    QImage image(size, QImage::Format_ARGB32);
    image.fill(round ? Qt::transparent : colour);
    // The ellipse is inset by one pixel so that the pen, two wide, stays inside the image. The
    // painter ends with this block, before the image is saved.
    if (round) {
        QPainter p(&image);
        p.setRenderHint(QPainter::Antialiasing);
        p.setBrush(colour);
        p.setPen(QPen(Qt::white, 2));
        p.drawEllipse(QRectF(1, 1, size.width() - 2, size.height() - 2));
    }
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

} // namespace

TEST(Layout, TablesBarHandAndChatFollowTheWindow) {
    TMainLayout l = designLayout();
    // A table is 480 div 2 - 79 + 15 = 176 high. Image32 starts 49 lower, at 225, and the hand at
    // 225 + 176 = 401, which ends exactly at 480. The bar is 50 high in that gap of 49, so its
    // last row shares row 225 with Image32.
    LayOutMainWindow(640, 480, l);
    EXPECT_EQ(l.Controls["ttNet1"], QRect(208, 0, 432, 176));
    EXPECT_EQ(l.Controls["Image32"], QRect(208, 225, 432, 176));
    EXPECT_EQ(l.Controls["ttHand"], QRect(208, 401, 432, 79));
    EXPECT_EQ(l.Controls["ButtonBar"], QRect(208, 176, 432, 50));
    // The chat keeps its top and width and only grows: 288 + 168 = 456, one free row, then the
    // edit line at 457.
    EXPECT_EQ(l.Controls["reChat"], QRect(0, 288, 208, 168));
    EXPECT_EQ(l.Controls["Edit1"], QRect(1, 457, 206, 22));
    // Own piles: (176 - 128) / 2 - 4 = 20, then 34 apart; counts at round(22.4) = 22.
    EXPECT_EQ(l.Controls["iLibrary"].topLeft(), QPoint(1, 20));
    EXPECT_EQ(l.Controls["iSideboard"].topLeft(), QPoint(1, 122));
    EXPECT_EQ(l.Controls["lbiSideboard"].topLeft(), QPoint(22, 140));
    // Life and poison stand side by side, the second one icon width further right: 1 + 32 = 33.
    EXPECT_EQ(l.Controls["iLife"].topLeft(), QPoint(1, 23));
    EXPECT_EQ(l.Controls["iPoison"].topLeft(), QPoint(33, 23));
    EXPECT_EQ(l.Controls["lbiLife"].topLeft(), QPoint(4, 23));
    EXPECT_EQ(l.Controls["lbiPoison"].topLeft(), QPoint(45, 34));

    // The table from the first call goes in again, so places already moved must not add up. The
    // hand ends at 697 + 79 = 776, and the odd height leaves one row free.
    LayOutMainWindow(1001, 777, l);
    EXPECT_EQ(l.Controls["ttNet1"], QRect(208, 0, 793, 324)); // 777 div 2 - 79 + 15
    EXPECT_EQ(l.Controls["Image32"].top(), 373);
    EXPECT_EQ(l.Controls["ttHand"].top(), 697);
}

TEST(Layout, OpponentColumnAndLifeLabels) {
    TMainLayout l = designLayout();
    LayOutMainWindow(640, 480, l);
    // Five rows count while the opponent's poison is hidden, yet oPoison still gets the place of a
    // sixth, at 171.
    EXPECT_EQ(l.Controls["oHand"].topLeft(), QPoint(1, 1)); // (176 - 5 x 34) div 2 - 2
    EXPECT_EQ(l.Controls["oPoison"].top(), 1 + 5 * 34);
    EXPECT_EQ(l.Controls["lboHand"].topLeft(), QPoint(22, 19));
    EXPECT_EQ(l.Controls["lboLife"].topLeft(), QPoint(4, 137 + 16 - 16));
    // With poison visible six rows of 34 need 204 pixels, more than the table's 176, so the column
    // starts above the image's top edge.
    l.OpponentPoisonVisible = true;
    LayOutMainWindow(640, 480, l);
    EXPECT_EQ(l.Controls["oHand"].top(), -16); // (176 - 204) div 2 - 2, rounding toward zero
    EXPECT_EQ(l.Controls["lboPoison"].topLeft(), QPoint(13, -16 + 5 * 34 + 16 - 5));

    l.IconSet = "Steel";
    LayOutMainWindow(640, 480, l);
    // Centred on the icon by the label's own height: 16 + 23 - 8 - 1.
    EXPECT_EQ(l.Controls["lbiLife"].top(), 30);
}

// The real window at two sizes and with cards on the table. With
// TESS_SCREENSHOT_DIR set, the window is saved there as PNG files.
TEST(Layout, MainWindowAtTwoSizesAndWithCards) {
    TempFolder data;
    for (const char *icon : {"iLife", "iPoison", "oLife", "oHand", "iGrave", "iLibrary", "iExile", "iSideboard"})
        data.write(QString("Icons/Magical/") + icon + ".png", png({32, 32}, QColor(90, 60, 140), true));
    // These are PNG bytes under a .jpg name, so they load only if the reader goes by the content
    // and not by the suffix.
    data.write("Tabletops/Brushed Metal/Top.jpg", png({64, 64}, QColor(70, 80, 90)));
    data.write("Tabletops/Brushed Metal/Middle.jpg", png({64, 64}, QColor(80, 90, 100)));
    data.write("Tabletops/Brushed Metal/Bottom.jpg", png({64, 64}, QColor(60, 60, 70)));
    data.write("Tabletops/Brushed Metal/Bar.jpg", png({64, 64}, QColor(30, 30, 30)));
    data.write("Games/Magic/GUI/Logo.png", png({120, 160}, QColor(200, 150, 40)));
    // Declared before the instance, which holds a pointer to it, so that it is destroyed after the
    // instance.
    TScriptedPrompts prompts;
    TInstance app(data.path(), &prompts);
    TForm1 &f = *app.Form1;
    f.show(); // resets the table and lays the window out
    const QString shots = qEnvironmentVariable("TESS_SCREENSHOT_DIR");
    auto save = [&](const char *name) {
        if (!shots.isEmpty())
            f.grab().save(QDir(shots).filePath(name));
    };

    // The form's height includes the menu bar, so that is added to get the wanted client size. The
    // wait lets the resize events run before the check. A failed assertion leaves only this
    // lambda, not the test.
    auto resizeClient = [&](QSize size) {
        f.resize(size.width(), size.height() + f.menuBar()->height());
        QTest::qWait(50);
        ASSERT_EQ(f.Client->size(), size);
    };
    for (QSize size : {QSize(640, 480), QSize(1000, 700)}) {
        resizeClient(size);
        // The hand as high as a whole card; the tables share the rest.
        const int tables = (size.height() - 49 - HandHeight) / 2;
        EXPECT_EQ(f.ttNet1->geometry(), QRect(208, 0, size.width() - 208, tables));
        EXPECT_EQ(f.Image32->geometry(), QRect(208, tables + 49, size.width() - 208, tables));
        EXPECT_EQ(f.ttHand->geometry(), QRect(208, 2 * tables + 49, size.width() - 208, HandHeight));
        // Halving an odd remainder for the two tables loses one row, so the hand may end one row
        // above the client's last.
        EXPECT_GE(f.ttHand->geometry().bottom(), size.height() - 2);
        EXPECT_EQ(f.ButtonBar->geometry(), QRect(208, tables, size.width() - 208, 50));
        EXPECT_EQ(f.Edit1->geometry().bottom(), size.height() - 2);
        EXPECT_EQ(f.iLibrary->y(), (tables - 4 * 32) / 2 - 4);
        EXPECT_EQ(f.Image32->Bitmap.size(), f.Image32->size()); // the backdrop is stretched
        // The preview shows the logo inside its frame.
        EXPECT_EQ(f.FlatBitmap.pixel(f.BGRAVirtualScreen->width() / 2, 100), qRgb(200, 150, 40));
        // The hand and the bar's backdrops reach the right edge: no bare window there.
        const QImage client = f.Client->grab().toImage();
        for (TLayeredImage *image : {f.ttHand, f.ButtonBar})
            EXPECT_EQ(client.pixel(size.width() - 1, image->y() + image->height() / 2),
                      image->Bitmap.pixel(image->width() - 1, image->height() / 2))
                << image->objectName().toStdString();
        save(size.width() == 640 ? "table-640x480.png" : "table-1000x700.png");
    }

    // Every count fits its label at every change: what the label shows equals
    // what the same label shows with room to spare.
    auto brightPixels = [](QWidget *w) {
        const QImage shot = w->grab().toImage();
        int n = 0;
        for (int y = 0; y < shot.height(); ++y)
            for (int x = 0; x < shot.width(); ++x)
                n += qGray(shot.pixel(x, y)) > 150;
        return n;
    };
    f.iPoison->show();
    f.lbiPoison->show();
    for (TCountLabel *label : {f.lbiLife, f.lboLife, f.lbiPoison, f.lboHand, f.lbiLibrary, f.lboGraveyard})
        for (const char *text : {"101", "007", "12", "-20", "5"}) {
            label->setText(text);
            const int shown = brightPixels(label);
            const int width = label->width();
            // Widened without a new setText, so the text is the same and only the room changes.
            // The 40 extra pixels must stay darker than the limit of 150, or the counts would
            // differ with nothing cut off.
            label->resize(width + 40, label->height());
            EXPECT_EQ(shown, brightPixels(label)) << label->objectName().toStdString() << " " << text;
            // The spare room is taken back, since it could hide a cut in the next text.
            label->resize(width, label->height());
        }
    // The left edge stays where the layout put it.
    const int left = f.lbiLife->x();
    f.lbiLife->setText("1001");
    EXPECT_EQ(f.lbiLife->x(), left);
    f.lbiLife->setText("20");
    f.lbiPoison->setText("10");
    f.lboHand->setText("12");
    save("table-counts.png");

    resizeClient(QSize(900, 640));
    // Registers a picture under the key of set and name, such as "M10Storm Crow", which the
    // CreateCard calls below match with their set and name. CardList and CardNames go by position,
    // so both grow together. The file is only created and stays empty; the pixels are those in
    // CardList.
    auto addPicture = [&](const QString &name, QColor colour) {
        QImage card(80, 111, QImage::Format_ARGB32);
        card.fill(colour);
        QPainter p(&card);
        p.fillRect(CardFaceRect, colour.darker(130));
        // The cached custom picture of the card in the set M10.
        f.CustomPicturesDirectory = data.path() + "Pictures/";
        QFile file(f.CustomPicturesDirectory + "M10/" + name + ".jpg");
        QDir().mkpath(QFileInfo(file).path());
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        f.CardList.append(card);
        f.CardNames.append("M10" + name);
    };
    addPicture("Forest Troll", QColor(40, 130, 60));
    addPicture("Storm Crow", QColor(50, 90, 180));
    addPicture("Mountain", QColor(170, 60, 40));
    TDeck &table = f.Player[0].Tabletop.Deck[1];
    TDeck &hand = f.Player[0].Tabletop.Deck[0];
    // The opponent's table is zone 7 of the local player, not a zone of Player[1].
    TDeck &theirs = f.Player[0].Tabletop.Deck[7];
    f.CreateCard(f.Image32, 120, 100, "Forest Troll", 100001, false, false, "3", 0, table, true, "M10", 0, "", "4/4",
                 false, "", "");
    f.CreateCard(f.Image32, 230, 100, "Storm Crow", 100002, true, false, "", 0, table, true, "M10", 0, "", "1/2", true,
                 "", "Flying");
    f.CreateCard(f.Image32, 350, 100, "Mountain", 100003, false, true, "", 0, table, true, "M10", 0, "", "", false, "",
                 "");
    f.CreateCard(f.ttHand, 100, 40, "Mountain", 100004, false, false, "", 0, hand, true, "M10", 0, "", "", false, "",
                 "");
    f.CreateCard(f.ttNet1, 150, 100, "Storm Crow", 200001, false, false, "", 1, theirs, false, "M10", 1, "", "1/2",
                 false, "", "");
    // Only the three cards made on Image32 count; the other two went to ttHand and ttNet1.
    EXPECT_EQ(f.Image32->LayerCount(), 3);
    const QImage tableShot = f.Image32->grab().toImage();
    // The face between the name and the marks at the bottom.
    EXPECT_EQ(tableShot.pixel(130, 110), QColor(40, 130, 60).darker(130).rgb());
    save("table-with-cards.png");
}
