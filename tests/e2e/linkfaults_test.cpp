// Games whose link fails as real networks fail it, through the fault proxy:
// a route that stalls without closing, a drop while both players go on
// playing, a reset with a draw of seven still on its way, and a central
// server that is gone for longer than a few tries. Both tables say what
// happened, get the link back by themselves, and end with every move of
// both sides on both tables.
#include "LinkFaultFixture.h"

namespace {

struct LinkFaults : LinkFaultFixture {};

} // namespace

TEST_F(LinkFaults, AStalledDirectLinkIsSaidOnBothSidesAndEndsEqualWithEveryMove) {
    StartDirect();
    const qsizetype handBefore = own(t.H(), ZoneHand).Self.size();
    proxy->Stall(true);
    ASSERT_TRUE(AwaitBothSay("No answer from %1's table for 1 s; moves may not be arriving.")) << Trace();
    MovesOnBothSides();
    ASSERT_TRUE(AwaitBothSay("No answer from %1's table for 2 s: the link is taken for lost.")) << Trace();
    EXPECT_TRUE(Said(t.H(), "Moves made now wait on your table and go to Blue's table when the link is back"));
    // The stall outlasts a few tries of the joiner, each through the stalled route.
    PumpEvents(4000);
    MovesOnBothSides();
    proxy->Stall(false);
    ASSERT_TRUE(AwaitEqual(30000)) << GameDifference(t.H(), t.J()).toStdString() << Trace();
    ExpectBothSidesMoves(18, 22, 2);
    EXPECT_EQ(own(t.H(), ZoneHand).Self.size(), handBefore + 2 - 2);
    for (TForm1 *f : {&t.H(), &t.J()}) {
        EXPECT_TRUE(Said(*f, "Back in touch with ")) << Trace();
        // Each change said once: no cycle of lines while the stall lasted.
        EXPECT_EQ(Count(*f, "taken for lost"), 1) << Trace();
        EXPECT_LE(Count(*f, "Reconnecting"), 1) << Trace();
    }
}

TEST_F(LinkFaults, MovesOfBothSidesDuringADirectDropReachBothTables) {
    StartDirect();
    proxy->Cut(1, 40, 7);
    proxy->CloseAll();
    ASSERT_TRUE(WaitUntil([&] { return t.H().LinkWatch->Down() && t.J().LinkWatch->Down(); })) << Trace();
    MovesOnBothSides();
    MovesOnBothSides();
    EXPECT_TRUE(Said(t.J(), "Not sent yet: the link to Red's table is down"));
    ASSERT_TRUE(AwaitEqual(20000)) << GameDifference(t.H(), t.J()).toStdString() << Trace();
    ExpectBothSidesMoves(18, 22, 2);
    EXPECT_FALSE(Said(t.J(), "Asking Red to send the table again")) << "resumed, not replaced";
    EXPECT_FALSE(Said(t.H(), "did not reach"));
}

TEST_F(LinkFaults, AHostResetWithADrawOfSevenInFlightEndsEqualWithoutAManualCompare) {
    StartDirect();
    const qsizetype library = own(t.H(), ZoneLibrary).Self.size();
    // The draw's commands linger in the proxy when the link resets.
    proxy->Cut(1, 30, 3);
    proxy->Delay(2, 6);
    t.H().miDrawSevenClick();
    proxy->CloseAll();
    ASSERT_TRUE(AwaitEqual(20000)) << GameDifference(t.H(), t.J()).toStdString() << Trace();
    EXPECT_EQ(own(t.H(), ZoneHand).Self.size(), 7);
    EXPECT_EQ(t.J().Player[0].Tabletop.Deck[ZoneHand].Self.size(), 7);
    EXPECT_EQ(t.J().Player[0].Tabletop.Deck[ZoneLibrary].Self.size(), library - 7);
    EXPECT_EQ(t.J().lboHand->text(), "7");
    EXPECT_EQ(t.J().lboLibrary->text(), QString::number(library - 7));
    EXPECT_FALSE(Said(t.H(), "has not asked for the table"));
}

