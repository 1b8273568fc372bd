/*
 * Starts a complete TInstance on a temporary folder and checks how game, wallpaper, icon and
 * button folders become menu entries, sets and a phase bar. The folder tree and Tessarolde.ini
 * have to be written before TInstance is constructed, because the menus and the current choice are
 * expected to be in place right afterwards. Tests then pick entries through the click handlers or
 * the menu actions and compare the form, the settings file and the scripted prompts. In the
 * caption lists from markedCaptions a leading star stands for a checked entry. The last two tests
 * cover rounding and the positions of icons and labels.
 */
#include "core/CentralLink.h"
#include "core/ui/Instance.h"
#include "core/ui/MainUnit.h"
#include "platform/IniFile.h"
#include "platform/ui/ImageControl.h"
#include "platform/ui/LayeredImage.h"
#include "platform/ui/Prompts.h"
#include "settings/GameSettings.h"
#include "support/TwoTables.h"
#include "tests/support/AppearanceTree.h"

#include <QAction>
#include <QLabel>
#include <QMenu>
#include <QTextEdit>
#include <gtest/gtest.h>

namespace {

// Names the phase buttons by their HelpKeyword, in PhaseList order, so one comparison covers both
// which buttons exist and their sequence.
QStringList phaseNames(const TForm1 &f) {
    QStringList out;
    for (TImageControl *b : f.PhaseList)
        out.append(b->HelpKeyword);
    return out;
}

} // namespace

TEST(GameFolders, ScansFillTheMenusAndCheckTheCurrentChoice) {
    TempFolder t;
    writeAppearanceTree(t);
    // Small comes into being through the file in it, and the Buttons menu must list it beside its
    // parent. The plain file in Games on the next line must not turn up as a game.
    t.write("Games/Star Trek/Buttons/Glass Bar/Small/readme.txt", "nested");
    t.write("Games/notes.txt", "a file, not a game");
    // GameName picks the section the sets are read from: IconSet counts only because it stands
    // under [Star Trek].
    t.write("Tessarolde.ini", "[Settings]\nGameName=Star Trek\n[Star Trek]\nIconSet=Plain\n");
    TScriptedPrompts prompts;
    TInstance app(t.path(), &prompts);
    TForm1 &f = *app.Form1;
    EXPECT_EQ(markedCaptions(f.miGame), QStringList({"Magic", "*Star Trek"}));
    EXPECT_EQ(markedCaptions(f.miWallpaper), QStringList({"*Brushed Metal"}));
    EXPECT_EQ(markedCaptions(f.miIcons), QStringList({"Magical", "*Plain"}));
    // A folder inside a set folder is an entry of its own.
    EXPECT_EQ(markedCaptions(f.miButtons), QStringList({"*Glass Bar", "Small"}));
    EXPECT_EQ(f.GameName, "Star Trek");
    EXPECT_EQ(f.CustomPicturesDirectory, t.path() + "Games/Star Trek/Pictures/");
    EXPECT_EQ(phaseNames(f), QStringList({"TurnTake", "Orders", "TurnPass"}));
    EXPECT_TRUE(t.exists("Games/Star Trek/Saves"));
}

TEST(GameFolders, MissingFoldersLeaveEmptyMenusAndAGoneGameFallsBack) {
    {
        // Nothing is written here, so there is no game, set or settings file to find. Start-up
        // must still settle on Magic, and do so without a message.
        TempFolder t;
        TScriptedPrompts prompts;
        TInstance app(t.path(), &prompts);
        EXPECT_TRUE(app.Form1->miGame->actions().isEmpty());
        EXPECT_TRUE(app.Form1->miButtons->actions().isEmpty());
        EXPECT_EQ(app.Form1->GameName, "Magic");
        EXPECT_TRUE(app.Form1->CustomPicturesDirectory.isEmpty());
        EXPECT_TRUE(app.Form1->PhaseList.isEmpty());
        EXPECT_TRUE(prompts.Messages.isEmpty());
    }
    TempFolder t;
    writeAppearanceTree(t);
    // No folder matches this name. The star must land on Magic, whose four phase buttons then
    // replace the three of Star Trek.
    t.write("Tessarolde.ini", "[Settings]\nGameName=Long Gone\n");
    TScriptedPrompts prompts;
    TInstance app(t.path(), &prompts);
    EXPECT_EQ(app.Form1->GameName, "Magic");
    EXPECT_EQ(markedCaptions(app.Form1->miGame), QStringList({"*Magic", "Star Trek"}));
    EXPECT_EQ(phaseNames(*app.Form1).size(), 4);
}

