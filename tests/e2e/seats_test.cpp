// Seats belong to their players. A direct game whose joiner's link dropped:
// a stranger on the host's game port (a raw socket, speaking the game's
// frames as an older copy would, or forging the session's answers) gets
// nothing of the table, is refused with a line the host sees, and the real
// joiner's return is taken. A joiner killed and started again is recognised
// by the game it last held: the host is asked, and nothing is replaced
// unasked; if both agree it plays on from the host's table.
#include "LinkFaultFixture.h"
#include "RawPeer.h"
#include "core/Protocol.h"
#include "session/GameSession.h"
#include "support/SavedRecords.h"

namespace {

using Stranger = RawPeer;

struct Seats : LinkFaultFixture {
    // A started direct game whose joiner's link dropped; the joiner's dials
    // are refused until let through.
    void DropTheJoiner() {
        StartDirect();
        ASSERT_FALSE(t.H().GameIdentity.isEmpty());
        ASSERT_TRUE(WaitUntil([&] { return t.J().GameIdentity == t.H().GameIdentity; })) << Trace();
        EXPECT_EQ(t.J().SeatSecret, t.H().SeatSecret);
        proxy->SetAdmit(FaultProxy::Admit::Refuse);
        proxy->CloseAll();
        ASSERT_TRUE(WaitUntil([&] { return t.H().LinkWatch->Down() && t.J().LinkWatch->Down(); })) << Trace();
        before = TableRecords(t.H());
    }
    // The real joiner gets through again and the two play on.
    void TheJoinerReturns() {
        proxy->SetAdmit(FaultProxy::Admit::Accept);
        ASSERT_TRUE(AwaitEqual(20000)) << GameDifference(t.H(), t.J()).toStdString() << Trace();
        EXPECT_TRUE(Said(t.H(), "Back in touch with Blue's table")) << Trace();
        MovesOnBothSides();
        ASSERT_TRUE(AwaitEqual(10000)) << GameDifference(t.H(), t.J()).toStdString() << Trace();
    }
    QStringList before;

    // A started game, direct or relayed, in which the joiner has drawn and
    // the host lost a life.
    void PlayALittle(bool relayed = false) {
        if (relayed)
            StartRelayed();
        else
            StartDirect();
        t.J().miDrawClick();
        t.H().miLifeDownClick();
        ASSERT_TRUE(AwaitEqual(10000)) << GameDifference(t.H(), t.J()).toStdString();
        ASSERT_TRUE(WaitUntil([&] { return t.J().GameIdentity == t.H().GameIdentity; }));
    }
    // Blue's program, started again, logs in to the central server (Red's
    // questions held until answered); the lobby it logged in with.
    TLobbyGames &RelayedJoinerLogsIn() {
        PrepareSeat(1, false);
        TLobbyGames &blue = lobby(*t.joiner);
        t.joiner->xmppChatForm->ebUserName->setText("Blue");
        blue.SetAccount("Blue@localhost");
        blue.CentralServerSocket.HeartbeatMs = 300;
        t.hostPrompts.HoldQuestions = true;
        EXPECT_TRUE(blue.ConnectCentralServer("127.0.0.1", QString::number(proxy->port()), "Blue", "pw", true));
        return blue;
    }
    // Blue's program is killed, started again and dials Red once more.
    void RestartTheJoinerAndDial() {
        t.KillAndRestartJoiner();
        ASSERT_TRUE(WaitUntil([&] { return t.H().LinkWatch->Down(); })) << Trace();
        PrepareSeat(1, false);
        JoinerDials();
    }
};

} // namespace

