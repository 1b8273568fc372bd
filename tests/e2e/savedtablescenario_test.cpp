// A short game as two players play it, through the programs' own dialogs and
// menus on the bundled content: connected on the New Game dialogs, the demo
// decks dealt, cards played from the hand by double-click; then each player
// moves a middle card of the table "To Bottom of Library" and recolours
// another, saves and loads the game back. Both tables must then hold the
// same game with the right counts and colours. With TESS_SCREENSHOT_DIR set,
// pictures of both main windows are written there at each stage.
#include "core/StateDigest.h"
#include "core/ui/Instance.h"
#include "core/ui/MainUnit.h"
#include "gamesetup/ui/NewGameDialog.h"
#include "platform/ui/LayeredImage.h"
#include "support/BundledData.h"
#include "support/TwoTables.h"

#include <QAction>
#include <QDir>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <gtest/gtest.h>

namespace {

void screenshot(TForm1 &f, const QString &name) {
    const QString folder = qEnvironmentVariable("TESS_SCREENSHOT_DIR");
    if (folder.isEmpty())
        return;
    QDir().mkpath(folder);
    f.grab().save(folder + "/" + name + ".png");
}

TDeck &zone(TForm1 &f, int z) {
    return f.Player[f.PlayerNumber].Tabletop.Deck[z];
}

// Plays the hand's cards one by one with a double-click, as many as asked.
void playFromHand(TForm1 &f, int count) {
    for (int k = 0; k < count && !zone(f, ZoneHand).Self.isEmpty(); ++k) {
        const TCard card = zone(f, ZoneHand).Self.last();
        f.GrabMouseXY(card.X, card.Y);
        f.TImage32DblClick(f.ttHand);
        WaitUntil([&] { return !f.ProcessingEffect && !f.ProcessingSpawn; }, 3000);
    }
}

// The popup of the table card at index i, and its item by name.
void popupItem(TForm1 &f, int i, const char *item) {
    const TCard card = zone(f, ZoneTable).Self[i];
    ASSERT_TRUE(f.PrepareCardPopup(f.Image32, card.X, card.Y));
    QAction *action = f.findChild<QAction *>(item);
    ASSERT_TRUE(action && action->isVisible()) << item;
    action->trigger();
}

bool labelsRight(TForm1 &f) {
    const TTabletop &own = f.Player[f.PlayerNumber].Tabletop, &other = f.Player[f.OpponentNumber].Tabletop;
    return f.lbiLibrary->text().toInt() == own.Deck[ZoneLibrary].Self.size() &&
           f.lbiGrave->text().toInt() == own.Deck[ZoneGraveyard].Self.size() &&
           f.lboLibrary->text().toInt() == other.Deck[ZoneLibrary].Self.size() &&
           f.lboHand->text().toInt() == other.Deck[ZoneHand].Self.size();
}

} // namespace

TEST(SavedTableScenario, BothPlayersMoveRecolourSaveAndLoadAndTheTablesStayAlike) {
    TwoTables t;
    const QStringList decks = {"Red and Green Demo.deck", "White and Blue Demo.deck"};
    TForm1 *sides[] = {&t.H(), &t.J()};
    TInstance *apps[] = {t.host.get(), t.joiner.get()};
    const TempFolder *folders[] = {&t.hostFolder, &t.joinerFolder};
    for (int s = 0; s < 2; ++s) {
        ASSERT_TRUE(CopyBundledData(folders[s]->path()));
        ASSERT_TRUE(apps[s]->Form2->ReadDeckIntoGrids(folders[s]->path() + "Games/Magic/Decks/" + decks[s]));
        sides[s]->resize(1200, 820);
        sides[s]->show();
    }
    // Connected, both tables deal their decks: the joiner's dial asks the
    // host for a fresh game, and the host's list starts the joiner's.
    ASSERT_TRUE(t.ConnectThroughPanel());
    ASSERT_TRUE(
        WaitUntil([&] { return TableDifference(t.H(), t.J()).isEmpty() && !zone(t.J(), 6).Self.isEmpty(); }, 10000));

    for (int s = 0; s < 2; ++s) {
        TForm1 &f = *sides[s];
        f.miDrawSeven->trigger();
        ASSERT_TRUE(WaitUntil([&] { return zone(f, ZoneHand).Self.size() == 7; }));
        playFromHand(f, 4);
        ASSERT_GE(zone(f, ZoneTable).Self.size(), 3);
    }
    ASSERT_TRUE(WaitUntil([&] { return TableDifference(t.H(), t.J()).isEmpty(); }))
        << TableDifference(t.H(), t.J()).toStdString();
    screenshot(t.H(), "1-red-dealt-and-played");
    screenshot(t.J(), "1-blue-dealt-and-played");

    // Each player: a middle card to the bottom of the library, another recoloured red.
    for (TForm1 *f : sides) {
        const qsizetype library = zone(*f, ZoneLibrary).Self.size();
        popupItem(*f, 1, "ToBottomOfLibrary1");
        EXPECT_EQ(zone(*f, ZoneLibrary).Self.size(), library + 1);
        popupItem(*f, 0, "Black1");
        ASSERT_TRUE(WaitUntil([&] { return TableDifference(t.H(), t.J()).isEmpty(); }))
            << TableDifference(t.H(), t.J()).toStdString();
    }
    screenshot(t.H(), "2-red-after-moves");
    screenshot(t.J(), "2-blue-after-moves");
    const QString file = t.H().SavesFolder() + "scenario.sav";
    t.hostPrompts.FileAnswers = {file};
    t.H().SaveGame1->trigger();
    ASSERT_TRUE(QFile::exists(file));
    // Play on, then load the save back on both tables.
    popupItem(t.H(), 0, "Bury1");
    ASSERT_TRUE(WaitUntil([&] { return TableDifference(t.H(), t.J()).isEmpty(); }));
    t.hostPrompts.FileAnswers = {file};
    t.H().LoadGame1->trigger();
    ASSERT_TRUE(WaitUntil([&] { return BothFinishedLoading(t.H(), t.J()); }, 10000));
    PumpEvents(200);
    screenshot(t.H(), "3-red-after-load");
    screenshot(t.J(), "3-blue-after-load");

    EXPECT_EQ(TableDifference(t.H(), t.J()), QString());
    EXPECT_EQ(UnpairedLayers(t.H()), QString());
    EXPECT_EQ(UnpairedLayers(t.J()), QString());
    EXPECT_TRUE(SameState(MakeStateDigest(t.H()), MakeStateDigest(t.J())));
    for (int s = 0; s < 2; ++s) {
        TForm1 &f = *sides[s];
        SCOPED_TRACE(s);
        EXPECT_TRUE(labelsRight(f)) << f.lbiLibrary->text().toStdString() << " " << zone(f, ZoneLibrary).Self.size();
        EXPECT_FALSE(ChatLines(f).join('\n').contains("small bug")) << ChatLines(f).join('\n').toStdString();
        EXPECT_FALSE(ChatLines(f).join('\n').contains("The tables differ"));
        // Both recoloured cards are black on both tables, in the black picture
        // (black cards lie only in a sideboard of the demo decks).
        int black = 0;
        for (int z : {ZoneTable, ZoneOpponentTable})
            for (const TCard &c : zone(f, z).Self)
                if (c.Color == "Black" && f.CardNames.value(c.PictureIndex) == "|Black")
                    ++black;
        EXPECT_EQ(black, 2);
    }
}
