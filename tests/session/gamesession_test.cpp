// The game session without sockets: two sides number, keep, acknowledge,
// resend and drop duplicates; hellos say how far each got, a restarted side
// is recognised, a cut history is said to be one; damaged control commands
// are refused; a number far ahead changes nothing.
#include "core/Protocol.h"
#include "session/GameSession.h"
#include "support/TwoTables.h"

#include <QStringList>
#include <gtest/gtest.h>
#include <limits>
#include <random>

namespace {

// One side of a conversation with its own counters, as a table holds them.
struct Side {
    qint32 sent = 0, applied = 0;
    TGameSession s{sent, applied};
    QList<QByteArray> table; // the commands applied, in order

    void receive(const TKeptCommand &c) {
        if (s.Arrive(c.Number) != TGameSession::TArrival::Duplicate)
            table.append(c.Command);
    }
    TSessionHello helloFor(bool answer = false) const {
        TSessionHello h;
        EXPECT_TRUE(TGameSession::ParseHello(CommandFields(s.HelloCommand("ab12", true, answer, false)), h));
        return h;
    }
};

} // namespace

TEST(GameSession, CommandsLostInAnOutageOnEitherSideArriveOnceAndInOrderAfterTheHellos) {
    // Random outages over a conversation: whatever a side sent into a dead
    // link is resent after the next hellos, and whatever arrived twice is
    // applied once.
    std::mt19937 dice(20260111);
    Side a, b;
    // The first hellos cross; neither knows the other's numbering yet.
    const TSessionHello ha = a.helloFor(), hb = b.helloFor();
    EXPECT_TRUE(b.s.TakeHello(ha).NewPeerEpoch);
    EXPECT_TRUE(a.s.TakeHello(hb).NewPeerEpoch);
    QList<QByteArray> madeByA, madeByB;
    bool up = true;
    // After a loss a link carries what was written before it died, up to a
    // point, per direction: then nothing more.
    bool cut[2] = {false, false};
    for (int step = 0; step < 2000; ++step) {
        Side &from = dice() % 2 ? a : b;
        Side &to = &from == &a ? b : a;
        const QByteArray command = QByteArray("Move|") + (&from == &a ? "a" : "b") + QByteArray::number(step) + "|";
        (&from == &a ? madeByA : madeByB).append(command);
        const qint32 n = from.s.Keep(command);
        // A command written just before the link died may still arrive.
        bool &gone = cut[&from == &a ? 0 : 1];
        if (!up && !gone && dice() % 3 == 0)
            gone = true;
        if (up || !gone)
            to.receive({n, command});
        if (dice() % 17 == 0) {
            // A beat: what was applied is acknowledged.
            from.s.Acknowledged(to.applied);
        }
        if (up && dice() % 50 == 0) {
            up = false;
            cut[0] = cut[1] = false;
        } else if (!up && dice() % 20 == 0) {
            // Back: each says hello; each resends what the other has not applied.
            up = true;
            const TSessionHello toA = b.helloFor(), toB = a.helloFor();
            const auto outA = a.s.TakeHello(toA), outB = b.s.TakeHello(toB);
            ASSERT_TRUE(outA.KnowsOurs && outA.Resumable && !outA.PeerRestarted);
            ASSERT_TRUE(outB.KnowsOurs && outB.Resumable && !outB.PeerRestarted);
            // Resends overlap what is still arriving: a duplicate is dropped.
            for (const TKeptCommand &c : outA.Resend)
                b.receive(c);
            for (const TKeptCommand &c : outB.Resend)
                a.receive(c);
        }
    }
    // The last hellos bring the rest.
    const TSessionHello toA = b.helloFor(), toB = a.helloFor();
    for (const TKeptCommand &c : a.s.TakeHello(toA).Resend)
        b.receive(c);
    for (const TKeptCommand &c : b.s.TakeHello(toB).Resend)
        a.receive(c);
    EXPECT_EQ(b.table, madeByA);
    EXPECT_EQ(a.table, madeByB);
    // Acknowledged commands are not kept.
    a.s.Acknowledged(b.applied);
    EXPECT_EQ(a.s.KeptCount(), 0);
}