TEST(GameFolders, ChoosingAGameAppliesItsOwnSetsAndPhaseBar) {
    TempFolder t;
    writeAppearanceTree(t);
    // Gives Star Trek a button set of its own, Chrome, with buttons 36 wide; that width later
    // proves which set the bar was built from.
    writeGame(t, "Star Trek", {"TurnTake", "Orders", "TurnPass"}, "Chrome", 36);
    // There is no GameName here, so the test starts in Magic. The pictures path lacks its final
    // slash on purpose of the check below, which expects "/pics/trek/".
    t.write("Tessarolde.ini", "[Star Trek]\nIconSet=Plain\nButtonSet=Chrome\nTabletopSet=Gone\n"
                              "CustomPicturesDirectory=/pics/trek\n");
    TScriptedPrompts prompts;
    TInstance app(t.path(), &prompts);
    TForm1 &f = *app.Form1;
    f.InitializeAll();
    f.Player[f.PlayerNumber].Name = "Ann";
    // Magical icons are 30 wide and Plain ones 20, so the width tells which set is really on
    // screen, whatever IconSet says.
    EXPECT_EQ(f.iLife->width(), 30);

    f.GameItemClick(menuEntry(f.miGame, "Star Trek"));
    EXPECT_EQ(f.GameName, "Star Trek");
    EXPECT_EQ(markedCaptions(f.miGame), QStringList({"Magic", "*Star Trek"}));
    // A new TIniFile is opened on the settings file, so the check is on what was stored and not on
    // the form's own fields.
    EXPECT_EQ(TIniFile(f.SettingsFileName()).ReadString("Settings", "GameName", ""), "Star Trek");
    EXPECT_EQ(f.CustomPicturesDirectory, "/pics/trek/");
    EXPECT_EQ(f.IconSet, "Plain");
    EXPECT_EQ(f.iLife->width(), 20);
    EXPECT_EQ(f.oPoison->width(), 20);
    // A stored set with no entry: the name is taken, nothing is applied or rewritten.
    EXPECT_EQ(f.TabletopSet, "Gone");
    EXPECT_TRUE(menuEntry(f.miWallpaper, "Brushed Metal")->isChecked());
    EXPECT_EQ(TIniFile(f.SettingsFileName()).ReadString("Star Trek", "TabletopSet", ""), "Gone");
    // The Buttons menu now lists the new game's sets; its bar is built from them.
    EXPECT_EQ(markedCaptions(f.miButtons), QStringList({"*Chrome", "Glass Bar"}));
    EXPECT_EQ(phaseNames(f), QStringList({"TurnTake", "Orders", "TurnPass"}));
    EXPECT_EQ(f.PhaseList[0]->width(), 36);
    EXPECT_TRUE(f.reChat->toPlainText().contains("Ann has changed the game to Star Trek."));
    EXPECT_EQ(GameLogLines(t).last(), "Chat|Game|Ann has changed the game to Star Trek.|");

    // Back to Magic: its section has no keys, so the defaults apply again.
    f.GameItemClick(menuEntry(f.miGame, "Magic"));
    EXPECT_EQ(f.IconSet, "Magical");
    EXPECT_EQ(f.iLife->width(), 30);
    EXPECT_EQ(f.TabletopSet, "Brushed Metal");
    EXPECT_EQ(phaseNames(f), QStringList({"TurnTake", "Untap", "Draw", "TurnPass"}));
    // Without a CustomPicturesDirectory key the path is derived from the game's folder; the
    // /pics/trek/ of the other game must not linger.
    EXPECT_EQ(f.CustomPicturesDirectory, t.path() + "Games/Magic/Pictures/");
    EXPECT_TRUE(prompts.Messages.isEmpty()) << prompts.Messages.join("\n").toStdString();

    // The per-game choices are in sections named after the game, blank and all.
    const TIniFile ini(f.SettingsFileName());
    EXPECT_EQ(ReadGameSet(ini, "Star Trek", kButtonSetKey), "Chrome");
    EXPECT_EQ(ReadGameSet(ini, "Magic", kIconSetKey), "Magical");
    EXPECT_TRUE(t.read("Tessarolde.ini").contains("[Star Trek]"));
}

