// The deck builder's main window on a temporary program folder: settings,
// the game menu, the options, the splitter and the index load or build.
#include "deckbuilder/DeckModel.h"
#include "deckbuilder/IndexStamp.h"
#include "deckbuilder/QuillmarchSettings.h"
#include "deckbuilder/ui/CardSlot.h"
#include "deckbuilder/ui/DeckBuilderWindow.h"
#include "deckbuilder/ui/Indexing.h"
#include "deckbuilder/ui/Quillmarch.h"
#include "platform/ui/Prompts.h"
#include "support/FileTimes.h"
#include "support/QuillmarchKit.h"
#include "support/TempFolder.h"

#include <QAction>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollBar>
#include <QStyle>
#include <QTableView>
#include <QTableWidget>
#include <QTest>
#include <cstdlib>
#include <gtest/gtest.h>

using namespace quillmarch;

namespace {

// Fills a game with count numbered cards on top of the kit. The number in the file name is padded
// to three digits, so sorted file order equals number order: Card 002 comes before Card 010. One
// arg(i) fills both %1 in the text, so card 3 has the Name line "Card 3" and the cost 3R, while
// its file is "Card 003.card".
void writeCards(const TempFolder &t, const QString &game, int count) {
    WriteQuillmarchKit(t, game);
    for (int i = 0; i < count; ++i)
        t.write(QString("Games/%1/Database/Card %2.card").arg(game).arg(i, 3, 10, QChar('0')),
                QString("Name: Card %1\nColor: Red\nCost: %1R\nType: Creature\nText: Haste\n").arg(i).toUtf8());
}

// Lets the queued index load or build run.
QAction *gameEntry(TForm1 *form, const QString &game) {
    // Compares the exact menu text. The tests use the result without checking it for null, so the
    // game's folder has to exist before the program is constructed.
    for (QAction *a : form->miGame->actions())
        if (a->text() == game)
            return a;
    return nullptr;
}

// Returns a list instead of a single name, so a test notices two checked games as well as none.
QStringList checkedGames(TForm1 *form) {
    QStringList out;
    for (QAction *a : form->miGame->actions())
        if (a->isChecked())
            out.append(a->text());
    return out;
}

} // namespace

// Runs one start per table row, each in its own temporary folder, and compares the constructed
// window with what the row's settings should give.
TEST(Quillmarch, SettingsAreReadAtStart) {
    // Unusable values fall back instead of failing. "simple" in lower case is not the simple mode,
    // "no" does not disable the pictures, the width "wide" gives 233, and 100000 is cut to
    // MaxSlotWidth. A GameName without a folder is kept as the name but checks nothing in the
    // menu. The slot height follows the width: 300 gives 422 and 200 gives 282.
    const struct {
        const char *ini;
        // picturesDisabled is the state of cbLoadPictures, which runs opposite to the setting:
        // LoadCustomPictures=0 checks it.
        bool makeGames, simple, picturesDisabled;
        const char *game, *checked, *pictures;
        int slotWidth, slotHeight;
    } rows[] = {
        // Fresh installation.
        {"", true, false, false, "Magic", "Magic", "Games/Magic/Pictures/", 233, 328},
        {"[Settings]\nMode=Simple\nLoadCustomPictures=0\nDisplayCardWidth=300\n[Magic]\n"
         "CustomPicturesDirectory=C:\\pics\\magic\n",
         true, true, true, "Magic", "Magic", "C:/pics/magic/", 300, 422},
        {"[Settings]\nMode=simple\nLoadCustomPictures=no\nDisplayCardWidth=200\n", true, false, false, "Magic", "Magic",
         "Games/Magic/Pictures/", 200, 282},
        {"[Settings]\nGameName=Nowhere\nDisplayCardWidth=wide\n", true, false, false, "Nowhere", "",
         "Games/Nowhere/Pictures/", 233, 328},
        {"[Settings]\nGameName=Other\nDisplayCardWidth=100000\n", true, false, false, "Other", "Other",
         "Games/Other/Pictures/", MaxSlotWidth, 328 + SlotHeightGain(MaxSlotWidth - 233)},
        // No game folders: the initial name stays.
        {"[Settings]\nGameName=Magic\n", false, false, false, "Star Trek", "", "Games/Star Trek/Pictures/", 233, 328},
    };
    for (const auto &r : rows) {
        SCOPED_TRACE(r.ini);
        TempFolder t;
        t.write("Quillmarch.ini", r.ini);
        if (r.makeGames) {
            QDir().mkpath(t.path() + "Games/Magic");
            QDir().mkpath(t.path() + "Games/Other");
        }
        TScriptedPrompts prompts;
        TQuillmarch program(t.path(), &prompts);
        TForm1 *form = program.Form1();
        EXPECT_EQ(form->mSimple->isChecked(), r.simple);
        EXPECT_EQ(form->mAdvanced->isChecked(), !r.simple);
        // The window is not shown in this test, so isVisible() would be false for both panels.
        // isVisibleTo(form) tells which one would appear with the window.
        EXPECT_EQ(form->sbSimple->isVisibleTo(form), r.simple);
        EXPECT_EQ(form->sbAdvanced->isVisibleTo(form), !r.simple);
        EXPECT_EQ(form->cbLoadPictures->isChecked(), r.picturesDisabled);
        EXPECT_EQ(form->GameName, r.game);
        EXPECT_EQ(checkedGames(form).join(","), r.checked);
        // An absolute directory from the settings is expected as it stands apart from its slashes,
        // and the default one lies below the program folder.
        const QString pictures = QString(r.pictures).startsWith("C:") ? r.pictures : t.path() + r.pictures;
        EXPECT_EQ(form->CustomPicturesDirectory, pictures);
        EXPECT_EQ(form->Layout.Slot1.size(), QSize(r.slotWidth, r.slotHeight));
        EXPECT_EQ(form->BGRAVirtualScreen->size(), QSize(r.slotWidth, r.slotHeight));
        EXPECT_EQ(form->miGame->actions().size(), r.makeGames ? 2 : 0);
        // Reading wrote nothing.
        EXPECT_EQ(t.read("Quillmarch.ini"), QByteArray(r.ini));
        // The checks above come before any events are processed, so they see only what
        // construction set up.
        SettleEvents();
    }
}

