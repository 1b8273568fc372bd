// Games that outlive their programs: both tables closed mid-game (killed,
// nothing said) and started again over their own folders find the game when
// they meet again, direct or relayed, and take it up only when both players
// say so; the last game's autosave is kept when a new game starts; and a new
// game after a game opened for viewing starts equal on both tables.
#include "LinkFaultFixture.h"
#include "RawPeer.h"
#include "support/SavedRecords.h"

#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTableWidget>

namespace {

struct RestartedGames : LinkFaultFixture {
    // Both programs closed and started again over their own folders, with
    // their games and decks chosen as before; nothing connected.
    void RestartBoth() {
        t.Restart();
        PrepareSeat(0, false);
        PrepareSeat(1, false);
    }
    // Both programs end as a killed program does: no farewell, nothing more
    // written; then both start again (after meanwhile, if given).
    void KillBoth(const std::function<void()> &meanwhile = nullptr) {
        for (TInstance *app : {t.host.get(), t.joiner.get()}) {
            if (app->xmppChatForm && app->xmppChatForm->Lobby)
                app->xmppChatForm->Lobby->CloseCentralServer();
            app->Form1->ClientSocket->FCon.Disconnect(true);
            app->Form1->ServerSocket->FCon.Disconnect(true);
            app->Form1->Destroyed = true;
        }
        t.joiner.reset();
        t.host.reset();
        if (meanwhile)
            meanwhile();
        RestartBoth();
    }
    void Meet(bool relayed) {
        if (relayed) {
            MeetInTheLobby(true);
        } else {
            MeetDirect();
            PressPlay();
        }
    }
    // A game in its middle: moves on both sides, a phase change that
    // autosaves, more moves after it, and the last one still on its way
    // when both programs are killed.
    void PlayThenKillBoth(bool relayed, const std::function<void()> &meanwhile = nullptr) {
        if (relayed)
            StartRelayed();
        else
            StartDirect();
        MovesOnBothSides();
        t.H().miAdvancePhaseClick();
        ASSERT_TRUE(AwaitEqual(10000)) << GameDifference(t.H(), t.J()).toStdString();
        MovesOnBothSides();
        MovesOnBothSides();
        t.J().miDrawClick();
        ASSERT_TRUE(AwaitEqual(10000)) << GameDifference(t.H(), t.J()).toStdString();
        // Each side changes its own life, and neither waits to hear that the
        // other took it.
        t.H().miLifeDownClick();
        t.J().miLifeUpClick();
        hostLife = t.H().Player[0].Life;
        joinerLife = t.J().Player[1].Life;
        blueHand = own(t.J(), ZoneHand).Self.size();
        game = t.H().GameIdentity;
        // Each table as a save by it holds it, with the other side's last
        // move as that side made it.
        hostAsItWas = SavedRecords(TableAsSavedBy(t.H()));
        for (int s = 0; s < 2; ++s) {
            before[s] = SavedRecords(TableAsSavedBy(side(s)));
            const QString mover = QString("player %1 ").arg(1 - s);
            const QStringList theirs = SavedRecords(TableAsSavedBy(side(1 - s)));
            for (QString &line : before[s])
                if (line.startsWith(mover))
                    line = theirs.filter(QRegularExpression("^" + mover)).value(0);
        }
        KillBoth(meanwhile);
    }
    // The first line where a table differs from the one expected. An empty
    // zone neither table uses (the other player's record of a table, which
    // each side keeps in its own record) may be named or not.
    static QString FirstDifference(QStringList now, QStringList expected) {
        static const QRegularExpression unused("^zone (\\d)\\.7 tag \\d+ .* cards 0$");
        for (QStringList *lines : {&now, &expected})
            for (QString &line : *lines)
                if (const auto m = unused.match(line); m.hasMatch())
                    line = "zone " + m.captured(1) + ".7 empty";
        for (qsizetype i = 0; i < qMax(now.size(), expected.size()); ++i)
            if (now.value(i) != expected.value(i))
                return QString("line %1: now \"%2\", expected \"%3\"").arg(i).arg(now.value(i), expected.value(i));
        return QString();
    }
    static constexpr const char *Question = "Play On from the Interrupted Game";
    QStringList before[2], hostAsItWas;
    qint32 hostLife = 0, joinerLife = 0;
    qsizetype blueHand = 0;
    QByteArray game;
    // A new direct game from the New Game dialogs, through a new proxy.
    void MeetDirect() {
        proxy = std::make_unique<FaultProxy>("127.0.0.1", t.port);
        ASSERT_TRUE(proxy->Listen());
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

struct BothKilled : RestartedGames, ::testing::WithParamInterface<bool> {};

// Both tables killed mid-game and started again meet (direct or relayed);
// both players say yes: the same game, with every move made on either table
// before the kill, the last one still on its way among them.
TEST_P(BothKilled, AndBothSayYesTheGameGoesOnWithEveryMove) {
    PlayThenKillBoth(GetParam());
    Meet(GetParam());
    ASSERT_TRUE(AwaitBothSay("Both tables are back in your game with %1", 20000)) << Trace();
    ASSERT_TRUE(AwaitEqual(10000)) << GameDifference(t.H(), t.J()).toStdString() << Trace();
    for (TScriptedPrompts *p : {&t.hostPrompts, &t.joinerPrompts}) {
        EXPECT_TRUE(p->Questions.contains(Question));
        EXPECT_FALSE(p->Questions.contains("Tables Differ")) << Trace();
    }
    EXPECT_EQ(t.H().GameIdentity, game);
    EXPECT_EQ(t.J().GameIdentity, game);
    for (TForm1 *f : {&t.H(), &t.J()}) {
        // Back in the game, a new one is the players' to deal again.
        EXPECT_FALSE(f->LinkWatch->DealHeld([] {}));
        EXPECT_EQ(f->Player[0].Life, hostLife);
        EXPECT_EQ(f->Player[1].Life, joinerLife);
    }
    EXPECT_EQ(own(t.J(), ZoneHand).Self.size(), blueHand);
    for (int s = 0; s < 2; ++s)
        EXPECT_EQ(FirstDifference(SavedRecords(TableAsSavedBy(side(s))), before[s]), QString()) << s;
    t.H().miCompareTablesClick();
    ASSERT_TRUE(WaitUntil([&] { return Said(t.H(), "The tables agree."); }, 10000)) << Trace();
    // Nothing was dealt afresh on the way: no new game put the old one aside.
    EXPECT_FALSE(t.hostFolder.exists("Games/Magic/Saves/lastgame.sav"));
    EXPECT_FALSE(t.joinerFolder.exists("Games/Magic/Saves/lastgame.sav"));
    MovesOnBothSides();
    ASSERT_TRUE(AwaitEqual(10000)) << GameDifference(t.H(), t.J()).toStdString() << Trace();
}

// One player says no: neither table is replaced by the interrupted game, a
// new game starts, and the interrupted game, every move in it, stays as the
// previous game on both tables.
TEST_P(BothKilled, AndOneSaysNoANewGameStartsAndTheOldOneIsKept) {
    PlayThenKillBoth(GetParam());
    t.joinerPrompts.YesNoAnswers = {TPrompts::Answer::No};
    Meet(GetParam());
    ASSERT_TRUE(
        WaitUntil([&] { return Said(t.H(), "Blue does not want to play on from the interrupted game"); }, 20000))
        << Trace();
    AwaitStartedGame();
    EXPECT_NE(t.H().GameIdentity, game);
    EXPECT_EQ(t.J().GameIdentity, t.H().GameIdentity);
    for (int s = 0; s < 2; ++s) {
        TForm1 &f = side(s);
        TSavedGame previous;
        QString error;
        // Kept aside as the new game's first autosave is written.
        ASSERT_TRUE(WaitUntil([&] { return QFileInfo::exists(f.PreviousGameFileName()); })) << Trace();
        f.SettleAutosave();
        ASSERT_TRUE(ReadSaveOf(f, f.PreviousGameFileName(), previous, error)) << error.toStdString();
        EXPECT_EQ(previous.GameIdentity, game);
        // Kept beside as the autosave was, seat secret and all, so that the
        // game can still come back to both tables.
        EXPECT_FALSE(previous.SeatSecret.isEmpty());
    }
    // A save the player makes holds none.
    const QString mine = t.hostFolder.path() + "mine.sav";
    ASSERT_TRUE(t.H().SaveGame(mine));
    TSavedGame saved;
    QString error;
    ASSERT_TRUE(ReadSaveOf(t.H(), mine, saved, error)) << error.toStdString();
    EXPECT_TRUE(saved.SeatSecret.isEmpty());
    // Red leaves the new game and opens the previous one: every move Red's
    // table made or took before the kill is there. (Blue's last move was on
    // its way, and Red's table never had it.)
    t.H().miLeaveGame->trigger();
    ASSERT_TRUE(WaitUntil([&] {
        return !t.H().LinkWatch->InGame() && !t.H().ClientConnected() && !t.H().ServerBasedGame;
    })) << Trace();
    t.H().miResumePreviousGame->trigger();
    ASSERT_TRUE(t.H().ViewingLoadedGame) << Trace();
    QStringList expected = before[0], now = SavedRecords(TableAsSavedBy(t.H()));
    for (QStringList *lines : {&expected, &now})
        lines->removeIf([](const QString &l) { return l.startsWith("player 1 "); });
    EXPECT_EQ(FirstDifference(now, expected), QString());
    EXPECT_EQ(t.H().Player[0].Life, hostLife);
}

// Blue's journal is lost with its program: Blue's table cannot put back its
// moves since the autosave. Red's holds more of the game and goes to Blue's
// table whole, as Red's table held it.
TEST_P(BothKilled, AndOneLostItsJournalTheTableFurtherAlongGoesWhole) {
    PlayThenKillBoth(GetParam(), [&] { QFile::remove(t.joinerFolder.path() + "Games/Magic/Saves/lastturn.jnl"); });
    Meet(GetParam());
    ASSERT_TRUE(WaitUntil([&] { return Said(t.J(), "You play on from Red's table"); }, 20000)) << Trace();
    ASSERT_TRUE(AwaitEqual(10000)) << GameDifference(t.H(), t.J()).toStdString() << Trace();
    EXPECT_TRUE(Said(t.J(), "Red's holds more of it: taking the game from Red's table...")) << Trace();
    EXPECT_EQ(FirstDifference(SavedRecords(TableAsSavedBy(t.H())), hostAsItWas), QString());
    EXPECT_EQ(t.J().GameIdentity, game);
    EXPECT_EQ(t.J().PlayerList, (QStringList{"Red", "Blue"}));
    MovesOnBothSides();
    ASSERT_TRUE(AwaitEqual(10000)) << GameDifference(t.H(), t.J()).toStdString() << Trace();
}

// Both programs started again look for their last game by themselves (the
// host listens on its game's port again and the joiner dials it; a relayed
// game's players only log in): they find each other, and both players are
// asked before anything is put back.
TEST_P(BothKilled, AndFindEachOtherByThemselves) {
    PlayThenKillBoth(GetParam());
    if (GetParam()) {
        LogInBoth(true);
    } else {
        t.H().LinkWatch->ReturnToLastGame();
        t.J().LinkWatch->ReturnToLastGame();
    }
    ASSERT_TRUE(AwaitBothSay("Both tables are back in your game with %1", 20000)) << Trace();
    ASSERT_TRUE(AwaitEqual(10000)) << GameDifference(t.H(), t.J()).toStdString() << Trace();
    for (TScriptedPrompts *p : {&t.hostPrompts, &t.joinerPrompts})
        EXPECT_TRUE(p->Questions.contains(Question));
    for (int s = 0; s < 2; ++s)
        EXPECT_EQ(FirstDifference(SavedRecords(TableAsSavedBy(side(s))), before[s]), QString()) << s;
    EXPECT_EQ(t.H().ServerBasedGame, GetParam());
    MovesOnBothSides();
    ASSERT_TRUE(AwaitEqual(10000)) << GameDifference(t.H(), t.J()).toStdString() << Trace();
}

INSTANTIATE_TEST_SUITE_P(DirectAndRelayed, BothKilled, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool> &i) { return i.param ? "Relayed" : "Direct"; });

// A lobby game created or joined with a game on the table asks first; no
// keeps the table and its autosave as they are.
TEST_F(RestartedGames, ALobbyGameWithAGameOnTheTableAsksFirst) {
    StartRelayed();
    MovesOnBothSides();
    t.H().miAdvancePhaseClick();
    ASSERT_TRUE(AwaitEqual(10000)) << GameDifference(t.H(), t.J()).toStdString();
    const QStringList table = TableRecords(t.H());
    const QByteArray autosave = t.hostFolder.read("Games/Magic/Saves/lastturn.sav");
    t.hostPrompts.YesNoAnswers = {TPrompts::Answer::No};
    t.host->xmppChatForm->bCreateGameClick();
    ASSERT_FALSE(t.hostPrompts.QuestionTexts.isEmpty());
    EXPECT_EQ(t.hostPrompts.QuestionTexts.last(), "End the game on the table and start a new one?");
    EXPECT_FALSE(lobby(*t.host).AdvertOpen());
    PumpEvents(300);
    EXPECT_EQ(TableRecords(t.H()), table);
    EXPECT_EQ(t.hostFolder.read("Games/Magic/Saves/lastturn.sav"), autosave);

    // Red does create one; Blue, its game on the table too, is asked before
    // joining it, and no keeps Blue's table.
    t.hostPrompts.YesNoAnswers = {TPrompts::Answer::Yes};
    t.host->xmppChatForm->bCreateGameClick();
    ASSERT_TRUE(lobby(*t.host).AdvertOpen());
    ASSERT_TRUE(WaitUntil([&] { return t.joiner->xmppChatForm->sgGamesList->rowCount() == 1; }, 10000)) << Trace();
    t.joiner->xmppChatForm->sgGamesList->selectRow(0);
    const QStringList blueTable = TableRecords(t.J());
    t.joinerPrompts.YesNoAnswers = {TPrompts::Answer::No};
    t.joiner->xmppChatForm->bJoinClick();
    ASSERT_FALSE(t.joinerPrompts.QuestionTexts.isEmpty());
    EXPECT_EQ(t.joinerPrompts.QuestionTexts.last(), "End the game on the table and start a new one?");
    EXPECT_TRUE(lobby(*t.joiner).RequestedHost.isEmpty());
    PumpEvents(300);
    EXPECT_EQ(TableRecords(t.J()), blueTable);
    EXPECT_EQ(TableRecords(t.H()), table);
    EXPECT_TRUE(AwaitEqual(5000));
}

// A stranger that names the game both tables lost, but cannot prove that it
// played it, is offered nothing of it: no question, a new game for whoever
// joined, and the lost game kept as the previous one.
TEST_F(RestartedGames, AStrangerNamingTheLostGameIsNotOfferedIt) {
    PlayThenKillBoth(false);
    HostOnPanel(*t.host, t.port);
    RawPeer mallory;
    ASSERT_TRUE(mallory.connectTo(t.port));
    mallory.send(0, "SessionHello|1|" + RandomHex(8) + "||0|0|" + game + "|0|0|0|");
    mallory.send(1, "AddPlayer|Mallory|");
    mallory.send(2, "DontSendMeLoadedGamePls|");
    ASSERT_TRUE(WaitUntil([&] {
        mallory.read();
        return !mallory.first("SeatChallenge|" + game + "|").isEmpty();
    })) << Trace();
    mallory.send(0, "SeatProof|" + game + "|" + RandomHex(16) + "|" + QByteArray(64, 'a') + "|");
    // Refused once its rounds are out: every answer it gave was passed over.
    ASSERT_TRUE(WaitUntil([&] { return Said(t.H(), "cannot prove that it played it"); }, 40000)) << Trace();
    ASSERT_TRUE(WaitUntil([&] { return Said(t.H(), "Red is ready to play."); }, 10000)) << Trace();
    EXPECT_FALSE(t.hostPrompts.Questions.contains(Question));
    EXPECT_NE(t.H().GameIdentity, game);
    TSavedGame previous;
    QString error;
    ASSERT_TRUE(WaitUntil([&] { return t.hostFolder.exists("Games/Magic/Saves/lastgame.sav"); })) << Trace();
    ASSERT_TRUE(ReadSaveOf(t.H(), t.H().PreviousGameFileName(), previous, error)) << error.toStdString();
    EXPECT_EQ(previous.GameIdentity, game);
    // Nothing of the lost game, nor its secret, went to the stranger.
    mallory.read();
    EXPECT_TRUE(mallory.first("BeginSaveFileTrasmission").isEmpty());
    EXPECT_FALSE(mallory.commands.join('\n').contains(previous.SeatSecret));
}
