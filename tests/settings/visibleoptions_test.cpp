// The options that change what the table shows show it at once: the two
// picture options redraw the cards on the table, Card Gloss the preview,
// Debug Mode opens and marks the echo of received commands.
#include "core/ui/CommunicationsWindow.h"
#include "core/ui/Instance.h"
#include "core/ui/MainUnit.h"
#include "platform/ui/LayeredImage.h"
#include "platform/ui/Prompts.h"
#include "platform/ui/VirtualScreen.h"
#include "support/BundledData.h"
#include "support/TwoTables.h"

#include <QAction>
#include <QDir>
#include <QPainter>
#include <gtest/gtest.h>

namespace {

struct Options : ::testing::Test {
    TempFolder folder;
    TScriptedPrompts prompts;
    std::unique_ptr<TInstance> app;
    TForm1 *f = nullptr;

    void SetUp() override {
        // The game's pictures and card files and the preview's backdrop.
        const QDir from(BundledBinFolder());
        for (const QString &top : {QStringLiteral("Games/Magic"), QStringLiteral("Other")}) {
            QDirIterator it(from.filePath(top), QDir::Files, QDirIterator::Subdirectories);
            while (it.hasNext()) {
                const QString file = it.next();
                const QString target = folder.path() + from.relativeFilePath(file);
                QDir().mkpath(QFileInfo(target).path());
                ASSERT_TRUE(QFile::copy(file, target)) << target.toStdString();
            }
        }
        app = std::make_unique<TInstance>(folder.path(), &prompts);
        f = app->Form1;
        f->InitializeAll();
        f->Player[0].Name = "Red";
        f->CustomPicturesDirectory = folder.path() + "Pictures/";
        f->Image32->resize(600, 300);
    }

    // A picture file of one colour for a card of a set.
    void pictureFile(const QString &set, const QString &name, QColor colour) {
        QImage picture(200, 280, QImage::Format_RGB32);
        picture.fill(colour);
        QDir().mkpath(folder.path() + "Pictures/" + set);
        ASSERT_TRUE(picture.save(folder.path() + "Pictures/" + set + "/" + name + ".jpg", "JPG", 95));
    }

    // A card on the own table; its picture chosen as the options give it.
    qint32 put(const QString &name, const QString &set, int x) {
        const qint32 id = 100001 + int(f->Player[0].Tabletop.Deck[ZoneTable].Self.size());
        f->CreateCard(f->Image32, x, 120, name, id, false, false, QString(), 0, f->Player[0].Tabletop.Deck[ZoneTable],
                      true, set, 0, QString(), QString(), false, QString(), QString());
        return id;
    }
    TCard &card(qint32 id) {
        TDeck &table = f->Player[0].Tabletop.Deck[ZoneTable];
        return table.Self[f->FindIndexByID(table, id)];
    }
    // The colour in the middle of the card's picture, as its layer shows it.
    QColor face(qint32 id) {
        TDeck &table = f->Player[0].Tabletop.Deck[ZoneTable];
        return f->Image32->Layer(f->FindIndexByID(table, id)).Bitmap.pixelColor(40, 80);
    }
    static bool near(QColor a, QColor b) {
        return qAbs(a.red() - b.red()) < 30 && qAbs(a.green() - b.green()) < 30 && qAbs(a.blue() - b.blue()) < 30;
    }
};

} // namespace

TEST_F(Options, UseCustomPicturesRedrawsTheTableAtOnce) {
    pictureFile("TS1", "Embercoat Hound", QColor(20, 200, 220));
    const qint32 own = put("Embercoat Hound", "TS1", 100);
    const qint32 plain = put("Forest", "BAS", 200);
    ASSERT_FALSE(card(own).DefPic);
    ASSERT_TRUE(near(face(own), QColor(20, 200, 220)));
    const QColor plainFace = face(plain);

    f->cbLoadPictures->trigger(); // off
    EXPECT_TRUE(card(own).DefPic);
    EXPECT_FALSE(near(face(own), QColor(20, 200, 220))) << "the default picture of its colour";
    EXPECT_EQ(face(plain), plainFace);
    EXPECT_EQ(ChatLines(*f).last(), "Use Custom Pictures is off: 1 card changed its picture.");

    f->cbLoadPictures->trigger(); // on again
    EXPECT_FALSE(card(own).DefPic);
    EXPECT_TRUE(near(face(own), QColor(20, 200, 220)));
    EXPECT_EQ(ChatLines(*f).last(), "Use Custom Pictures is on: 1 card changed its picture.");

    // Nothing to show: the line says where pictures would be looked for.
    f->miWorkstationPictures->trigger();
    EXPECT_EQ(ChatLines(*f).last(), "Use Magic Workstation Pictures is on: no card on the table has a picture of its "
                                    "own in " +
                                        QDir::toNativeSeparators(f->CustomPicturesDirectory) + ".");
}

TEST_F(Options, WorkstationPicturesTakeTheOtherSetFolderAtOnce) {
    pictureFile("4ED", "Embercoat Hound", QColor(220, 40, 40));
    pictureFile("4E", "Embercoat Hound", QColor(40, 40, 220));
    const qint32 id = put("Embercoat Hound", "4ED", 100);
    ASSERT_TRUE(near(face(id), QColor(220, 40, 40)));
    f->miWorkstationPictures->trigger();
    EXPECT_TRUE(near(face(id), QColor(40, 40, 220)));
    EXPECT_EQ(ChatLines(*f).last(), "Use Magic Workstation Pictures is on: 1 card changed its picture.");
    f->miWorkstationPictures->trigger();
    EXPECT_TRUE(near(face(id), QColor(220, 40, 40)));
}

TEST_F(Options, CardGlossShowsOnThePreviewAtOnce) {
    TCard shown;
    shown.Name = "Embercoat Hound";
    shown.CardSet = "TS1";
    f->BGRAVirtualScreen->resize(208, 288);
    f->DisplayCard2(shown);
    const QImage before = f->FlatBitmap;
    ASSERT_FALSE(before.isNull());
    prompts.InputAnswers = {"100"};
    f->miCardGloss->trigger();
    EXPECT_EQ(f->GlossLevel, 100);
    const QImage after = f->FlatBitmap;
    // The gloss lies brightest at the top left and fades out past the middle.
    const QColor a = before.pixelColor(30, 30), b = after.pixelColor(30, 30);
    EXPECT_GT(b.lightness(), a.lightness() + 10);
    EXPECT_EQ(before.pixelColor(190, 270), after.pixelColor(190, 270));
    prompts.InputAnswers = {"0"};
    f->miCardGloss->trigger();
    EXPECT_LT(f->FlatBitmap.pixelColor(30, 30).lightness(), a.lightness());
}

TEST_F(Options, DebugModeOpensAndMarksTheEcho) {
    TForm8 &echo = *app->Form8;
    ASSERT_TRUE(f->DebugMode->isChecked());
    f->DebugMode->trigger(); // off
    EXPECT_TRUE(echo.EchoedText().endsWith("Debug Mode off: received commands are no longer shown here."));
    EXPECT_FALSE(echo.isVisible());
    f->DebugMode->trigger(); // on
    EXPECT_TRUE(echo.isVisible());
    EXPECT_TRUE(echo.EchoedText().endsWith("Debug Mode on: every received command is shown here."));
}