// Changes each option through its handler, reads the ini file after each change, then starts a
// second program on the same folder to see that the values come back.
TEST(Quillmarch, OptionsSplitterAndModeAreStored) {
    TempFolder t;
    WriteQuillmarchKit(t, "Magic");
    TScriptedPrompts prompts;
    {
        TQuillmarch program(t.path(), &prompts);
        TForm1 *form = program.Form1();
        program.Show();
        SettleEvents();
        // Created before the clicks, yet its later reads have to return what the form has stored
        // since, so reads must not come from a copy taken here.
        const TIniFile ini(form->SettingsFile());
        // The starting sizes for the sums further down. The card list is 205 lower than the
        // central widget (484 - 279), and it keeps that distance when the window grows.
        EXPECT_EQ(form->centralWidget()->height(), 484);
        EXPECT_EQ(form->DatabaseGrid->height(), 279);
        EXPECT_EQ(form->width(), 632);

        // Calling the handler directly is enough to flip the check mark, so the handler does the
        // toggling itself. The stored value is the inverse: checked writes 0, unchecked writes 1.
        form->cbLoadPicturesClick();
        EXPECT_TRUE(form->cbLoadPictures->isChecked());
        EXPECT_EQ(ini.ReadString("Settings", "LoadCustomPictures", "?"), "0");
        form->cbLoadPicturesClick();
        EXPECT_FALSE(form->cbLoadPictures->isChecked());
        EXPECT_EQ(ini.ReadString("Settings", "LoadCustomPictures", "?"), "1");

        // Cancelled: nothing changes.
        prompts.FileAnswers = QStringList({"", "/srv/pictures/"});
        // Each call takes the next entry of FileAnswers. The empty first one stands for a
        // cancelled dialog, the second one is the chosen folder.
        form->miPicturesDirectoryClick();
        EXPECT_FALSE(ini.ValueExists("Magic", "CustomPicturesDirectory"));
        form->miPicturesDirectoryClick();
        // The ini file gets the folder without its trailing slash, while the form's field carries
        // one.
        EXPECT_EQ(ini.ReadString("Magic", "CustomPicturesDirectory", "?"), "/srv/pictures");
        EXPECT_EQ(form->CustomPicturesDirectory, "/srv/pictures/");

        // A move without a press does nothing; a drag widens the slot and
        // the release stores its size.
        form->vSplitterMouseMove(50, 0);
        EXPECT_EQ(form->Layout.Slot1.width(), 233);
        // The drag runs from x = 10 to x = 77, so the slot widens by 67, from 233 to 300. Its
        // height goes from 328 to 422, which is 94 more. The same 67 and 94 reappear below in the
        // sizes of the window and the card list and in the place of the button.
        form->vSplitterMouseDown(10, 100);
        form->vSplitterMouseMove(77, 100);
        form->vSplitterMouseUp(77, 100);
        EXPECT_EQ(ini.ReadString("Settings", "DisplayCardWidth", "?"), "300");
        EXPECT_EQ(ini.ReadString("Settings", "DisplayCardHeight", "?"), "422");
        EXPECT_EQ(form->BGRAVirtualScreen->Card(), "TessaroldeLogo");
        // The window grew with the slot, and its resize placed the controls.
        SettleEvents();
        EXPECT_EQ(form->centralWidget()->height(), 484 + 94);
        EXPECT_EQ(form->width(), 632 + 67);
        EXPECT_EQ(form->DatabaseGrid->height(), 279 + 94);
        EXPECT_EQ(form->bAll->y(), 461 + 94);
        EXPECT_FALSE(ini.ValueExists("Settings", "Mode"));
        form->mSimpleClick();
    }
    // The search mode is stored when the window goes.
    EXPECT_EQ(TIniFile(t.path() + "Quillmarch.ini").ReadString("Settings", "Mode", "?"), "Simple");

    // This start has only the ini file to go by, so the slot size and the mode show that the
    // stored values are also read back.
    TQuillmarch again(t.path(), &prompts);
    EXPECT_EQ(again.Form1()->Layout.Slot1.size(), QSize(300, 422));
    EXPECT_TRUE(again.Form1()->mSimple->isChecked());
    SettleEvents();
}