TEST_F(LinkFaults, MovesOfBothSidesDuringARelayedDropReachBothTables) {
    StartRelayed();
    proxy->Cut(1, 40, 9);
    proxy->CloseAll();
    ASSERT_TRUE(WaitUntil([&] { return t.H().LinkWatch->Down() && t.J().LinkWatch->Down(); })) << Trace();
    MovesOnBothSides();
    ASSERT_TRUE(AwaitEqual(30000)) << GameDifference(t.H(), t.J()).toStdString() << Trace();
    MovesOnBothSides();
    ASSERT_TRUE(AwaitEqual(10000)) << GameDifference(t.H(), t.J()).toStdString() << Trace();
    ExpectBothSidesMoves(18, 22, 2);
    EXPECT_TRUE(t.H().ServerBasedGame && t.J().ServerBasedGame);
}

TEST_F(LinkFaults, ACentralServerGoneForLongerThanAFewTriesIsWaitedOut) {
    StartRelayed();
    central->stop();
    ASSERT_TRUE(WaitUntil([&] { return t.H().LinkWatch->Down() && t.J().LinkWatch->Down(); })) << Trace();
    MovesOnBothSides();
    // Many tries with the longest pause, each unanswered.
    PumpEvents(6000);
    ASSERT_TRUE(central->restart()) << central->log().toStdString();
    ASSERT_TRUE(AwaitEqual(30000)) << GameDifference(t.H(), t.J()).toStdString() << Trace();
    ExpectBothSidesMoves(19, 21, 1);
    for (TForm1 *f : {&t.H(), &t.J()}) {
        EXPECT_EQ(Count(*f, "Reconnecting: calling the central server"), 1) << Trace();
        EXPECT_FALSE(Said(*f, "Could not reconnect")) << Trace();
        // The tries after the first say nothing of their own: no cycle of lines.
        EXPECT_LE(Count(*f, "Connecting to the central server at"), 2) << Trace();
        EXPECT_LE(Count(*f, "connection refused"), 1) << Trace();
        EXPECT_LE(Count(*f, "No private (TLS) connection"), 1) << Trace();
        EXPECT_LE(Count(*f, "Could not connect directly."), 1) << Trace();
    }
}

TEST_F(LinkFaults, AStalledCentralLinkIsNoticedWithinTheServersIdleTimeAndComesBack) {
    StartRelayed();
    proxy->Stall(true);
    ASSERT_TRUE(AwaitBothSay("No answer from the central server for 1 s")) << Trace();
    ASSERT_TRUE(AwaitBothSay("No answer from the central server for 2 s: the connection is taken for lost."))
        << Trace();
    MovesOnBothSides();
    // The first try to get the link back meets the stalled route too: its
    // TLS handshake gets no answer in time.
    ASSERT_TRUE(AwaitBothSay("No private (TLS) connection could be made with the central server at")) << Trace();
    proxy->Stall(false);
    ASSERT_TRUE(AwaitEqual(30000)) << GameDifference(t.H(), t.J()).toStdString() << Trace();
    ExpectBothSidesMoves(19, 21, 1);
    // That server gave both a private link before: it is no plain-only
    // server, and giving up privacy is not offered as the way out.
    for (TForm1 *f : {&t.H(), &t.J()})
        EXPECT_FALSE(Said(*f, "takes only plain connections")) << Trace();
}

TEST_F(LinkFaults, AHistoryTooLongToResendIsReplacedByTheHostsTableAndSaidSo) {
    StartDirect();
    // The host keeps little: the moves of a long outage do not fit.
    t.H().LinkWatch->Session.MaxKeptCommands = 10;
    proxy->CloseAll();
    ASSERT_TRUE(WaitUntil([&] { return t.H().LinkWatch->Down() && t.J().LinkWatch->Down(); })) << Trace();
    for (int i = 0; i < 3; ++i)
        MovesOnBothSides();
    ASSERT_TRUE(AwaitEqual(20000)) << GameDifference(t.H(), t.J()).toStdString() << Trace();
    for (TForm1 *f : {&t.H(), &t.J()})
        EXPECT_TRUE(Said(*f, "The moves made while the link was down cannot be brought across one by one")) << Trace();
    // The host's table was taken: the joiner's outage moves, which the host
    // got resent, are on it; what the host made is there too.
    EXPECT_TRUE(Said(t.J(), "Red's table is sent to both: the moves made on your table since the link was lost are "
                            "not kept."))
        << Trace();
    EXPECT_TRUE(Said(t.J(), "Both tables are equal again.")) << Trace();
    EXPECT_EQ(t.J().Player[0].Life, 17);
    EXPECT_FALSE(t.hostPrompts.Questions.contains("Resynchronise Tables")) << "the host expected the request";
}