// The Game menu changes the game of an empty table at once; with cards on
// the table it asks first (and clears the table), and while an opponent is
// connected it refuses: both tables play the game.
TEST(GameFolders, AGameOnTheTableIsNotChangedUnderThePlayers) {
    TempFolder t;
    writeAppearanceTree(t);
    TScriptedPrompts prompts;
    TInstance app(t.path(), &prompts);
    TForm1 &f = *app.Form1;
    f.InitializeAll();
    QAction *trek = menuEntry(f.miGame, "Star Trek");
    QAction *magic = menuEntry(f.miGame, "Magic");
    // Puts one card in the player's own table zone, which is enough for the table to count as in
    // use.
    auto dealOne = [&f] {
        f.CreateCard(f.Image32, 10, 10, "Forest", 7, false, false, "", f.PlayerNumber,
                     f.Player[f.PlayerNumber].Tabletop.Deck[ZoneTable], true, "TS1", f.PlayerNumber, "Green", "", false,
                     "", "");
    };

    // With no card dealt yet, the change and the change back both go through without a question.
    trek->trigger();
    EXPECT_EQ(f.GameName, "Star Trek");
    magic->trigger();
    EXPECT_TRUE(prompts.Questions.isEmpty());

    // Alone with a game on the table: No keeps game, table and menu.
    dealOne();
    prompts.YesNoAnswers = {TPrompts::Answer::No};
    trek->trigger();
    EXPECT_EQ(prompts.Questions, QStringList({"Change Game"}));
    EXPECT_EQ(f.GameName, "Magic");
    // A checkable QAction toggles itself before its handler runs, so after a No the star has to be
    // put back on Magic.
    EXPECT_EQ(markedCaptions(f.miGame), QStringList({"*Magic", "Star Trek"}));
    EXPECT_EQ(f.Player[f.PlayerNumber].Tabletop.Deck[ZoneTable].Self.size(), 1);

    // With an opponent connected: refused, nothing asked, nothing changed.
    struct : TCentralLink {
        void SendMessage(const QByteArray &) override {}
        QString AccountIdentifier() const override { return "Red@localhost"; }
    } relay;
    f.Player[f.OpponentNumber].Name = "Blue";
    f.ServerBasedGame = true;
    // The form's own link is kept and restored below, since relay is a local object that is
    // destroyed before app.
    TCentralLink *const lobbyLink = f.CentralServerSocket;
    f.CentralServerSocket = &relay;
    trek->trigger();
    f.ServerBasedGame = false;
    f.CentralServerSocket = lobbyLink;
    // Prompts add up over the test: the one question is still the earlier Change Game, so the
    // refusal asked nothing.
    EXPECT_EQ(prompts.Questions.size(), 1);
    ASSERT_EQ(prompts.Messages.size(), 1);
    EXPECT_EQ(prompts.Messages[0], "A game of Magic with Blue is on the table, so the game cannot be changed to Star "
                                   "Trek: both tables play it. Leave the game first (Connection menu).");
    EXPECT_EQ(f.GameName, "Magic");
    EXPECT_EQ(markedCaptions(f.miGame), QStringList({"*Magic", "Star Trek"}));
    EXPECT_EQ(f.Player[f.PlayerNumber].Tabletop.Deck[ZoneTable].Self.size(), 1);

    // Yes: the new game on a cleared table.
    prompts.YesNoAnswers = {TPrompts::Answer::Yes};
    trek->trigger();
    EXPECT_EQ(f.GameName, "Star Trek");
    EXPECT_EQ(markedCaptions(f.miGame), QStringList({"Magic", "*Star Trek"}));
    // Clearing covers the zones of both players, and the drawn layers of the table as well as the
    // card lists.
    for (const TPlayer &player : f.Player)
        for (const TDeck &zone : player.Tabletop.Deck)
            EXPECT_TRUE(zone.Self.isEmpty());
    EXPECT_EQ(f.Image32->LayerCount(), 0);
}

TEST(GameFolders, SetsAreLoadedWholeOrNotAtAll) {
    TempFolder t;
    writeAppearanceTree(t);
    writeTabletop(t, "Cork");
    // The set gets an entry in the menu although iExile.png is removed next. Its icons are 24
    // wide, a width that must never reach the form.
    writeIcons(t, "Torn", 24);
    QFile::remove(t.path() + "Icons/Torn/iExile.png");
    TScriptedPrompts prompts;
    TInstance app(t.path(), &prompts);
    TForm1 &f = *app.Form1;
    f.InitializeAll();

    f.WallpaperItemClick(menuEntry(f.miWallpaper, "Cork"));
    EXPECT_EQ(f.TabletopSet, "Cork");
    EXPECT_EQ(markedCaptions(f.miWallpaper), QStringList({"Brushed Metal", "*Cork"}));
    EXPECT_EQ(TIniFile(f.SettingsFileName()).ReadString("Magic", "TabletopSet", ""), "Cork");
    // The wallpaper bitmap must fill the whole table control.
    EXPECT_EQ(f.Image32->Bitmap.size(), f.Image32->size());

    f.IconItemClick(menuEntry(f.miIcons, "Torn"));
    ASSERT_EQ(prompts.Messages.size(), 1);
    EXPECT_TRUE(prompts.Messages[0].contains("iExile.png"));
    EXPECT_EQ(f.IconSet, "Magical");
    EXPECT_EQ(f.iLife->width(), 30);
    EXPECT_TRUE(menuEntry(f.miIcons, "Magical")->isChecked());
    // The failed choice is not stored, and no key was there before: Magical was in use as the
    // default.
    EXPECT_FALSE(TIniFile(f.SettingsFileName()).ValueExists("Magic", "IconSet"));
}