// Follows one game through a first start that builds the index, a second start that loads it, and
// a repeated choice in the menu.
TEST(Quillmarch, FirstOpenBuildsLaterOpensLoad) {
    TempFolder t;
    writeCards(t, "Magic", 5);
    TScriptedPrompts prompts;
    {
        TQuillmarch program(t.path(), &prompts);
        TForm1 *form = program.Form1();
        int progressSteps = 0;
        bool shownWhileBuilding = false;
        // Construction only queues the build, so a connection made here still catches its first
        // step. Made after SettleEvents(), it would see nothing.
        QObject::connect(program.fmIndexing()->pbIndexing, &QProgressBar::valueChanged, [&](int) {
            ++progressSteps;
            shownWhileBuilding = shownWhileBuilding || program.fmIndexing()->isVisible();
        });
        program.Show();
        SettleEvents();
        EXPECT_TRUE(shownWhileBuilding);
        // A lower bound: each of the five card files moves the bar at least once, and further
        // changes of its value do no harm.
        EXPECT_GE(progressSteps, 5);
        EXPECT_EQ(program.fmIndexing()->pbIndexing->maximum(), 5);
        EXPECT_FALSE(program.fmIndexing()->isVisible());
        EXPECT_EQ(form->lbDatabase->text(), "Total: 5");
        // Rows count from zero, so row 3 is the file "Card 003.card" with the cost 3R.
        EXPECT_EQ(form->TurnToField("Card Cost", 3), "3R");
        EXPECT_EQ(form->BGRAVirtualScreen->Card(), "TessaroldeLogo");
        EXPECT_TRUE(t.exists("Games/Magic/Editor/Indexes/cTotal.index"));
        EXPECT_TRUE(prompts.Messages.isEmpty());
    }
    // Without any card file the index still loads, and no build starts.
    ASSERT_TRUE(QDir(t.path() + "Games/Magic/Database").removeRecursively());
    // The folder is gone altogether here, and that alone must not trigger a build, which would
    // replace a usable index with an empty one. Changes among card files that are still there do
    // trigger one, as the stamp test below shows.
    TQuillmarch program(t.path(), &prompts);
    bool built = false;
    // Only values above 0 count as a build, so setting the bar to its start would not be mistaken
    // for one.
    QObject::connect(program.fmIndexing()->pbIndexing, &QProgressBar::valueChanged, [&](int v) { built |= v > 0; });
    SettleEvents();
    EXPECT_FALSE(built);
    EXPECT_EQ(program.Form1()->lbDatabase->text(), "Total: 5");
    // The card's text says "Name: Card 0", so the listed name comes from the file name and not
    // from the Name line.
    EXPECT_EQ(program.Form1()->Columns.cName.first(), "Card 000");

    // Choosing the game again loads again.
    program.Form1()->Columns = {};
    gameEntry(program.Form1(), "Magic")->trigger();
    EXPECT_EQ(program.Form1()->lbDatabase->text(), "Total: 5");
    EXPECT_EQ(TIniFile(t.path() + "Quillmarch.ini").ReadString("Settings", "GameName", "?"), "Magic");
}