TEST_F(Seats, AStrangerWhoDoesNotProveTheSeatIsRefusedAndGetsNothing) {
    DropTheJoiner();
    Stranger mallory;
    ASSERT_TRUE(mallory.connectTo(t.port));
    // As an older copy would come back: its name, then a request for the table.
    mallory.send(1, "AddPlayer|Mallory|");
    mallory.send(2, "ReconnectMePls|");
    ASSERT_TRUE(WaitUntil([&] {
        mallory.read();
        return Said(t.H(), "Someone at 127.0.0.1 tried to take Blue's seat; refused.") && mallory.closed();
    })) << Trace();
    mallory.read();
    // Blue's table proves its seat; a connection that does not is not Blue's,
    // whatever it sends: nobody is asked to let it in.
    EXPECT_FALSE(t.hostPrompts.Questions.contains("Someone Takes Blue's Seat"));
    // What reached it: the session's challenge and hello, nothing of the game.
    EXPECT_TRUE(mallory.gameCommands().isEmpty()) << mallory.gameCommands().join('\n').toStdString();
    EXPECT_TRUE(mallory.numbers.isEmpty() || *std::max_element(mallory.numbers.begin(), mallory.numbers.end()) == 0);
    EXPECT_FALSE(mallory.commands.join('\n').contains(t.H().SeatSecret)) << "the secret never travels again";
    // Nothing it sent was taken.
    EXPECT_EQ(t.H().PlayerList, (QStringList{"Red", "Blue"}));
    EXPECT_EQ(TableRecords(t.H()), before);
    EXPECT_FALSE(Said(t.H(), "Blue asked for the table"));
    // Nor was it named as Blue's table coming back.
    EXPECT_FALSE(Said(t.H(), "Blue is connected to your table again.")) << Trace();

    TheJoinerReturns();
    EXPECT_FALSE(t.hostPrompts.Questions.contains("Someone Takes Blue's Seat")) << "the real joiner proved its seat";
    EXPECT_EQ(Count(t.H(), "Blue is connected to your table again."), 1) << Trace();
}

TEST_F(Seats, AStrangerWithAForgedProofIsRefusedWithoutAQuestion) {
    DropTheJoiner();
    Stranger mallory;
    ASSERT_TRUE(mallory.connectTo(t.port));
    // It speaks the session and answers the challenge, with a proof it made up.
    mallory.send(0, "SessionHello|1|" + RandomHex(8) + "||0|0|" + t.H().GameIdentity + "|0|0|");
    ASSERT_TRUE(WaitUntil([&] {
        mallory.read();
        return std::any_of(mallory.commands.begin(), mallory.commands.end(),
                           [](const QByteArray &c) { return c.startsWith("SeatChallenge|"); });
    })) << Trace();
    mallory.send(0, "SeatProof|" + t.H().GameIdentity + "|" + QByteArray(64, 'a') + "|");
    mallory.send(1, "ReconnectMePls|");
    ASSERT_TRUE(WaitUntil([&] {
        mallory.read();
        return Said(t.H(), "Someone at 127.0.0.1 tried to take Blue's seat; refused.") && mallory.closed();
    })) << Trace();
    EXPECT_FALSE(t.hostPrompts.Questions.contains("Someone Takes Blue's Seat"));
    EXPECT_TRUE(mallory.gameCommands().isEmpty()) << mallory.gameCommands().join('\n').toStdString();
    EXPECT_EQ(TableRecords(t.H()), before);
    EXPECT_FALSE(Said(t.H(), "Blue is connected to your table again.")) << Trace();

    TheJoinerReturns();
}

