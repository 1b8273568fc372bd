// The seat check without sockets: two tables that know the game's secret
// prove it to each other on a link, in both directions; a proof made for
// one side never passes for the other; a table whose own challenge is out
// answers none, a joiner answers one per link, a host none at all; a proof
// is good for its link only; nothing is taken from a lost link.
#include "core/Protocol.h"
#include "platform/Cipher.h"
#include "session/GameSession.h"
#include "session/SeatCheck.h"
#include "support/TwoTables.h"

#include <QStringList>
#include <gtest/gtest.h>

namespace {

using Step = TSeatCheck::TStep;
using State = TSeatCheck::TState;

// Both ends of one link, each with what it knows of the game.
struct Link {
    QByteArray game = RandomHex(16), secret = RandomHex(32);
    TSeatGame hostGame{game, secret, TSeatRole::Host}, joinerGame{game, secret, TSeatRole::Joiner};
    TSeatCheck host, joiner;

    Link() {
        host.Arm(hostGame);
        joiner.Arm(joinerGame);
    }
    // The three steps; false at the first that does not go as it should.
    bool prove() {
        const QString challenge = host.ChallengeCommand();
        const TSeatCheck::TOutcome answer = joiner.TakeChallenge(CommandFields(challenge), joinerGame);
        if (answer.Step != Step::Reply)
            return false;
        const TSeatCheck::TOutcome countersign = host.TakeProof(CommandFields(answer.Reply));
        if (countersign.Step != Step::Proven)
            return false;
        return joiner.TakeCountersign(CommandFields(countersign.Reply)).Step == Step::Proven;
    }
};

} // namespace

TEST(SeatCheck, TheProofIsAnHmacOfTheGameBothNoncesAndTheProversRole) {
    // HMAC-SHA-256 itself: RFC 4231, test case 2.
    EXPECT_EQ(HmacSha256("Jefe", "what do ya want for nothing?").toHex(),
              "5bdcc146bf60754e6a042426089575c75a003f089d2739839dec58b964ec3843");
    const QByteArray secret = RandomHex(32), game = RandomHex(16), h = RandomHex(16), j = RandomHex(16);
    const QByteArray proof = SeatProof(secret, game, h, j, TSeatRole::Joiner);
    EXPECT_EQ(proof, HmacSha256(secret, "seat|" + game + "|" + h + "|" + j + "|joiner to host").toHex());
    EXPECT_TRUE(SameProof(proof, SeatProof(secret, game, h, j, TSeatRole::Joiner)));
    // Each part changes it: the other role above all.
    for (const QByteArray &other :
         {SeatProof(secret, game, h, j, TSeatRole::Host), SeatProof(RandomHex(32), game, h, j, TSeatRole::Joiner),
          SeatProof(secret, RandomHex(16), h, j, TSeatRole::Joiner),
          SeatProof(secret, game, RandomHex(16), j, TSeatRole::Joiner),
          SeatProof(secret, game, h, RandomHex(16), TSeatRole::Joiner),
          SeatProof(secret, game, j, h, TSeatRole::Joiner), proof.left(63), QByteArray()})
        EXPECT_FALSE(SameProof(proof, other));
    EXPECT_FALSE(SameProof(QByteArray(), QByteArray())) << "no proof is no proof";
    // The join token's proof is bound to the hub's nonce.
    const QByteArray token = RandomHex(16), nonce = RandomHex(16);
    EXPECT_EQ(JoinTokenProof(token, nonce), HmacSha256(token, "join|" + nonce).toHex());
    EXPECT_FALSE(SameProof(JoinTokenProof(token, nonce), JoinTokenProof(token, RandomHex(16))));
    EXPECT_FALSE(SameProof(JoinTokenProof(token, nonce), JoinTokenProof(RandomHex(16), nonce)));
}

TEST(SeatCheck, TwoTablesThatKnowTheSecretOpenTheLinkBothWays) {
    for (int round = 0; round < 20; ++round) {
        Link l;
        EXPECT_EQ(l.host.State(), State::Challenged);
        EXPECT_EQ(l.joiner.State(), State::AwaitingChallenge);
        const quint32 hostSerial = l.host.Serial(), joinerSerial = l.joiner.Serial();
        ASSERT_TRUE(l.prove());
        EXPECT_TRUE(l.host.Open());
        EXPECT_TRUE(l.joiner.Open());
        EXPECT_EQ(l.host.Serial(), hostSerial) << "proving changes no serial";
        EXPECT_EQ(l.joiner.Serial(), joinerSerial);
        // No secret travelled.
        EXPECT_FALSE(l.host.ChallengeCommand().contains(QString::fromLatin1(l.secret)));
    }
    // Without a game at stake, a link is open at once.
    TSeatCheck none;
    none.Arm({});
    EXPECT_TRUE(none.Open());
}