TEST(GameSession, NumbersKeepsAndForgetsWhatTheOtherSideAcknowledged) {
    Side a;
    for (int i = 1; i <= 5; ++i)
        EXPECT_EQ(a.s.Keep("C|" + QByteArray::number(i) + "|"), i);
    EXPECT_EQ(a.sent, 5);
    QList<TKeptCommand> rest;
    ASSERT_TRUE(a.s.KeptAfter(2, rest));
    ASSERT_EQ(rest.size(), 3);
    EXPECT_EQ(rest.first().Number, 3);
    EXPECT_EQ(rest.last().Command, "C|5|");
    a.s.Acknowledged(3);
    EXPECT_EQ(a.s.KeptCount(), 2);
    // An acknowledgement of more than was sent, or an old one, changes nothing.
    a.s.Acknowledged(9);
    a.s.Acknowledged(1);
    EXPECT_EQ(a.s.AcknowledgedUpTo(), 3);
    // What was acknowledged is gone: a resend from before it is impossible.
    EXPECT_FALSE(a.s.KeptAfter(1, rest));
    EXPECT_TRUE(a.s.KeptAfter(5, rest));
    EXPECT_TRUE(rest.isEmpty());
    EXPECT_FALSE(a.s.KeptAfter(6, rest)) << "after more than was sent";
}

TEST(GameSession, AHistoryCutAtItsLimitCannotBringTheOtherSideUpToDate) {
    Side a, b;
    a.s.MaxKeptCommands = 10;
    b.s.TakeHello(a.helloFor());
    a.s.TakeHello(b.helloFor());
    for (int i = 0; i < 25; ++i)
        a.s.Keep("C|");
    EXPECT_TRUE(a.s.Trimmed());
    EXPECT_EQ(a.s.KeptCount(), 10);
    // b applied none of them: a cannot resend from the start.
    const auto out = a.s.TakeHello(b.helloFor());
    EXPECT_TRUE(out.KnowsOurs);
    EXPECT_FALSE(out.Resumable);
    // Had b applied all but the last ten, it could.
    b.applied = 15;
    const auto later = a.s.TakeHello(b.helloFor());
    EXPECT_TRUE(later.Resumable);
    EXPECT_EQ(later.Resend.size(), 10);
}

TEST(GameSession, ASideThatStartedAfreshIsRecognisedAndForgetsNothingOfTheOther) {
    Side a, b;
    b.s.TakeHello(a.helloFor());
    a.s.TakeHello(b.helloFor());
    b.receive({a.s.Keep("C|1|"), "C|1|"});
    a.receive({b.s.Keep("D|1|"), "D|1|"});
    EXPECT_EQ(a.applied, 1);
    // b restarts: a new numbering, nothing known of a's.
    b.s.Restart();
    EXPECT_EQ(b.sent, 0);
    EXPECT_EQ(b.applied, 0);
    const auto out = a.s.TakeHello(b.helloFor());
    EXPECT_TRUE(out.NewPeerEpoch);
    EXPECT_TRUE(out.PeerRestarted);
    EXPECT_FALSE(out.KnowsOurs);
    EXPECT_FALSE(out.Resumable);
    EXPECT_EQ(a.applied, 0) << "b's new numbers start from one again";
    EXPECT_EQ(a.s.Arrive(1), TGameSession::TArrival::Apply);
    // On b's side a is simply new.
    const auto seen = b.s.TakeHello(a.helloFor());
    EXPECT_TRUE(seen.NewPeerEpoch);
    EXPECT_FALSE(seen.PeerRestarted);
}

TEST(GameSession, CommandsThatArriveOutOfOrderAreNamed) {
    Side a;
    EXPECT_EQ(a.s.Arrive(1), TGameSession::TArrival::Apply);
    EXPECT_EQ(a.s.Arrive(1), TGameSession::TArrival::Duplicate);
    EXPECT_EQ(a.s.Arrive(4), TGameSession::TArrival::Gap);
    EXPECT_EQ(a.applied, 4);
    EXPECT_EQ(a.s.Arrive(3), TGameSession::TArrival::Duplicate);
    EXPECT_EQ(a.s.UnacknowledgedArrivals(), 4);
    a.s.BeatCommand();
    EXPECT_EQ(a.s.UnacknowledgedArrivals(), 0);
}