// Two kinds of damage are treated differently. Columns of unequal length are repaired silently by
// a new build, while a missing column file is reported and leaves the list empty.
TEST(Quillmarch, BrokenIndexIsReportedOrRebuilt) {
    TempFolder t;
    writeCards(t, "Magic", 3);
    TScriptedPrompts prompts;
    {
        // This start only builds the sound index that the following steps damage.
        TQuillmarch program(t.path(), &prompts);
        // The window is not shown here. The queued index work runs without it.
        SettleEvents();
    }
    const QString indexes = "Games/Magic/Editor/Indexes/";
    // Unequal lengths: built again from the cards.
    t.write(indexes + "cColor.index", "Red\n");
    {
        // cColor.index now has one line against three in the other columns. The card files
        // themselves are unchanged, so it is the length check that has to bring about the build.
        TQuillmarch program(t.path(), &prompts);
        SettleEvents();
        EXPECT_EQ(program.Form1()->lbDatabase->text(), "Total: 3");
        EXPECT_EQ(t.read(indexes + "cColor.index"), "Red\nRed\nRed\n");
    }
    EXPECT_TRUE(prompts.Messages.isEmpty());
    // A column missing beside the total: reported, nothing listed.
    QFile::remove(t.path() + indexes + "cText.index");
    TQuillmarch program(t.path(), &prompts);
    SettleEvents();
    // Has to be an ASSERT, because the next line reads Messages[0].
    ASSERT_EQ(prompts.Messages.size(), 1);
    EXPECT_TRUE(prompts.Messages[0].contains("cText.index"));
    EXPECT_EQ(program.Form1()->lbDatabase->text(), "Total: 0");
}

// The index is built again when its card database changed since, in a build
// tree (one folder) and in an installed copy (the bundled cards apart from
// the user's own and the index in the cache), and loaded when nothing did.
TEST(Quillmarch, AnIndexIsBuiltAgainOnlyWhenItsCardFilesChanged) {
    for (const bool installed : {false, true}) {
        SCOPED_TRACE(installed ? "installed" : "build tree");
        TempFolder t;
        writeCards(t, "Magic", 3);
        // The installed layout gives the bundled data, the user's files, the settings and the
        // cache a folder each. The other layout puts them all in one.
        const TDataPlaces places =
            installed ? TDataPlaces{t.path(), t.path() + "home/", t.path() + "config/", t.path() + "cache/", true}
                      : PlacesIn(t.path());
        const QString bundled = t.path() + "Games/Magic/Database/";
        // In a build tree this is the same folder as bundled, so the user's card below simply
        // joins the others there.
        const QString own = places.User + "Games/Magic/Database/";
        // Starts a new program on the folders, checks the total and the absence of messages, and
        // returns whether a build ran. Each call relies on the index and stamp the one before it
        // left, so the order of the calls matters.
        auto start = [&](int expectedTotal) {
            TScriptedPrompts prompts;
            TQuillmarch program(places, &prompts);
            bool built = false;
            QObject::connect(program.fmIndexing()->pbIndexing, &QProgressBar::valueChanged,
                             [&](int v) { built |= v > 0; });
            SettleEvents();
            EXPECT_EQ(program.Form1()->lbDatabase->text(), QString("Total: %1").arg(expectedTotal));
            EXPECT_TRUE(prompts.Messages.isEmpty()) << prompts.Messages.join('\n').toStdString();
            // A change made in the same step of the file clock as the
            // stamp would not show.
            WaitForLaterFileTimes(t.path(), {bundled, own});
            return built;
        };
        const QString index = places.Cache + "Games/Magic/Editor/Indexes/";
        EXPECT_TRUE(start(3)) << "the first start builds";
        EXPECT_TRUE(QFile::exists(index + IndexStampFile));
        EXPECT_FALSE(start(3)) << "nothing changed: loaded";

        // The user's own new card file.
        t.write(QString(own).remove(0, t.path().size()) + "Own Card.card", "Name: Own Card\nType: Land\n");
        EXPECT_TRUE(start(4)) << "a card file of the user's";
        EXPECT_FALSE(start(4));

        // The bundled cards changed as a package upgrade changes them: one
        // card replaced by renaming a new file over it, one new, one gone.
        t.write("Games/Magic/Database/Card 001.card.new", "Name: Card 001\nType: Changed\n");
        // QFile::rename() does not overwrite an existing file, so the old card has to go first.
        ASSERT_TRUE(QFile::remove(bundled + "Card 001.card"));
        ASSERT_TRUE(QFile::rename(bundled + "Card 001.card.new", bundled + "Card 001.card"));
        t.write("Games/Magic/Database/Card 900.card", "Name: Card 900\n");
        ASSERT_TRUE(QFile::remove(bundled + "Card 002.card"));
        // The total stays 4: Card 900 comes and Card 002 goes, while Card 001 is only replaced.
        // The count therefore cannot show whether the index is new, which is why the next check
        // looks for the changed type in the column.
        EXPECT_TRUE(start(4)) << "the bundled cards";
        // t.read() takes a path below the temporary folder, so the prefix is cut off. It is cut
        // from a copy, because remove() changes the string in place.
        EXPECT_TRUE(t.read(QString(index).remove(0, t.path().size()) + "cType.index").contains("Changed"));
        EXPECT_FALSE(start(4));

        // An index an older copy wrote carries no stamp: built again once.
        QFile::remove(index + IndexStampFile);
        EXPECT_TRUE(start(4)) << "an index without a stamp";
        EXPECT_FALSE(start(4));
        EXPECT_EQ(t.exists("Games/Magic/Editor/Indexes/cTotal.index"), !installed)
            << "an installed copy's index stays in the cache";
    }
}