TEST_F(Seats, AJoinerStartedAgainIsOfferedItsGameOnlyIfTheHostAgrees) {
    PlayALittle();
    // Blue's hand as both tables hold it.
    const QStringList hostTable = TableRecords(t.H());
    const qsizetype blueHand = t.H().Player[1].Tabletop.Deck[ZoneHand].Self.size();
    ASSERT_EQ(blueHand, 1);
    // The secret stays out of the game log; the identity is there.
    const QStringList log = GameLogLines(t.hostFolder);
    EXPECT_FALSE(log.join('\n').contains(QString::fromLatin1(t.H().SeatSecret)));
    EXPECT_TRUE(log.contains("GameIdentity|" + QString::fromLatin1(t.H().GameIdentity) + "|"));

    // Blue's program is killed, started again and dials Red once more. Red
    // says no to giving it the game.
    t.hostPrompts.YesNoAnswers = {TPrompts::Answer::No};
    RestartTheJoinerAndDial();
    ASSERT_TRUE(
        WaitUntil([&] { return Said(t.J(), "Red keeps the game on Red's table and does not send it."); }, 15000))
        << Trace();
    EXPECT_TRUE(Said(t.H(), "Blue's table was started again and is back in this game")) << Trace();
    EXPECT_TRUE(t.hostPrompts.Questions.contains("Resume the Game"));
    EXPECT_FALSE(t.hostPrompts.Questions.contains("Someone Takes Blue's Seat")) << "it proved its seat";
    EXPECT_TRUE(Said(t.J(), "Red's table still holds the game you last played with Red.")) << Trace();
    PumpEvents(500);
    // Red's table, Blue's hand on it included, is as it was.
    EXPECT_EQ(t.H().Player[1].Tabletop.Deck[ZoneHand].Self.size(), blueHand);
    EXPECT_EQ(TableRecords(t.H()), hostTable);
    // Blue's table did not start a game of its own meanwhile.
    EXPECT_TRUE(t.J().Player[1].Tabletop.Deck[ZoneLibrary].Self.isEmpty());
}

TEST_F(Seats, AJoinerStartedAgainPlaysOnFromTheHostsTableWhenBothAgree) {
    PlayALittle();
    // Blue's own cards, zone by zone, before it was killed.
    const auto ownIds = [](TForm1 &f) {
        QList<QList<qint32>> zones;
        for (const TDeck &zone : f.Player[1].Tabletop.Deck) {
            QList<qint32> ids;
            for (const TCard &c : zone.Self)
                ids.append(c.UniqueID);
            zones.append(ids);
        }
        return zones;
    };
    const QList<QList<qint32>> blueBefore = ownIds(t.J());
    ASSERT_EQ(blueBefore.value(ZoneHand).size(), 1);

    RestartTheJoinerAndDial();
    ASSERT_TRUE(WaitUntil([&] { return Said(t.J(), "You play on from Red's table"); }, 15000)) << Trace();
    EXPECT_TRUE(t.hostPrompts.Questions.contains("Resume the Game"));
    EXPECT_TRUE(t.joinerPrompts.Questions.contains("Resume the Game"));
    ASSERT_TRUE(AwaitEqual(10000)) << GameDifference(t.H(), t.J()).toStdString() << Trace();
    EXPECT_EQ(ownIds(t.J()), blueBefore) << "Blue's cards are where they were before it was killed";
    EXPECT_EQ(t.J().Player[0].Life, 19);
    EXPECT_EQ(t.J().GameIdentity, t.H().GameIdentity);
    // The game goes on between them, and a later drop resumes as any other.
    MovesOnBothSides();
    ASSERT_TRUE(AwaitEqual(10000)) << GameDifference(t.H(), t.J()).toStdString() << Trace();
    proxy->CloseAll();
    MovesOnBothSides();
    ASSERT_TRUE(AwaitEqual(20000)) << GameDifference(t.H(), t.J()).toStdString() << Trace();
}

TEST_F(Seats, AJoinerOfARelayedGameStartedAgainLogsInAndIsOfferedItsGame) {
    PlayALittle(true);
    const qsizetype blueHand = t.H().Player[1].Tabletop.Deck[ZoneHand].Self.size();

    // Blue's program is killed; its player starts it again and logs in. Red
    // takes its time to answer: longer than a silent link is given.
    t.KillAndRestartJoiner();
    RelayedJoinerLogsIn();
    ASSERT_TRUE(WaitUntil([&] { return !t.hostPrompts.OpenQuestions.isEmpty(); }, 30000)) << Trace();
    const qsizetype redLines = ChatLines(t.H()).size();
    PumpEvents(4000);
    // Neither table took the other for lost meanwhile, nor compared tables.
    EXPECT_FALSE(ChatLines(t.H()).mid(redLines).join('\n').contains("No answer from")) << Trace();
    EXPECT_TRUE(t.hostPrompts.AnswerOpenQuestion(TPrompts::Answer::Yes));
    ASSERT_TRUE(WaitUntil([&] { return Said(t.J(), "You play on from Red's table"); }, 30000)) << Trace();
    for (TScriptedPrompts *p : {&t.hostPrompts, &t.joinerPrompts})
        EXPECT_FALSE(p->Questions.contains("Tables Differ"));
    EXPECT_TRUE(t.joinerPrompts.QuestionTexts.join('\n').contains("Red's table still holds your game with Red."))
        << t.joinerPrompts.QuestionTexts.join('\n').toStdString();
    EXPECT_TRUE(t.hostPrompts.Questions.contains("Resume the Game"));
    EXPECT_TRUE(t.joinerPrompts.Questions.contains("Resume the Game"));
    ASSERT_TRUE(AwaitEqual(10000)) << GameDifference(t.H(), t.J()).toStdString() << Trace();
    EXPECT_EQ(t.J().Player[1].Tabletop.Deck[ZoneHand].Self.size(), blueHand);
    EXPECT_EQ(t.J().PlayerList, (QStringList{"Red", "Blue"}));
    // And the relayed game goes on, both ways.
    MovesOnBothSides();
    ASSERT_TRUE(AwaitEqual(10000)) << GameDifference(t.H(), t.J()).toStdString() << Trace();
}

