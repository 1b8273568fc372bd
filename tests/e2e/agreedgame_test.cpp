// A new game while a game is under way is offered to the other player and
// starts on both tables together, from nothing (20 life, no poison, no phase
// lit, no card of the old game), or on neither; from either seat, with
// moves still on their way when it starts.
#include "LinkFaultFixture.h"
#include "platform/ui/Prompts.h"

namespace {

struct AgreedGame : LinkFaultFixture, ::testing::WithParamInterface<int> {
    // Both tables well into a game: cards drawn and played, life, poison, a phase lit.
    void PlayAWhile() {
        StartDirect();
        MovesOnBothSides();
        MovesOnBothSides();
        t.H().miAdvancePhaseClick();
        ASSERT_TRUE(AwaitEqual(10000)) << GameDifference(t.H(), t.J()).toStdString();
        ASSERT_NE(t.H().CurrentPhase, "None");
        for (TForm1 *f : {&t.H(), &t.J()})
            for (const TPlayer &p : f->Player)
                for (const TDeck &zone : p.Tabletop.Deck)
                    for (const TCard &c : zone.Self)
                        oldCards.insert(c.UniqueID);
        oldGame = t.H().GameIdentity;
    }
    // Every card still on a table that was dealt in the old game.
    QString OldCardLeft(TForm1 &f) {
        for (const TPlayer &p : f.Player)
            for (const TDeck &zone : p.Tabletop.Deck)
                for (const TCard &c : zone.Self)
                    if (oldCards.contains(c.UniqueID))
                        return QString("%1 (%2) in zone %3").arg(c.Name).arg(c.UniqueID).arg(zone.Tag);
        return QString();
    }
    void ExpectFreshAndEqual() {
        ASSERT_TRUE(WaitUntil(
            [&] {
                return t.H().GameIdentity != oldGame && t.J().GameIdentity == t.H().GameIdentity &&
                       own(t.H(), ZoneLibrary).Self.size() > 30 && own(t.J(), ZoneLibrary).Self.size() > 30 &&
                       GameDifference(t.H(), t.J()).isEmpty();
            },
            15000))
            << GameDifference(t.H(), t.J()).toStdString() << Trace();
        for (TForm1 *f : {&t.H(), &t.J()}) {
            SCOPED_TRACE(f->Player[f->PlayerNumber].Name.toStdString());
            for (const TPlayer &p : f->Player) {
                EXPECT_EQ(p.Life, 20);
                EXPECT_EQ(p.Poison, 0);
                EXPECT_TRUE(p.Tabletop.Deck[ZoneHand].Self.isEmpty());
                EXPECT_TRUE(p.Tabletop.Deck[ZoneGraveyard].Self.isEmpty());
            }
            EXPECT_TRUE(own(*f, ZoneTable).Self.isEmpty());
            EXPECT_TRUE(own(*f, ZoneOpponentTable).Self.isEmpty());
            EXPECT_EQ(f->CurrentPhase, "None");
            EXPECT_EQ(f->lbiLife->text(), "20");
            EXPECT_EQ(f->lboLife->text(), "20");
            EXPECT_EQ(OldCardLeft(*f), QString());
            EXPECT_EQ(ChatLines(*f).filter("small bug").size(), 0);
        }
    }
    QSet<qint32> oldCards;
    QByteArray oldGame;
};

} // namespace

TEST_P(AgreedGame, ANewGameOfferedFromEitherSeatStartsBothTablesFresh) {
    PlayAWhile();
    TForm1 &offering = side(GetParam()), &other = side(1 - GetParam());
    TScriptedPrompts &answering = GetParam() ? t.hostPrompts : t.joinerPrompts;
    // The offering side plays on while its offer travels: those moves belong
    // to the old game and must not land on the new one.
    offering.miNewGameNoSideboard->trigger();
    offering.miDrawClick();
    offering.miLifeDownClick();
    ExpectFreshAndEqual();
    EXPECT_TRUE(answering.Questions.contains("New Game"));
    EXPECT_TRUE(Said(offering, "agreed: a new game starts on both tables."));
    EXPECT_TRUE(Said(other, "starts on both tables."));
    // The new game plays as any other, both ways.
    MovesOnBothSides();
    ASSERT_TRUE(AwaitEqual(10000)) << GameDifference(t.H(), t.J()).toStdString() << Trace();
    EXPECT_EQ(t.J().Player[0].Life, 19);
}

TEST_P(AgreedGame, ADeclinedNewGameChangesNeitherTable) {
    PlayAWhile();
    TForm1 &offering = side(GetParam());
    TScriptedPrompts &answering = GetParam() ? t.hostPrompts : t.joinerPrompts;
    answering.YesNoAnswers = {TPrompts::Answer::No};
    const QString before = GameDifference(t.H(), t.J());
    const qint32 hostLife = t.H().Player[0].Life;
    offering.miNewGameNoSideboard->trigger();
    ASSERT_TRUE(WaitUntil([&] { return Said(offering, "does not want a new game; the game goes on on both tables."); }))
        << Trace();
    ASSERT_TRUE(AwaitEqual(5000)) << GameDifference(t.H(), t.J()).toStdString();
    EXPECT_EQ(before, QString());
    EXPECT_EQ(t.J().Player[0].Life, hostLife);
    EXPECT_NE(t.H().CurrentPhase, "None");
    EXPECT_EQ(t.H().GameIdentity, oldGame);
    EXPECT_EQ(OldCardLeft(t.H()).isEmpty(), false) << "the old game's cards are all still there";

    // Offered again at once: held back, not put to the player who just said
    // no, and the offering side hears so and may offer again.
    TForm1 &other = side(1 - GetParam());
    const qsizetype asked = answering.Questions.count("New Game");
    offering.miNewGameNoSideboard->trigger();
    const QString held = other.Player[other.PlayerNumber].Name +
                         " said no to a new game a moment ago, so this offer was not put to " +
                         other.Player[other.PlayerNumber].Name + "; the game goes on.";
    ASSERT_TRUE(WaitUntil([&] { return Said(offering, held); })) << Trace();
    EXPECT_EQ(answering.Questions.count("New Game"), asked);
    EXPECT_TRUE(offering.NewGameOffered.isEmpty()) << "no answer is awaited any more";
    // Once the quiet time is over the offer is asked again.
    other.PeerQuestionQuietMs = 0;
    answering.YesNoAnswers = {TPrompts::Answer::No};
    offering.miNewGameNoSideboard->trigger();
    ASSERT_TRUE(WaitUntil([&] { return answering.Questions.count("New Game") == asked + 1; })) << Trace();
    ASSERT_TRUE(WaitUntil([&] { return offering.NewGameOffered.isEmpty(); })) << Trace();
    EXPECT_EQ(t.H().GameIdentity, oldGame);
}

INSTANTIATE_TEST_SUITE_P(FromEitherSeat, AgreedGame, ::testing::Values(0, 1),
                         [](const ::testing::TestParamInfo<int> &info) { return info.param ? "Joiner" : "Host"; });
