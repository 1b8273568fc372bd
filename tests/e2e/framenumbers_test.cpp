// Numbering that cannot be pushed: a frame numbered far ahead of what the
// other table applied (the end of 32 bits, or just past the acknowledgement
// window) is a protocol error there. It is not applied, it does not change
// the count applied, the link is made again (one Status line), and the
// real commands that follow are applied. Both seats, direct and relayed.
#include "LinkFaultFixture.h"

#include <limits>

namespace {

struct FarAhead : LinkFaultFixture, ::testing::WithParamInterface<std::tuple<bool, int>> {};

} // namespace

TEST_P(FarAhead, IsRefusedWithoutChangingTheAppliedCountAndTheRealCommandsGoOn) {
    const auto [relayed, seat] = GetParam();
    if (relayed)
        StartRelayed();
    else
        StartDirect();
    TForm1 &sender = side(seat ? 0 : 1), &receiver = side(seat);
    ASSERT_TRUE(AwaitEqual(10000)) << Trace();
    const qint32 life = receiver.Player[seat ? 0 : 1].Life;
    const qint32 window = receiver.LinkWatch->Session.AckWindow;
    // Past the window's edge by more than what may be on its way meanwhile
    // (the edge itself is the session's unit test).
    for (const qint32 number : {std::numeric_limits<qint32>::max(), receiver.CurrentPacketNumber + 3 * window}) {
        const qint32 applied = receiver.CurrentPacketNumber;
        // Written on the real link, by the real table, as its own.
        sender.WriteFrame(number, QString("SetLife|-77|%1|").arg(seat ? 0 : 1).toUtf8());
        ASSERT_TRUE(WaitUntil([&] { return Said(receiver, "(a protocol error)"); }, 15000)) << Trace();
        EXPECT_EQ(receiver.CurrentPacketNumber, applied);
        EXPECT_EQ(receiver.Player[seat ? 0 : 1].Life, life);
        ASSERT_TRUE(AwaitEqual(30000)) << GameDifference(t.H(), t.J()).toStdString() << Trace();
    }
    // Said once for the outage it caused, and each time the link came back.
    EXPECT_LE(Count(receiver, "(a protocol error)"), 2) << Trace();
    EXPECT_FALSE(Said(receiver, "did not arrive")) << Trace();
    MovesOnBothSides();
    ASSERT_TRUE(AwaitEqual(20000)) << GameDifference(t.H(), t.J()).toStdString() << Trace();
    EXPECT_NE(receiver.Player[seat ? 0 : 1].Life, -77);
}

INSTANTIATE_TEST_SUITE_P(BothSeatsBothRoutes, FarAhead, ::testing::Combine(::testing::Bool(), ::testing::Values(0, 1)),
                         [](const ::testing::TestParamInfo<std::tuple<bool, int>> &info) {
                             return std::string(std::get<0>(info.param) ? "Relayed" : "Direct") +
                                    (std::get<1>(info.param) ? "Joiner" : "Host");
                         });
