// Two connected tables compare their games at every phase change: a table
// changed behind the other's back (a command fed to one side only) is named
// to both players at the next phase change and made equal again by the
// resynchronisation the players are offered; equal tables stay quiet.
#include "TableSyncFixture.h"
#include "core/Protocol.h"
#include "core/StateDigest.h"
#include "platform/ui/Prompts.h"
#include "saves/SavedGame.h"
#include "support/SavedRecords.h"

namespace {

struct Corruption {
    const char *what;
    // A command only the joiner gets, as if from the host; %1 is the host's card 2.
    const char *command;
    // What the status line must name.
    const char *named;
};

struct StateDigestE2E : TableSyncFixture, ::testing::WithParamInterface<Corruption> {
    void SetUp() override {
        TableSyncFixture::SetUp();
        // Compared at the phase change only: no digest goes after a move.
        t.H().StateDigestDelayMs = t.J().StateDigestDelayMs = 3600 * 1000;
        for (int seat = 0; seat < 2; ++seat) {
            deal(seat, 6);
            toLibrary(seat, 5);
            toLibrary(seat, 6);
            for (int n = 1; n <= 3; ++n)
                play(seat, n, 100 * n, 120);
        }
        ASSERT_TRUE(inStep()) << difference().toStdString();
    }
    void clickPhase(TForm1 &f, const QString &phase) {
        TImageControl *button = PhaseButton(f, phase);
        emit button->MouseUp(button, Qt::LeftButton, Qt::NoModifier, 5, 5);
    }
    QStringList statusLines(TForm1 &f, const QString &start) {
        QStringList out;
        for (const QString &line : ChatLines(f))
            if (line.startsWith(start))
                out.append(line);
        return out;
    }
    // The non-empty lines a pane shows more than once.
    static QStringList repeated(TForm1 &f) {
        QStringList seen, twice;
        for (const QString &line : ChatLines(f)) {
            if (!line.isEmpty() && seen.contains(line) && !twice.contains(line))
                twice.append(line);
            seen.append(line);
        }
        return twice;
    }
};

} // namespace

TEST_P(StateDigestE2E, OneSidedChangeIsNamedAtThePhaseChangeAndRepairedByTheResync) {
    const Corruption c = GetParam();
    TForm1 &h = t.H(), &j = t.J();
    // Lines the panes show twice before anything is sent again (the host
    // hears its own hub start).
    const QStringList repeatedBefore[] = {repeated(h), repeated(j)};
    QString command = c.command;
    if (command.contains("%1"))
        command = command.arg(id(0, 2));
    FeedCommand(j, command);
    ASSERT_FALSE(SameState(MakeStateDigest(h), MakeStateDigest(j)));

    // The joiner is offered to take the host's game and does; the host agrees to send it.
    clickPhase(h, "Main");
    ASSERT_TRUE(WaitUntil([&] { return !statusLines(h, "The tables differ: ").isEmpty(); }))
        << ChatLines(j).join('\n').toStdString();
    const QString line = statusLines(j, "The tables differ: ").value(0);
    EXPECT_TRUE(line.contains(c.named)) << line.toStdString();
    EXPECT_TRUE(line.endsWith("\"Resynchronise Tables\" in the Connection menu."));
    EXPECT_TRUE(t.joinerPrompts.Questions.contains("Tables Differ"));
    ASSERT_TRUE(WaitUntil([&] { return ChatLines(j).contains("Finished loading saved game."); }, 10000));
    ASSERT_TRUE(WaitUntil([&] { return ChatLines(h).contains("Finished loading saved game."); }));
    EXPECT_TRUE(t.hostPrompts.Questions.contains("Resynchronise Tables"));
    // Both panes held the game's chat log already: the game sent again
    // leaves each showing every line once.
    for (int seat = 0; seat < 2; ++seat) {
        TForm1 &f = side(seat);
        EXPECT_EQ(statusLines(f, "The tables differ: "), QStringList{line});
        EXPECT_EQ(repeated(f), repeatedBefore[seat]) << ChatLines(f).join('\n').toStdString();
    }
    EXPECT_TRUE(inStep()) << difference().toStdString();
    EXPECT_TRUE(SameState(MakeStateDigest(h), MakeStateDigest(j)));

    // Compared again from the menu: both are told they agree, and nothing differs.
    const qsizetype reported = statusLines(j, "The tables differ: ").size();
    j.miCompareTables->trigger();
    ASSERT_TRUE(WaitUntil([&] { return ChatLines(h).contains("The tables agree."); }));
    EXPECT_TRUE(WaitUntil([&] { return ChatLines(j).contains("The tables agree."); }));
    EXPECT_EQ(statusLines(j, "The tables differ: ").size(), reported);
    EXPECT_EQ(statusLines(h, "The tables differ: ").size(), reported);
}