// The reflection of the host's own challenge: a stranger sends it back to
// the host, wanting a proof it can hand in as its answer. The host answers
// no challenge, open or not; a joiner whose check waits answers only the
// challenge of a game it knows as the joiner.
TEST(SeatCheck, NoTableAnswersAChallengeBlind) {
    Link l;
    const QStringList reflected = CommandFields(l.host.ChallengeCommand());
    EXPECT_EQ(l.host.TakeChallenge(reflected, l.hostGame).Step, Step::Ignore) << "own challenge out";
    // The stranger makes up a proof instead: refused.
    const QString made = PeerCommand({"SeatProof", QString::fromLatin1(l.game), QString::fromLatin1(RandomHex(16)),
                                      QString::fromLatin1(RandomHex(32))});
    EXPECT_EQ(l.host.TakeProof(CommandFields(made)).Step, Step::Refused);
    // Once open, still no answer from the host.
    Link open;
    ASSERT_TRUE(open.prove());
    const QString fresh =
        PeerCommand({"SeatChallenge", QString::fromLatin1(open.game), QString::fromLatin1(RandomHex(16))});
    EXPECT_EQ(open.host.TakeChallenge(CommandFields(fresh), open.hostGame).Step, Step::Ignore);
    EXPECT_TRUE(open.host.Open());
    // A joiner's proof, made for the host, does not pass as the host's
    // countersign to another joiner that was given the same nonce: the
    // role is inside it.
    Link a;
    const QStringList challenge = CommandFields(a.host.ChallengeCommand());
    const TSeatCheck::TOutcome answer = a.joiner.TakeChallenge(challenge, a.joinerGame);
    ASSERT_EQ(answer.Step, Step::Reply);
    const QStringList proof = CommandFields(answer.Reply);
    EXPECT_EQ(a.joiner.TakeCountersign({"SeatCountersign", proof[1], proof[3]}).Step, Step::Refused);
    EXPECT_FALSE(a.joiner.Open());
}

TEST(SeatCheck, AJoinerAnswersOneChallengePerLinkAndAProofServesOnlyItsLink) {
    Link l;
    const QStringList first = CommandFields(l.host.ChallengeCommand());
    const TSeatCheck::TOutcome answer = l.joiner.TakeChallenge(first, l.joinerGame);
    ASSERT_EQ(answer.Step, Step::Reply);
    // Said again (with every hello): the same answer, the same nonce.
    const TSeatCheck::TOutcome again = l.joiner.TakeChallenge(first, l.joinerGame);
    EXPECT_EQ(again.Step, Step::Reply);
    EXPECT_EQ(again.Reply, answer.Reply);
    // Another challenge on this link: none.
    const QStringList second = {"SeatChallenge", QString::fromLatin1(l.game), QString::fromLatin1(RandomHex(16))};
    EXPECT_EQ(l.joiner.TakeChallenge(second, l.joinerGame).Step, Step::Ignore);
    // The answer, replayed against a host's next link (a new nonce), fails;
    // and so does a proof that names another game.
    TSeatCheck nextLink;
    nextLink.Arm(l.hostGame);
    EXPECT_EQ(nextLink.TakeProof(CommandFields(answer.Reply)).Step, Step::Refused);
    QStringList otherGame = CommandFields(answer.Reply);
    otherGame[1] = QString::fromLatin1(RandomHex(16));
    EXPECT_EQ(l.host.TakeProof(otherGame).Step, Step::Refused);
    // A new link: one answer again.
    l.joiner.Arm(l.joinerGame);
    EXPECT_EQ(l.joiner.TakeChallenge(second, l.joinerGame).Step, Step::Reply);
}