TEST_F(Seats, TwoTablesBothStartedAgainMeetAsANewGameWhenAPlayerSaysSo) {
    PlayALittle();
    const QByteArray oldGame = t.H().GameIdentity;
    // Both programs closed and started again: each autosave holds the old
    // game, neither table holds it; both players are asked, and Blue's no
    // makes it a new one.
    t.Restart();
    t.joinerPrompts.YesNoAnswers = {TPrompts::Answer::No};
    PrepareSeat(0, false);
    PrepareSeat(1, false);
    t.port = HostOnPanel(*t.host);
    proxy = std::make_unique<FaultProxy>("127.0.0.1", t.port);
    ASSERT_TRUE(proxy->Listen());
    JoinerDials();
    ASSERT_TRUE(WaitUntil([&] { return !t.H().GameIdentity.isEmpty() && t.J().GameIdentity == t.H().GameIdentity; }))
        << Trace();
    EXPECT_NE(t.H().GameIdentity, oldGame);
    for (TForm1 *f : {&t.H(), &t.J()})
        EXPECT_FALSE(Said(*f, "still holds the game you last played")) << Trace();
    EXPECT_FALSE(t.hostPrompts.Questions.contains("Resume the Game"));
    EXPECT_TRUE(t.joinerPrompts.Questions.contains("Play On from the Interrupted Game"));
}

// The host of a relayed game says hello, with its challenge, at growing
// pauses while it waits; the longest pause outlasts the time a table on the
// link has to prove its seat (30 s against 25 s). A joiner started again
// hears the challenge before it knows that the game is relayed, and its
// first proof goes nowhere: it is challenged again at its answer, proves
// its seat, and is not taken for a stranger while the next hello is far off.
TEST_F(Seats, AJoinerOfARelayedGameStartedAgainIsNotTakenForAStrangerBetweenHellos) {
    PlayALittle(true);
    TGameLinkWatch &red = *t.H().LinkWatch;
    red.RetryMs = red.RetryMaxMs = 20 * red.SilentLostMs;

    t.KillAndRestartJoiner();
    ASSERT_TRUE(
        WaitUntil([&] { return Said(t.H(), "Waiting for Blue's table to answer through the central server"); }, 15000))
        << Trace();
    TLobbyGames &blue = RelayedJoinerLogsIn();
    ASSERT_TRUE(WaitUntil([&] { return blue.CentralServerSocket.Up(); }, 10000)) << Trace();
    PumpEvents(500);
    // Red's hello of the moment, the next one far off.
    red.SayHello();
    ASSERT_TRUE(WaitUntil([&] { return !t.hostPrompts.OpenQuestions.isEmpty(); }, 4 * red.SilentLostMs)) << Trace();
    EXPECT_TRUE(t.hostPrompts.Questions.contains("Resume the Game")) << Trace();
    PumpEvents(red.SilentLostMs);
    EXPECT_FALSE(Said(t.H(), "tried to take")) << Trace();
    EXPECT_TRUE(Said(t.J(), "Red's table still holds the game you last played with Red.")) << Trace();
}