// Ties go to the even neighbour: 5 gives 3.5 and so 4, 15 gives 10.5 and so 10, 25 gives 17.5 and
// so 18, 35 gives 24.5 and so 24. Others round to the nearest, as 28 gives 19.6 and so 20.
TEST(IconLayout, SevenTenthsRoundsHalvesToEven) {
    const int rows[][2] = {{5, 4}, {15, 10}, {25, 18}, {10, 7}, {0, 0}, {28, 20}, {35, 24}};
    for (const auto &r : rows)
        EXPECT_EQ(SevenTenths(r[0]), r[1]) << r[0];
}

TEST(IconLayout, PlacesIconsAndLabelsByTheSetsRules) {
    TempFolder t;
    writeAppearanceTree(t);
    TScriptedPrompts prompts;
    TInstance app(t.path(), &prompts);
    TForm1 &f = *app.Form1;
    f.InitializeAll();
    // Fixed sizes make the expected positions computable. The icon set is chosen after the
    // resizing so that the layout is worked out from these sizes.
    f.Image32->resize(400, 176);
    f.ttHand->resize(400, 79);
    f.ttNet1->resize(400, 176);
    f.IconItemClick(menuEntry(f.miIcons, "Magical")); // 30 x 30 icons

    // Four icons of 30 are centred in 176: (176 - 120) / 2 - 4 = 24. The following ones step by
    // 32, the icon plus a gap of 2, which puts the sideboard at 24 + 96 = 120.
    EXPECT_EQ(f.iLibrary->pos(), QPoint(1, (176 - 4 * 30) / 2 - 4));
    EXPECT_EQ(f.iGrave->y(), f.iLibrary->y() + 32);
    EXPECT_EQ(f.iSideboard->y(), f.iLibrary->y() + 3 * 32);
    // The label's x of 21 is seven tenths of 30; with the 20 wide icons at the end of the test it
    // becomes 14.
    EXPECT_EQ(f.lbiGrave->pos(), QPoint(21, f.iGrave->y() + 15 + 2));
    // Integer division drops the half: (79 - 30) / 2 is 24. Poison sits directly to the right, at
    // 1 + 30.
    EXPECT_EQ(f.iLife->pos(), QPoint(1, (79 - 30) / 2));
    EXPECT_EQ(f.iPoison->pos(), QPoint(31, (79 - 30) / 2));
    EXPECT_EQ(f.lbiLife->y(), f.iLife->y() + 15 - 16);
    EXPECT_EQ(f.lbiLife->x(), 15 - f.lbiLife->width() / 2 + 1);
    EXPECT_EQ(f.lbiPoison->pos(), QPoint(31 + 12, f.iPoison->y() + 15 - 5));
    // Five icons in the opponent's column while poison is hidden.
    EXPECT_EQ(f.oHand->y(), (176 - 5 * 32) / 2 - 2);
    // The hand icon is at (176 - 160) / 2 - 2 = 6, so life, four steps of 32 below it, is at 134.
    EXPECT_EQ(f.oLife->y(), f.oHand->y() + 4 * 32);
    EXPECT_EQ(f.lboHand->x(), 21);

    // Poison is shown before the set is chosen, so the new layout counts six icons: (176 - 6 * 22)
    // / 2 - 2 = 20.
    f.oPoison->show();
    f.IconItemClick(menuEntry(f.miIcons, "Plain")); // 20 x 20, labels centred
    EXPECT_EQ(f.oHand->y(), (176 - 6 * 22) / 2 - 2);
    EXPECT_EQ(f.oPoison->y(), f.oLife->y() + 22);
    EXPECT_EQ(f.lbiLife->y(), f.iLife->y() + 10 - f.lbiLife->height() / 2 - 1);
    EXPECT_EQ(f.lboLife->y(), f.oLife->y() + 10 - f.lboLife->height() / 2 - 1);
    EXPECT_EQ(f.lbiGrave->x(), 14);
}