// Commands arrive in order on a link and are resent from what was applied:
// one further ahead than the acknowledgement window is refused, whatever
// came before it, and the count applied stays where it was, so that the
// real commands that follow are taken.
TEST(GameSession, ACommandFurtherAheadThanTheWindowIsRefusedAndChangesNothing) {
    std::mt19937 random(46);
    for (int round = 0; round < 50; ++round) {
        Side a;
        const qint32 applied = qint32(random() % 5000);
        for (qint32 n = 1; n <= applied; ++n)
            ASSERT_EQ(a.s.Arrive(n), TGameSession::TArrival::Apply);
        const qint32 window = a.s.AckWindow;
        const qint32 far[] = {applied + window + 2, applied + window + 1 + qint32(random() % 1000000),
                              std::numeric_limits<qint32>::max()};
        for (qint32 n : far) {
            EXPECT_EQ(a.s.Arrive(n), TGameSession::TArrival::TooFarAhead) << applied << " then " << n;
            EXPECT_EQ(a.applied, applied);
        }
        // The window's edge is still a gap, said as one; then on in order.
        EXPECT_EQ(a.s.Arrive(applied + window + 1), TGameSession::TArrival::Gap);
        EXPECT_EQ(a.s.Arrive(applied + window + 2), TGameSession::TArrival::Apply);
    }
    // A side whose history was cut says where its numbers go on: a skip
    // it announced is no protocol error.
    Side b;
    b.s.SkipTo(100000);
    EXPECT_EQ(b.applied, 100000);
    EXPECT_EQ(b.s.Arrive(100001), TGameSession::TArrival::Apply);
    b.s.SkipTo(5);
    EXPECT_EQ(b.applied, 100001) << "never back";
}

TEST(GameSession, DamagedControlCommandsAreRefusedAndOnlyTheirOwnKeywordsAreControl) {
    Side a;
    TSessionHello h;
    EXPECT_TRUE(TGameSession::ParseHello(CommandFields(a.s.HelloCommand("", false, true, true)), h));
    EXPECT_FALSE(h.HoldsGame);
    EXPECT_TRUE(h.Answer);
    EXPECT_TRUE(h.Relayed);
    EXPECT_TRUE(h.GameId.isEmpty());
    EXPECT_EQ(h.Epoch, a.s.Epoch());
    const char *damaged[] = {
        "SessionHello|",
        "SessionHello|1|ab|cd|0|0|ef|0|",             // a field short
        "SessionHello|0|ab|cd|0|0|ef|0|0|",           // no such version
        "SessionHello|1||cd|0|0|ef|0|0|",             // no epoch
        "SessionHello|1|AB|cd|0|0|ef|0|0|",           // not lower-case hex
        "SessionHello|1|ab|c d|0|0|ef|0|0|",          // not hex
        "SessionHello|1|ab|cd|-3|0|ef|0|0|",          // a negative count
        "SessionHello|1|ab|cd|x|0|ef|0|0|",           // no number
        "SessionHello|1|ab|cd|0|0|ef|2|0|",           // no flag
        "SessionHello|1|ab|cd|0|99999999999|ef|0|0|", // past 32 bits
    };
    for (const char *c : damaged)
        EXPECT_FALSE(TGameSession::ParseHello(CommandFields(c), h)) << c;
    // Without its last field the game counts as held.
    EXPECT_TRUE(TGameSession::ParseHello(CommandFields("SessionHello|1|ab|cd|0|0|ef|0|0|"), h));
    EXPECT_TRUE(h.HoldsGame);
    QString longHex(65, 'a');
    EXPECT_FALSE(TGameSession::ParseHello(CommandFields("SessionHello|1|" + longHex + "|cd|0|0|ef|0|0|"), h));
    qint32 applied = 0;
    EXPECT_TRUE(TGameSession::ParseBeat(CommandFields("SessionBeat|12|"), applied));
    EXPECT_EQ(applied, 12);
    EXPECT_FALSE(TGameSession::ParseBeat(CommandFields("SessionBeat|"), applied));
    EXPECT_FALSE(TGameSession::ParseBeat(CommandFields("SessionBeat|-1|"), applied));

    EXPECT_TRUE(IsSessionControl("SessionBeat|1|"));
    EXPECT_TRUE(IsSessionControl("SeatProof|x|"));
    for (const char *game : {"SetLife|19|0|", "Chat|Status|Session over|", "ServerBasedGame|0|", ""})
        EXPECT_FALSE(IsSessionControl(game)) << game;
}