// With the kit but no cards the window stays quiet: no indexing window, no message and no index
// files. A cancelled build also ends with an empty list but does tell the user.
TEST(Quillmarch, GameWithoutDatabaseListsNothing) {
    TempFolder t;
    WriteQuillmarchKit(t, "Magic");
    TScriptedPrompts prompts;
    TQuillmarch program(t.path(), &prompts);
    SettleEvents();
    EXPECT_EQ(program.Form1()->lbDatabase->text(), "Total: 0");
    EXPECT_FALSE(t.exists("Games/Magic/Editor/Indexes/cTotal.index"));
    EXPECT_FALSE(program.fmIndexing()->isVisible());
    EXPECT_TRUE(prompts.Messages.isEmpty());
}

// The other game is chosen from inside the first build's own progress signal, so the new choice
// arrives while the outer build is still on the stack. That build has to stop without writing its
// index or touching the new game's list.
TEST(Quillmarch, ChoosingAGameDuringABuildCancelsItCleanly) {
    TempFolder t;
    writeCards(t, "Magic", 20);
    writeCards(t, "Other", 4);
    TScriptedPrompts prompts;
    TQuillmarch program(t.path(), &prompts);
    TForm1 *form = program.Form1();
    bool picked = false;
    // The user picks "Other" while "Magic" is being indexed.
    QObject::connect(program.fmIndexing()->pbIndexing, &QProgressBar::valueChanged, [&](int value) {
        // The build of "Other" has four cards and passes 3 as well. Without the picked flag this
        // would choose the game again in the middle of its own build.
        if (value == 3 && !picked) {
            picked = true;
            EXPECT_TRUE(form->IndexingRunning());
            gameEntry(form, "Other")->trigger();
        }
    });
    SettleEvents();
    EXPECT_FALSE(form->IndexingRunning());
    EXPECT_EQ(form->GameName, "Other");
    EXPECT_EQ(checkedGames(form), QStringList({"Other"}));
    EXPECT_EQ(form->lbDatabase->text(), "Total: 4");
    // cTotal.index must not exist for the abandoned game, since a later start would take it for a
    // finished index.
    EXPECT_FALSE(t.exists("Games/Magic/Editor/Indexes/cTotal.index"));
    EXPECT_TRUE(t.exists("Games/Other/Editor/Indexes/cTotal.index"));

    // The cancelled game builds in full when chosen again.
    gameEntry(form, "Magic")->trigger();
    // No events are processed between the choice and this check, so a build started from the menu
    // has to finish inside trigger().
    EXPECT_EQ(form->lbDatabase->text(), "Total: 20");
    EXPECT_EQ(t.read("Games/Magic/Editor/Indexes/cName.index").count('\n'), 20);
}

// Closes the main window from within the third progress step and expects the build to end there,
// leaving no total file behind.
TEST(Quillmarch, ClosingTheWindowStopsABuild) {
    TempFolder t;
    writeCards(t, "Magic", 20);
    TScriptedPrompts prompts;
    TQuillmarch program(t.path(), &prompts);
    TForm1 *form = program.Form1();
    program.Show();
    int last = 0;
    QObject::connect(program.fmIndexing()->pbIndexing, &QProgressBar::valueChanged, [&](int value) {
        last = value;
        if (value == 3)
            form->close();
    });
    SettleEvents();
    // The handler records every change of the bar, so a fourth step or a reset after close() would
    // show here.
    EXPECT_EQ(last, 3);
    EXPECT_FALSE(form->IndexingRunning());
    EXPECT_FALSE(program.fmIndexing()->isVisible());
    EXPECT_FALSE(t.exists("Games/Magic/Editor/Indexes/cTotal.index"));
}

