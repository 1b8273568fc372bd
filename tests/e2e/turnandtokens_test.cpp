// Two connected tables: a turn clicked through on one is followed on the
// other, and tokens made on one appear on both.
#include "../actions/PhaseBarFolder.h"
#include "actions/ui/TokenDialog.h"
#include "core/ui/Instance.h"
#include "core/ui/MainUnit.h"
#include "support/QtPrint.h"
#include "support/TwoTables.h"

#include <QAction>
#include <QComboBox>
#include <QDir>
#include <QLineEdit>
#include <QPushButton>
#include <gtest/gtest.h>

// The host clicks through every phase and creates the tokens, while the joiner only receives.
// Whatever has to cross the connection is awaited with WaitUntil; the host's own state is read
// straight after the click. Host cards under Player[0] appear at the joiner under Player[1].
TEST(TurnAndTokens, TheOtherTableFollowsATurnAndGetsTheTokens) {
    TwoTables t;
    InstallPhaseBar(t.H(), t.hostFolder);
    InstallPhaseBar(t.J(), t.joinerFolder);
    for (const TempFolder *folder : {&t.hostFolder, &t.joinerFolder})
        QDir().mkpath(folder->path() + "Games/Magic/Database");
    ASSERT_TRUE(t.ConnectThroughPanel());
    // Three cards are enough, since the loop below expects a draw only at the Draw phase.
    FillLibrary(t.H(), 3);
    // The joiner's copy of that library, as a deal would have sent it: the
    // tables compare their games at every phase change.
    t.J().Player[0].Tabletop.Deck[ZoneLibrary].Self = t.H().Player[0].Tabletop.Deck[ZoneLibrary].Self;

    for (const QString &phase : TestPhases()) {
        SCOPED_TRACE(phase.toStdString());
        // The size is taken before each click, so the check below sees this phase's change alone:
        // 1 at Draw, 0 elsewhere.
        const qsizetype hand = t.H().Player[0].Tabletop.Deck[ZoneHand].Self.size();
        TImageControl *button = PhaseButton(t.H(), phase);
        emit button->MouseUp(button, Qt::LeftButton, Qt::NoModifier, 5, 5);
        // The next click builds on this phase having arrived, so a timeout ends the test here.
        ASSERT_TRUE(WaitUntil([&] { return t.J().CurrentPhase == phase; }));
        EXPECT_EQ(t.H().CurrentPhase, phase);
        EXPECT_EQ(PhaseButton(t.J(), phase)->Picture.width(), 44);
        EXPECT_EQ(t.H().Player[0].Tabletop.Deck[ZoneHand].Self.size() - hand, phase == "Draw" ? 1 : 0);
    }
    // Only this line is awaited; the check after it relies on the draw line having come earlier.
    EXPECT_TRUE(WaitUntil([&] { return ChatLines(t.J()).contains("Red enters TurnPass."); }));
    EXPECT_TRUE(ChatLines(t.J()).contains("Red draws a card."));
    // Following a turn leaves the joiner's own count alone: the host's rises to 1, the joiner's
    // stays 0.
    EXPECT_EQ(t.H().Turn, 1);
    EXPECT_EQ(t.J().Turn, 0);
    // The other side's own marks are its own.
    for (TImageControl *b : t.J().PhaseList)
        EXPECT_EQ(b->Tag, 0);
    // Both autosaves are settled before the disk is checked for their files.
    t.H().SettleAutosave();
    t.J().SettleAutosave();
    EXPECT_TRUE(t.hostFolder.exists("Games/Magic/Saves/lastturn.sav"));
    EXPECT_TRUE(t.joinerFolder.exists("Games/Magic/Saves/lastturn.sav"));

    TForm6 &dialog = *t.host->Form6;
    t.H().miToken->trigger();
    dialog.ebName->setText("Soldier");
    dialog.cbColor->setEditText("White");
    dialog.ebPT->setText("1/1");
    dialog.ebCopies->setText("3");
    dialog.bCreate->click();
    // Both names are references to the live decks, so the wait below sees cards as they arrive.
    const TDeck &mine = t.H().Player[0].Tabletop.Deck[ZoneTable];
    const TDeck &theirs = t.J().Player[1].Tabletop.Deck[ZoneOpponentTable];
    // The two size checks stop the test before the loop can index past a short list.
    ASSERT_EQ(mine.Self.size(), 3);
    ASSERT_TRUE(WaitUntil([&] { return theirs.Self.size() == 3; }));
    EXPECT_EQ(t.J().ttNet1->LayerCount(), 3);
    for (int i = 0; i < 3; ++i) {
        // Copies pair up by position, so the joiner must receive the ids in the order the host
        // made them.
        EXPECT_EQ(theirs.Self[i].UniqueID, mine.Self[i].UniqueID);
        EXPECT_EQ(theirs.Self[i].Name, "Soldier");
        EXPECT_EQ(theirs.Self[i].Color, "White");
        EXPECT_EQ(QPoint(theirs.Self[i].X, theirs.Self[i].Y), QPoint(mine.Self[i].X, mine.Self[i].Y));
    }
    // One click for three copies still gives one chat line per copy.
    EXPECT_EQ(ChatLines(t.J()).filter("Red creates Soldier.").size(), 3);
}