// The reflection of a dropped seat's challenge: a stranger on the host's
// port hands the host its own challenge back, wanting a proof it can give
// as its answer. The host answers no challenge at all: it proves itself
// only to a table that has answered its own. Nothing of the table goes to
// the stranger, and the real joiner comes back.
TEST_F(Seats, AStrangerReflectingTheHostsChallengeGetsNoProofAndIsRefused) {
    DropTheJoiner();
    Stranger mallory;
    ASSERT_TRUE(mallory.connectTo(t.port));
    mallory.hello(t.H().GameIdentity);
    ASSERT_TRUE(mallory.await("SeatChallenge|")) << Trace();
    const QByteArray challenge = mallory.first("SeatChallenge|");
    // Back to the host, as its own challenge; then another hello, whose
    // answer (the challenge again) comes after whatever the host made of it.
    mallory.send(0, challenge);
    mallory.hello(t.H().GameIdentity);
    ASSERT_TRUE(WaitUntil([&] {
        mallory.read();
        return mallory.count("SeatChallenge|") >= 2;
    })) << Trace();
    EXPECT_EQ(mallory.count("SeatProof|"), 0);
    EXPECT_EQ(mallory.count("SeatCountersign|"), 0);
    // The same nonce each time: one challenge per link.
    for (const QByteArray &c : mallory.commands)
        if (c.startsWith("SeatChallenge|"))
            EXPECT_EQ(c, challenge);
    // Whatever it makes up instead is refused, and it is closed.
    const QList<QByteArray> f = SplitFields(challenge);
    mallory.send(0, "SeatProof|" + f.value(1) + "|" + RandomHex(16) + "|" + RandomHex(32) + "|");
    mallory.send(1, "SetLife|-555|1|");
    ASSERT_TRUE(WaitUntil([&] {
        mallory.read();
        return Said(t.H(), "Someone at 127.0.0.1 tried to take Blue's seat; refused.") && mallory.closed();
    })) << Trace();
    EXPECT_TRUE(mallory.gameCommands().isEmpty()) << mallory.gameCommands().join('\n').toStdString();
    EXPECT_FALSE(mallory.commands.join('\n').contains(t.H().SeatSecret));
    EXPECT_EQ(TableRecords(t.H()), before);
    TheJoinerReturns();
}

// The same from the other seat: the joiner's redial reaches a stranger
// that poses as the host. It may be given the joiner's proof (made for the
// host, with the stranger's nonce and the joiner's), which it cannot turn
// into the host's countersign, nor use at the real host, whose challenge is
// its own. The joiner applies nothing of it and sends it nothing of its game.
TEST_F(Seats, AStrangerPosingAsTheHostGetsNothingAndItsProofServesNowhere) {
    StartDirect();
    ASSERT_TRUE(WaitUntil([&] { return t.J().GameIdentity == t.H().GameIdentity; })) << Trace();
    const qint32 redLife = t.J().Player[0].Life;
    Stranger fake;
    proxy->SetTarget("127.0.0.1", fake.listen());
    proxy->CloseAll();
    // The joiner dials again and reaches the stranger, which asks for its
    // proof with a challenge of its own.
    ASSERT_TRUE(fake.await("SeatChallengeWanted|", 20000)) << Trace();
    EXPECT_EQ(fake.first("SeatChallengeWanted|"), "SeatChallengeWanted|" + t.J().GameIdentity + "|");
    fake.send(0, "SeatChallenge|" + t.J().GameIdentity + "|" + RandomHex(16) + "|");
    ASSERT_TRUE(fake.await("SeatProof|")) << Trace();
    const QByteArray proof = fake.first("SeatProof|");
    // Commands before any countersign wait; a made-up countersign is refused.
    fake.send(1, "SetLife|-1234|0|");
    fake.send(0, "SeatCountersign|" + t.J().GameIdentity + "|" + RandomHex(32) + "|");
    ASSERT_TRUE(WaitUntil([&] {
        fake.read();
        return Said(t.J(), "tried to take Red's seat; refused.") && fake.closed();
    })) << Trace();
    EXPECT_EQ(t.J().Player[0].Life, redLife);
    EXPECT_TRUE(fake.gameCommands().isEmpty()) << fake.gameCommands().join('\n').toStdString();
    EXPECT_FALSE(fake.commands.join('\n').contains(t.J().SeatSecret));

    // The captured proof at the real host, as an answer to its challenge.
    proxy->SetAdmit(FaultProxy::Admit::Refuse);
    Stranger relay;
    ASSERT_TRUE(relay.connectTo(t.port));
    relay.hello(t.H().GameIdentity);
    ASSERT_TRUE(relay.await("SeatChallenge|")) << Trace();
    relay.send(0, proof);
    ASSERT_TRUE(WaitUntil([&] {
        relay.read();
        return relay.closed();
    })) << Trace();
    EXPECT_TRUE(Said(t.H(), "tried to take Blue's seat; refused.")) << Trace();
    EXPECT_EQ(relay.count("SeatCountersign|"), 0);
    EXPECT_TRUE(relay.gameCommands().isEmpty());

    // The real host again at the end of the joiner's dial.
    proxy->SetTarget("127.0.0.1", t.port);
    proxy->SetAdmit(FaultProxy::Admit::Accept);
    ASSERT_TRUE(AwaitEqual(30000)) << GameDifference(t.H(), t.J()).toStdString() << Trace();
    MovesOnBothSides();
    ASSERT_TRUE(AwaitEqual(10000)) << GameDifference(t.H(), t.J()).toStdString() << Trace();
}