INSTANTIATE_TEST_SUITE_P(
    OneCommandOnOneSide, StateDigestE2E,
    ::testing::Values(Corruption{"moved", "MoveCard|0|1|%1|200|120|420|230|",
                                 "Red's table: the cards differ, first at Bear"},
                      Corruption{"removed", "CutCard|0|Tabletop|1|%1|", "Red's table: Blue sees 2 cards, Red sees 3"},
                      Corruption{"tapped", "TurnCard|0|1|%1|0|", "Red's table: the cards differ, first at Bear"},
                      Corruption{"life", "SetLife|7|0|", "Red's life: Blue sees 7, Red sees "}),
    [](const auto &info) { return std::string(info.param.what); });

TEST_F(TableSyncFixture, EqualTablesStayQuietThroughATurnAndAStaleDigestIsNotJudged) {
    for (int seat = 0; seat < 2; ++seat) {
        deal(seat, 4);
        toLibrary(seat, 4);
        play(seat, 1, 120, 100);
    }
    ASSERT_TRUE(inStep()) << difference().toStdString();
    // Red plays a whole turn, then Blue.
    for (int seat : {0, 1})
        for (const QString &phase : TestPhases()) {
            TImageControl *button = PhaseButton(side(seat), phase);
            emit button->MouseUp(button, Qt::LeftButton, Qt::NoModifier, 5, 5);
            ASSERT_TRUE(WaitUntil([&] { return side(1 - seat).CurrentPhase == phase; }))
                << seat << " " << phase.toStdString();
        }
    ASSERT_TRUE(inStep()) << difference().toStdString();
    PumpEvents(200);
    for (TForm1 *f : {&t.H(), &t.J()})
        EXPECT_FALSE(ChatLines(*f).join('\n').contains("The tables differ")) << ChatLines(*f).join('\n').toStdString();
    EXPECT_FALSE(t.hostPrompts.Questions.contains("Tables Differ"));
    EXPECT_FALSE(t.joinerPrompts.Questions.contains("Tables Differ"));

    // A digest made before the other table had this side's latest move speaks
    // of an older game: it is not judged.
    TForm1 &h = t.H();
    TStateDigest stale = MakeStateDigest(h);
    stale.Life[1] = 99;
    stale.Seen = h.LastStatePacketSent - 1;
    QStringList fields = StateDigestCommand(stale).split('|');
    fields.removeLast();
    h.ReceiveStateDigest(fields);
    EXPECT_FALSE(ChatLines(h).join('\n').contains("The tables differ"));
    stale.Seen = h.LastStatePacketSent;
    fields = StateDigestCommand(stale).split('|');
    fields.removeLast();
    t.hostPrompts.YesNoAnswers = {TPrompts::Answer::No};
    h.ReceiveStateDigest(fields);
    EXPECT_TRUE(ChatLines(h).join('\n').contains("The tables differ: Blue's life: Red sees " +
                                                 QString::number(h.Player[1].Life) + ", Blue sees 99"));
}

