// Two connected tables compare their games at every phase change: a table
// changed behind the other's back (a command fed to one side only) is named
// to both players at the next phase change and made equal again by the
// resynchronisation the players are offered; equal tables stay quiet.
#include "TableSyncFixture.h"
#include "core/Protocol.h"
#include "core/StateDigest.h"
#include "platform/ui/Prompts.h"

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