// What a lost link asked is dropped with it: a request for the table the
// host was asked about when the link went, and a stranger's request that
// was on its way when the stranger closed. Neither sends the table, nor
// marks the seat's link up: the next table on the port is challenged.
TEST_F(Seats, ARequestOfALostLinkIsDroppedWithItAndTheSeatStaysChecked) {
    StartDirect();
    t.hostPrompts.HoldQuestions = true;
    t.J().SendData("ReconnectMePls|");
    ASSERT_TRUE(WaitUntil([&] { return !t.hostPrompts.OpenQuestions.isEmpty(); })) << Trace();
    EXPECT_TRUE(t.hostPrompts.Questions.contains("Resynchronise Tables"));
    proxy->SetAdmit(FaultProxy::Admit::Refuse);
    proxy->CloseAll();
    ASSERT_TRUE(WaitUntil([&] { return t.H().LinkWatch->Down(); })) << Trace();
    EXPECT_TRUE(Said(t.H(), "\"Resynchronise Tables\" is not asked any more: the link it came on was lost."))
        << Trace();
    // Answered anyway (the box was on the screen): nothing goes.
    t.hostPrompts.AnswerOpenQuestion(TPrompts::Answer::Yes);

    // A stranger asks for the table and is gone before it is heard.
    {
        Stranger mallory;
        ASSERT_TRUE(mallory.connectTo(t.port));
        mallory.send(1, "AddPlayer|Blue|");
        mallory.send(2, "ReconnectMePls|");
        mallory.socket->disconnectFromHost();
        ASSERT_TRUE(WaitUntil([&] { return t.H().ServerSocket->OpponentAddress().isEmpty(); })) << Trace();
    }
    PumpEvents(200);
    EXPECT_FALSE(Said(t.H(), "asked for the table")) << Trace();
    EXPECT_TRUE(t.hostPrompts.OpenQuestions.isEmpty());
    EXPECT_TRUE(t.H().LinkWatch->Down()) << "a request from a link that went marks no link up";
    // The next one on the port is challenged before anything else.
    Stranger next;
    ASSERT_TRUE(next.connectTo(t.port));
    ASSERT_TRUE(next.await("SeatChallenge|")) << Trace();
    EXPECT_TRUE(next.gameCommands().isEmpty());
    next.socket->disconnectFromHost();

    TheJoinerReturns();
    // No table was sent on any link: no transfer reached the joiner.
    EXPECT_FALSE(Said(t.J(), "Save game data received.")) << Trace();
}