namespace {

// Two tables of Bears whose digests go soon after the last move.
struct DigestWatch : TableSyncFixture {
    void SetUp() override {
        TableSyncFixture::SetUp();
        for (TForm1 *f : {&t.H(), &t.J()})
            f->StateDigestDelayMs = 300;
        for (int seat = 0; seat < 2; ++seat) {
            deal(seat, 4);
            play(seat, 1, 100, 120);
            play(seat, 2, 220, 120);
        }
        ASSERT_TRUE(inStep()) << difference().toStdString();
        // The digests of these moves have gone and found the tables equal.
        PumpEvents(1200);
        for (TForm1 *f : {&t.H(), &t.J()})
            ASSERT_FALSE(ChatLines(*f).join('\n').contains("The tables differ"));
        t.joinerPrompts.HoldQuestions = true;
    }
    // A command only the joiner gets, as if the host had sent it.
    void behindTheHostsBack(const QByteArray &command) { FeedCommand(t.J(), QString::fromUtf8(command)); }
};

} // namespace

// A few seconds after a move the mover's digest goes: a table changed behind
// the other's back is named without a phase change, and the question the
// other player was asked closes itself once the tables agree again.
TEST_F(DigestWatch, TheDigestGoesAfterTheLastMoveAndTheQuestionClosesWhenTheTablesAgree) {
    TForm1 &h = t.H(), &j = t.J();
    // The joiner's own life changed on its table only.
    behindTheHostsBack("SetLife|7|1|");
    h.miLifeDownClick(); // a move of the host's
    ASSERT_TRUE(WaitUntil([&] { return !t.joinerPrompts.OpenQuestions.isEmpty(); }, 5000))
        << ChatLines(j).join('\n').toStdString();
    EXPECT_EQ(t.joinerPrompts.OpenQuestions[0].Caption, "Tables Differ");
    EXPECT_TRUE(t.joinerPrompts.OpenQuestions[0].Text.contains("Blue's life: Blue sees 7, Red sees 20"))
        << t.joinerPrompts.OpenQuestions[0].Text.toStdString();
    ASSERT_TRUE(WaitUntil([&] { return ChatLines(h).join('\n').contains("The tables differ: Blue's life"); }));

    // The joiner sets the life its table shows: the host's table follows,
    // the tables agree, and the joiner's question closes unanswered.
    j.Player[1].Life = 8;
    j.miLifeDownClick(); // 7 on both tables now
    ASSERT_TRUE(WaitUntil([&] { return t.joinerPrompts.OpenQuestions.isEmpty(); }, 10000))
        << ChatLines(j).join('\n').toStdString();
    EXPECT_TRUE(ChatLines(j).contains("The tables agree again."));
    EXPECT_FALSE(j.ReceivingLoadedGame) << "nothing was asked of the host";
    EXPECT_EQ(t.joinerPrompts.Questions.count("Tables Differ"), 1);
    EXPECT_EQ(t.hostPrompts.Questions.count("Tables Differ"), 0) << "the host is never asked as well";
    EXPECT_EQ(ChatLines(h).filter("The tables differ").size(), 1);
    EXPECT_EQ(h.Player[1].Life, 7);
    EXPECT_TRUE(inStep()) << difference().toStdString();
}

