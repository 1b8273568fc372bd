// Games that outlive their programs: both tables closed mid-game (killed,
// nothing said) and started again over their own folders find the game when
// they meet again, direct or relayed, and take it up only when both players
// say so; the last game's autosave is kept when a new game starts; and a new
// game after a game opened for viewing starts equal on both tables.
#include "LinkFaultFixture.h"
#include "support/SavedRecords.h"

#include <QFile>

namespace {

struct RestartedGames : LinkFaultFixture {
    // Both programs closed and started again over their own folders, with
    // their games and decks chosen as before; nothing connected.
    void RestartBoth() {
        t.Restart();
        PrepareSeat(0, false);
        PrepareSeat(1, false);
    }
    // A new direct game from the New Game dialogs, through a new proxy.
    void MeetDirect() {
        proxy = std::make_unique<FaultProxy>("127.0.0.1", t.port);
        ASSERT_TRUE(proxy->Listen(FreePanelPort()));
        HostOnPanel(*t.host, t.port);
        JoinerDials();
        ASSERT_TRUE(WaitUntil([&] { return t.H().PlayerList.size() == 2 && t.J().PlayerList.size() == 2; })) << Trace();
    }
    // Play pressed where the dialog still shows it.
    void PressPlay() {
        for (TInstance *app : {t.host.get(), t.joiner.get()})
            if (app->Form2->isVisible() && app->Form2->bPlay->isEnabled())
                app->Form2->bPlay->click();
    }
    static bool SaidDiffer(TForm1 &f) { return Said(f, "The tables differ"); }
};

} // namespace

// A game opened for viewing (the autosave, no opponent) leaves nothing behind
// when a new game with another player starts: the first comparison agrees.
TEST_F(RestartedGames, ANewGameAfterViewingAnAutosaveStartsEqual) {
    StartDirect();
    MovesOnBothSides();
    t.H().miAdvancePhaseClick();
    t.H().miAdvancePhaseClick();
    ASSERT_TRUE(AwaitEqual(10000)) << GameDifference(t.H(), t.J()).toStdString();
    ASSERT_NE(t.H().CurrentPhase, "None");

    RestartBoth();
    // Blue comes with no game of its own to go back to.
    ASSERT_TRUE(QFile::remove(t.J().AutosaveFileName()));
    t.H().miResumeGame->trigger();
    ASSERT_TRUE(t.H().ViewingLoadedGame);
    ASSERT_NE(t.H().CurrentPhase, "None");
    EXPECT_TRUE(Said(t.H(), "for viewing only")) << Trace();

    MeetDirect();
    PressPlay();
    AwaitStartedGame();
    for (TForm1 *f : {&t.H(), &t.J()}) {
        EXPECT_EQ(f->CurrentPhase, "None");
        EXPECT_FALSE(f->ViewingLoadedGame);
    }
    t.H().miCompareTablesClick();
    ASSERT_TRUE(WaitUntil([&] { return Said(t.H(), "The tables agree."); }, 10000)) << Trace();
    for (TForm1 *f : {&t.H(), &t.J()})
        EXPECT_FALSE(SaidDiffer(*f)) << Trace();
    for (TScriptedPrompts *p : {&t.hostPrompts, &t.joinerPrompts})
        EXPECT_FALSE(p->Questions.contains("Tables Differ"));
}