TEST(SeatCheck, ATableThatCannotProveIsRefusedAndALostLinkTakesNothing) {
    Link l;
    // A table that knows no such game answers empty, and is refused.
    TSeatCheck stranger;
    stranger.Arm({});
    const TSeatCheck::TOutcome empty = stranger.TakeChallenge(CommandFields(l.host.ChallengeCommand()), {});
    ASSERT_EQ(empty.Step, Step::Reply);
    EXPECT_EQ(l.host.TakeProof(CommandFields(empty.Reply)).Step, Step::Refused);
    // Nor does one that knows the game as its host answer as a joiner.
    EXPECT_EQ(stranger.TakeChallenge(CommandFields(Link().host.ChallengeCommand()), l.hostGame).Step, Step::Reply);

    // Damaged words.
    for (const char *c :
         {"SeatChallenge|", "SeatChallenge|xyz|00112233445566778899aabbccddeeff|", "SeatChallenge|ab|short|"})
        EXPECT_EQ(l.joiner.TakeChallenge(CommandFields(c), l.joinerGame).Step, Step::Damaged) << c;

    // A lost link: closed, a new serial, nothing answered or proven there.
    Link lost;
    const QString challenge = lost.host.ChallengeCommand();
    const quint32 serial = lost.joiner.Serial();
    lost.joiner.Lost();
    EXPECT_NE(lost.joiner.Serial(), serial);
    EXPECT_FALSE(lost.joiner.Open());
    EXPECT_FALSE(lost.joiner.Checking());
    EXPECT_EQ(lost.joiner.TakeChallenge(CommandFields(challenge), lost.joinerGame).Step, Step::Ignore);
    lost.host.Lost();
    EXPECT_TRUE(lost.host.ChallengeCommand().isEmpty());
}

// A joiner whose check is open and that is challenged again (the host's
// end of the link is new) closes its check until the host countersigns.
TEST(SeatCheck, AnOpenJoinerChallengedAgainIsCheckedAgain) {
    Link l;
    ASSERT_TRUE(l.prove());
    const quint32 serial = l.joiner.Serial();
    l.host.Arm(l.hostGame);
    ASSERT_TRUE(l.prove());
    EXPECT_NE(l.joiner.Serial(), serial);
    EXPECT_TRUE(l.joiner.Open());
    // An older table that cannot prove: the player decides.
    Link older;
    older.host.Ask();
    EXPECT_EQ(older.host.State(), State::Asking);
    EXPECT_TRUE(older.host.ChallengeCommand().isEmpty());
    older.host.LetIn();
    EXPECT_TRUE(older.host.Open());
}

// Through the central server's relay the host's end may be new while the
// joiner's is not (the host's own link to the server was made again): the
// host's new challenge is answered afresh, the answer to its old one,
// still on its way, is passed over rather than taken for a stranger's, and
// the two open the link; a made-up proof proves nothing there either.
TEST(SeatCheck, ThroughTheRelayANewHostEndIsAnsweredAndAnOldAnswerPassedOver) {
    Link l;
    const TSeatCheck::TOutcome old =
        l.joiner.TakeChallenge(CommandFields(l.host.ChallengeCommand()), l.joinerGame, true);
    ASSERT_EQ(old.Step, Step::Reply);
    // The host's link to the server went and came back: a new check.
    l.host.Arm(l.hostGame);
    const QStringList fresh = CommandFields(l.host.ChallengeCommand());
    // The old answer arrives first: not the answer to this challenge, and
    // not refused.
    EXPECT_EQ(l.host.TakeProof(CommandFields(old.Reply), true).Step, Step::Ignore);
    EXPECT_EQ(l.host.State(), State::Challenged);
    const TSeatCheck::TOutcome answer = l.joiner.TakeChallenge(fresh, l.joinerGame, true);
    ASSERT_EQ(answer.Step, Step::Reply);
    EXPECT_NE(answer.Reply, old.Reply);
    // Said again with the next hello: the same answer.
    EXPECT_EQ(l.joiner.TakeChallenge(fresh, l.joinerGame, true).Reply, answer.Reply);
    const TSeatCheck::TOutcome countersign = l.host.TakeProof(CommandFields(answer.Reply), true);
    ASSERT_EQ(countersign.Step, Step::Proven);
    EXPECT_EQ(l.joiner.TakeCountersign(CommandFields(countersign.Reply)).Step, Step::Proven);
    EXPECT_TRUE(l.host.Open() && l.joiner.Open());

    // A made-up proof on the relay opens nothing; a damaged or foreign one
    // is refused at once, as on a link of the table's own.
    Link r;
    const QStringList madeUp = {"SeatProof", QString::fromLatin1(r.game), QString::fromLatin1(RandomHex(16)),
                                QString::fromLatin1(RandomHex(32))};
    EXPECT_EQ(r.host.TakeProof(madeUp, true).Step, Step::Ignore);
    EXPECT_FALSE(r.host.Open());
    QStringList foreign = madeUp;
    foreign[1] = QString::fromLatin1(RandomHex(16));
    EXPECT_EQ(r.host.TakeProof(foreign, true).Step, Step::Refused);
    EXPECT_EQ(r.host.TakeProof(madeUp, false).Step, Step::Refused);
}