// A rubber band being drawn while the table is sent again: its markers stay
// this table's drawing, no phantom card comes of them on either table, and a
// marker left behind on one table is seen by the comparison.
TEST_F(DigestWatch, ARubberBandDuringAResyncLeavesNoPhantomAndALeftMarkerIsSeen) {
    TForm1 &h = t.H(), &j = t.J();
    t.joinerPrompts.HoldQuestions = false;
    const auto markers = [](TForm1 &f) {
        int n = 0;
        for (const TPlayer &p : f.Player)
            for (const TDeck &d : p.Tabletop.Deck)
                for (const TCard &c : d.Self)
                    n += IsBandMarker(c.Name);
        return n;
    };
    // The host presses on an empty spot of its table: a band starts.
    h.TImage32MouseDown(h.Image32, Qt::LeftButton, Qt::NoModifier, 400, 40);
    ASSERT_EQ(markers(h), 2);
    const qsizetype hostFrom = ChatLines(h).size(), joinerFrom = ChatLines(j).size();
    j.miResynchroniseClick();
    ASSERT_TRUE(WaitUntil([&] { return BothFinishedLoading(h, j, hostFrom, joinerFrom); }, 10000));
    EXPECT_EQ(markers(j), 0) << "the host's band is no card on the joiner's table";
    EXPECT_EQ(markers(h), 0) << "nor on the host's, rebuilt from the game it sent";
    // The joiner's digest follows the load; the host finds the tables equal.
    ASSERT_TRUE(
        WaitUntil([&] { return EchoedCommands(*t.host).filter(QRegularExpression("^StateDigest\\|")).size() >= 1; }));
    h.TImage32MouseUp(h.Image32, Qt::LeftButton, Qt::NoButton, Qt::NoModifier, 450, 60);
    EXPECT_FALSE(h.ProcessingRect);
    EXPECT_TRUE(inStep()) << difference().toStdString();
    PumpEvents(200);
    EXPECT_FALSE(ChatLines(h).join('\n').contains("The tables differ"));
    EXPECT_FALSE(ChatLines(j).join('\n').contains("The tables differ"));

    // A marker record left on the joiner's table (as the phantom was) is a
    // difference the comparison names.
    TCard phantom;
    phantom.Name = OutlineCardName;
    phantom.UniqueID = 654321;
    phantom.X = 300;
    phantom.Y = 100;
    j.Player[j.PlayerNumber].Tabletop.Deck[ZoneOpponentTable].Self.append(phantom);
    t.joinerPrompts.YesNoAnswers = {TPrompts::Answer::No};
    h.miCompareTables->trigger();
    ASSERT_TRUE(WaitUntil([&] { return ChatLines(j).join('\n').contains("The tables differ: Red's table"); }))
        << ChatLines(j).join('\n').toStdString();
    EXPECT_TRUE(ChatLines(j).join('\n').contains(OutlineCardName));
}

// A save holds no marker, and a file that holds one (written before) loads
// without it.
TEST_F(DigestWatch, ASaveHoldsNoBandMarkerAndAFileWithOneLoadsWithoutIt) {
    TForm1 &h = t.H();
    h.TImage32MouseDown(h.Image32, Qt::LeftButton, Qt::NoModifier, 400, 40);
    const QString path = h.SavesFolder() + "band.sav";
    ASSERT_TRUE(h.SaveGame(path));
    h.TImage32MouseUp(h.Image32, Qt::LeftButton, Qt::NoButton, Qt::NoModifier, 400, 40);
    TSavedGame game;
    QString error;
    ASSERT_TRUE(ReadSaveOf(h, path, game, error)) << error.toStdString();
    for (const TSavedPlayer &p : game.Players)
        for (const TDeck &d : p.Zones)
            for (const TCard &c : d.Self)
                EXPECT_FALSE(IsBandMarker(c.Name));

    // An older file with a marker among the table's cards.
    TCard phantom;
    phantom.Name = OutlineCardName;
    phantom.UniqueID = 777777;
    game.Players[0].Zones[ZoneTable].Self.append(phantom);
    QByteArray bytes;
    ASSERT_TRUE(EncodeSavedGameFile(SavedGameLines(game, h.Passphrases.SaveLinePassphrase),
                                    h.Passphrases.SaveStreamPassphrase, bytes));
    TSavedGame back;
    ASSERT_TRUE(ParseSavedGame(SavedGameLines(game, h.Passphrases.SaveLinePassphrase), h.Passphrases.SaveLinePassphrase,
                               back, error))
        << error.toStdString();
    EXPECT_EQ(back.Players[0].Zones[ZoneTable].Self.size(), game.Players[0].Zones[ZoneTable].Self.size() - 1);
}