// A long build shows how far it is and stops at Cancel, or when its window
// is closed: nothing is written, the user is told, and choosing the game
// again builds it whole.
TEST(Quillmarch, CancelStopsABuildAndSaysSo) {
    for (const bool closeWindow : {false, true}) {
        SCOPED_TRACE(closeWindow ? "window closed" : "Cancel");
        TempFolder t;
        writeCards(t, "Magic", 20);
        TScriptedPrompts prompts;
        TQuillmarch program(t.path(), &prompts);
        TForm1 *form = program.Form1();
        TfmIndexing *indexing = program.fmIndexing();
        program.Show();
        QString counted;
        int last = 0;
        QObject::connect(indexing->pbIndexing, &QProgressBar::valueChanged, [&](int value) {
            if (!counted.isEmpty())
                return; // the build that follows runs to its end
            last = value;
            if (value != 7)
                return;
            // Read before the build is stopped. The label has to be up to date when the bar
            // reports 7, so the build must write the count before it moves the bar.
            counted = indexing->lbCount->text();
            if (closeWindow)
                indexing->close();
            else
                indexing->bCancel->click();
        });
        SettleEvents();
        EXPECT_EQ(counted, "7 of 20 card files");
        EXPECT_EQ(last, 7);
        EXPECT_FALSE(form->IndexingRunning());
        EXPECT_FALSE(indexing->isVisible());
        EXPECT_FALSE(t.exists("Games/Magic/Editor/Indexes/cTotal.index"));
        EXPECT_EQ(form->lbDatabase->text(), "Total: 0");
        // value(0) gives an empty string when no message matches, so a missing message fails the
        // comparison instead of reading past the end.
        EXPECT_EQ(prompts.Messages.filter("Indexing").value(0),
                  "Indexing the Magic cards was cancelled, so the card list is empty. Choose Magic in the Game menu, "
                  "or start Quillmarch again, to index them.");
        gameEntry(form, "Magic")->trigger();
        EXPECT_EQ(form->lbDatabase->text(), "Total: 20");
    }
}

// A central widget 900 high has room for a second slot but not for a third.
TEST(Quillmarch, TallWindowShowsSecondSlotWithTheLogo) {
    TempFolder t;
    WriteQuillmarchKit(t, "Magic");
    TScriptedPrompts prompts;
    TQuillmarch program(t.path(), &prompts);
    TForm1 *form = program.Form1();
    program.Show();
    SettleEvents();
    EXPECT_FALSE(form->BGRAVirtualScreen2->isVisible());
    // resize() takes the height of the whole window, while the layout sums refer to the central
    // widget. The difference is added to each requested height.
    const int menu = form->height() - form->centralWidget()->height();
    form->resize(form->width(), 900 + menu);
    SettleEvents();
    ASSERT_EQ(form->centralWidget()->height(), 900);
    // The same 205 as at the starting size, 484 - 279.
    EXPECT_EQ(form->DatabaseGrid->height(), 900 - 205);
    EXPECT_TRUE(form->BGRAVirtualScreen2->isVisible());
    EXPECT_FALSE(form->BGRAVirtualScreen3->isVisible());
    EXPECT_EQ(form->BGRAVirtualScreen2->Card(), "TessaroldeLogo");
    // Every later resize shows the logo there again.
    const int shown = form->BGRAVirtualScreen2->DisplayCount();
    form->resize(form->width(), 950 + menu);
    SettleEvents();
    EXPECT_EQ(form->BGRAVirtualScreen2->DisplayCount(), shown + 1);
    EXPECT_EQ(form->width(), 632); // the width stays with the columns
}

