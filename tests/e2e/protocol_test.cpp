// Two programs in one process exchange framed, enciphered, logged commands
// through the host's relay hub.
#include "core/ui/MainUnit.h"
#include "session/ui/GameSockets.h"
#include "support/TwoTables.h"

#include <gtest/gtest.h>

TEST(TwoTablesProtocol, CommandsTravelBothWaysAndBothLogsHoldThem) {
    TwoTables t;
    ASSERT_TRUE(t.ConnectSockets());

    // The joiner speaks first and the host answers only once this has arrived, which fixes the
    // order of lines that both logs are checked for.
    t.J().SendData("Chat|Game|Blue waves.|");
    ASSERT_TRUE(WaitUntil([&] { return EchoedCommands(*t.host).contains("Chat|Game|Blue waves.|"); }));
    t.H().SendData("Chat|Game|Red & co wave back.|");
    t.H().SendData("UpdateDeckLabels|");
    // Waiting for the second command is enough: the chat line was sent before it, and the
    // comparison below checks that both came, in that order.
    ASSERT_TRUE(WaitUntil([&] { return EchoedCommands(*t.joiner).contains("UpdateDeckLabels|"); }));

    EXPECT_EQ(EchoedCommands(*t.joiner), QStringList({"Chat|Game|Red & co wave back.|", "UpdateDeckLabels|"}));
    EXPECT_EQ(EchoedCommands(*t.host), QStringList({"Chat|Game|Blue waves.|"})) << "nothing comes back to the sender";
    // Two commands reached the joiner and one the host; a side's own commands do not count here.
    EXPECT_EQ(t.J().CurrentPacketNumber, 2);
    EXPECT_EQ(t.H().CurrentPacketNumber, 1);

    // Skips the first seven log lines, which precede this exchange. If connecting logs more or
    // fewer lines, this number must change too.
    const QStringList hostLog = GameLogLines(t.hostFolder).mid(7);
    const QStringList joinerLog = GameLogLines(t.joinerFolder).mid(7);
    EXPECT_EQ(hostLog, QStringList({"Chat|Game|Blue waves.|", "Chat|Game|Red & co wave back.|", "UpdateDeckLabels|"}));
    EXPECT_EQ(joinerLog,
              QStringList({"Chat|Game|Blue waves.|", "Chat|Game|Red & co wave back.|", "UpdateDeckLabels|"}));
}