// Takes the geometry at opening as the reference and checks at several widths how the extra room
// is shared out.
TEST(Quillmarch, WiderWindowGivesItsRoomToTheGridsAndShowsWholeNames) {
    TempFolder t;
    WriteQuillmarchKit(t, "Magic");
    const QStringList names{"Vigil-Lantern Bearer", "Oldroot Hollowkeeper", "Embercoat Hound", "Forest"};
    QList<TDeckRow> rows;
    for (const QString &name : names)
        t.write("Games/Magic/Database/" + name + ".card", "Name: " + name.toUtf8() + "\nColor: Red\nSets: LEA\n");
    // More rows than the grid shows, so its scroll bar takes its room too.
    for (int i = 0; i < 6; ++i)
        for (const QString &name : names)
            rows.append({"MD", "4", name, "LEA"});
    TScriptedPrompts prompts;
    TQuillmarch program(t.path(), &prompts);
    TForm1 *form = program.Form1();
    program.Show();
    SettleEvents();
    form->DeckRows->SetRows(rows);
    SettleEvents();
    ASSERT_TRUE(form->DeckGrid->verticalScrollBar()->isVisible());
    // An item view pads its text by the focus frame margin plus one pixel on each side. Comparing
    // the bare text width alone would accept a column that still cuts the name short.
    const int margin =
        2 * (form->DeckGrid->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, form->DeckGrid) + 1);
    auto namesWhole = [&] {
        for (const QString &name : names)
            EXPECT_LE(form->DeckGrid->fontMetrics().horizontalAdvance(name) + margin, form->DeckGrid->columnWidth(2))
                << name.toStdString();
    };
    // The window opens wide enough for the game's longest name.
    EXPECT_GT(form->width(), 632);
    namesWhole();
    const int menu = form->height() - form->centralWidget()->height();
    // Measured instead of written as numbers, because the opening width depends on how wide the
    // names are in the current font.
    const QRect designList = form->DatabaseGrid->geometry(), designDeck = form->DeckGrid->geometry();
    const int designWidth = form->width(), designRightGap = designWidth - designDeck.right();
    const int designSearchGap = designWidth - form->bSearch->geometry().right();
    // The first width adds no room at all, and the second adds a single pixel that cannot be
    // halved.
    for (const int width : {designWidth, designWidth + 1, 900, 1400}) {
        SCOPED_TRACE(width);
        form->resize(width, 700 + menu);
        SettleEvents();
        ASSERT_EQ(form->centralWidget()->size(), QSize(width, 700));
        const QRect list = form->DatabaseGrid->geometry(), deck = form->DeckGrid->geometry();
        // Both lists grow, by half the room each, and the deck grid reaches
        // as close to the right edge as at the design size.
        EXPECT_EQ(list.width() - designList.width() + deck.width() - designDeck.width(), width - designWidth);
        // One extra pixel goes to one grid and none to the other, so the shares may differ by 1.
        // With an even amount they can be equal.
        EXPECT_LE(std::abs((list.width() - designList.width()) - (deck.width() - designDeck.width())), 1);
        EXPECT_EQ(width - deck.right(), designRightGap);
        EXPECT_EQ(form->edDeck->geometry().width(), deck.width());
        EXPECT_EQ(width - form->bSearch->geometry().right(), designSearchGap);
        // The sets list has to fit between the card list and the first slot at every width.
        EXPECT_GE(form->BGRAVirtualScreen->geometry().left(), list.right() + form->SetsGrid->width());
        // No strip of bare window: the grid's own colour near the right edge.
        const QImage shot = form->grab().toImage();
        // The picture covers the whole window including the menu bar, while the grid's geometry is
        // relative to the central widget, so the widget's position is added. The 20 pixels keep
        // the sample away from the grid's border.
        const QPoint insideDeck = deck.bottomRight() - QPoint(20, 20) + form->centralWidget()->pos();
        const QPoint insideList = list.bottomRight() - QPoint(20, 20) + form->centralWidget()->pos();
        const QColor base = form->DeckGrid->palette().color(QPalette::Base);
        EXPECT_EQ(shot.pixelColor(insideDeck), base);
        EXPECT_EQ(shot.pixelColor(insideList), base);
        // The names column takes what the other columns leave.
        const int others =
            form->DeckGrid->columnWidth(0) + form->DeckGrid->columnWidth(1) + form->DeckGrid->columnWidth(3);
        // The viewport is the grid without its frame and scroll bar, so the four columns together
        // fill exactly the visible part.
        EXPECT_EQ(form->DeckGrid->columnWidth(2), form->DeckGrid->viewport()->width() - others);
        namesWhole();
    }
    // A splitter drag keeps the room given: the window grows with the slot.
    form->vSplitterMouseDown(0, 0);
    form->vSplitterMouseMove(30, 0);
    form->vSplitterMouseUp(30, 0);
    SettleEvents();
    // 1400 is the last width of the loop above, and the drag adds its 30 to that, not to the
    // opening width.
    EXPECT_EQ(form->width(), 1400 + 30);
    EXPECT_EQ(form->width() - form->DeckGrid->geometry().right(), designRightGap);
}

// Puts a card, its printings and a selection of the first game on display, switches the game and
// checks that each of them is gone.
TEST(Quillmarch, ChoosingAnotherGameLeavesNothingOfTheFirstShown) {
    TempFolder t;
    writeCards(t, "Magic", 3);
    t.write("Games/Magic/Database/Twin Print.card", "Name: Twin Print\nColor: Red\nSets: LEA, 2ED\nType: Creature\n");
    writeCards(t, "Star Trek", 2);
    // Each game its own logo, so the faces tell them apart.
    QImage blue(40, 56, QImage::Format_ARGB32);
    // Replaces the logo the kit wrote, and has to happen before the program starts and draws it.
    blue.fill(QColor(30, 60, 220));
    ASSERT_TRUE(blue.save(t.path() + "Games/Star Trek/GUI/Logo.png"));
    TScriptedPrompts prompts;
    TQuillmarch program(t.path(), &prompts);
    TForm1 *form = program.Form1();
    program.Show();
    SettleEvents();
    const int menu = form->height() - form->centralWidget()->height();
    // At 1200 the third slot is visible too, so all three can be compared after the switch.
    form->resize(form->width(), 1200 + menu);
    SettleEvents();
    ASSERT_TRUE(form->BGRAVirtualScreen2->isVisible());
    ASSERT_TRUE(form->BGRAVirtualScreen3->isVisible());

    // A Magic card in slot 2 and its printings in the sets list.
    const QAbstractItemModel *list = form->DatabaseGrid->model();
    for (int row = 0; row < list->rowCount(); ++row)
        if (list->index(row, 0).data().toString() == "Twin Print")
            form->DatabaseGrid->setCurrentIndex(list->index(row, 0));
    ASSERT_EQ(form->DBSelection, "Twin Print");
    // The list shows the card's Sets line from its end: "LEA, 2ED" puts 2ED in row 0.
    ASSERT_EQ(form->SetsGrid->item(0, 0)->text(), "2ED");
    form->SetsGrid->setCurrentCell(0, 0);
    form->miDisplayCard2Click();
    // The menu command draws the card through the display timer, so the test has to wait for it.
    ASSERT_TRUE(QTest::qWaitFor([&] { return form->BGRAVirtualScreen2->Card() == "Twin Print"; }, 3000));
    // Slot 3 was not given a card and still shows the first game's logo. The copy has to be taken
    // before the switch.
    const QImage magicLogo = form->BGRAVirtualScreen3->Face();

    form->GameItemClick(gameEntry(form, "Star Trek"));
    SettleEvents();
    EXPECT_EQ(form->GameName, "Star Trek");
    for (TCardSlot *slot : {form->BGRAVirtualScreen, form->BGRAVirtualScreen2, form->BGRAVirtualScreen3}) {
        EXPECT_EQ(slot->Card(), "TessaroldeLogo");
        EXPECT_NE(slot->Face(), magicLogo);
        const QColor middle = slot->Face().pixelColor(slot->width() / 2, slot->height() / 2);
        // The new logo's blue is 220 against a red of 30, a distance of 190. Asking for more than
        // 80 leaves room for changes from scaling.
        EXPECT_GT(middle.blue(), middle.red() + 80) << middle.name().toStdString();
    }
    EXPECT_EQ(form->BGRAVirtualScreen2->Face(), form->BGRAVirtualScreen->Face());
    for (int row = 0; row < form->SetsGrid->rowCount(); ++row)
        EXPECT_TRUE(!form->SetsGrid->item(row, 0) || form->SetsGrid->item(row, 0)->text().isEmpty()) << row;
    EXPECT_TRUE(form->SetSelection.isEmpty());
    // The first game's card is no longer the one Add takes.
    EXPECT_TRUE(form->DBSelection.isEmpty());
    form->bAddCard->click();
    // A single default row is all the deck list holds after the click, so Add put no card in.
    EXPECT_EQ(form->DeckRows->Rows(), QList<TDeckRow>{TDeckRow()});
}

// A later start shows the logo the first one drew: its frames, resampled to
// the slots, come from the picture cache the first start left.
TEST(Quillmarch, ALaterStartShowsTheLogoTheFirstOneShowed) {
    TempFolder t;
    writeCards(t, "Magic", 3);
    TScriptedPrompts prompts;
    // An ASSERT can only be used in a function returning void, so the faces come back through the
    // reference. The program ends with each call, which makes the second call a real new start.
    const auto shown = [&](QList<QImage> &faces) {
        TQuillmarch program(t.path(), &prompts);
        program.Show();
        TForm1 *form = program.Form1();
        // Waits for the index to finish, so both starts are compared in the same state.
        ASSERT_TRUE(QTest::qWaitFor([&] { return form->lbDatabase->text() == "Total: 3"; }, 5000));
        faces = {form->BGRAVirtualScreen->Face(), form->FlatBitmap, form->BGRAVirtualScreen->grab().toImage()};
    };
    QList<QImage> first, later;
    shown(first);
    // Without files in the cache the second start could not take its frames from there, and the
    // comparison would prove nothing about it.
    ASSERT_FALSE(QDir(t.path() + "PictureCache").isEmpty());
    shown(later);
    for (int i = 0; i < first.size(); ++i) {
        SCOPED_TRACE(i);
        // Two null images compare equal, so the comparison below is only worth something once this
        // holds.
        EXPECT_FALSE(first[i].isNull());
        // The comparison is pixel for pixel, so the cached frames must come back without any loss.
        EXPECT_EQ(first[i], later[i]);
    }
}
