// Life, poison and a die roll between two connected programs.
#include "actions/ui/DieRollDialog.h"
#include "core/ui/Instance.h"
#include "core/ui/MainUnit.h"
#include "platform/ui/ImageControl.h"
#include "support/QtPrint.h"
#include "support/TwoTables.h"

#include <QAction>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <gtest/gtest.h>

// Each test connects two programs over sockets, triggers the host's own menu actions and checks
// the joiner's table. The host's results are read at once, while the joiner's are waited for
// because they have to cross the link first.
TEST(LifePoisonE2E, ChangesReachTheOtherTable) {
    TwoTables t;
    ASSERT_TRUE(t.ConnectSockets());
    t.H().miLifeDown->trigger();
    ASSERT_TRUE(WaitUntil([&] { return t.J().lboLife->text() == "19"; }));
    EXPECT_EQ(t.J().Player[0].Life, 19);
    EXPECT_TRUE(WaitUntil([&] { return ChatLines(t.J()).last() == "Red has 19 life. (-1)"; }));

    // The answer is queued before the trigger, so that it is there when the action prompts. The
    // typed zero survives in label, chat and command, while the stored count is the number 4.
    t.hostPrompts.InputAnswers = {"04"};
    t.H().miSetPoison->trigger();
    ASSERT_TRUE(WaitUntil([&] { return t.J().lboPoison->text() == "04"; }));
    EXPECT_EQ(t.J().Player[0].Poison, 4);
    EXPECT_FALSE(t.J().oPoison->isHidden());
    EXPECT_TRUE(WaitUntil([&] { return ChatLines(t.J()).last() == "Red has 04 poison counters. (+4)"; }));

    // The assertion guards the index below: indexOf gives -1 when the command was never logged.
    const QStringList sent = GameLogLines(t.hostFolder);
    const qsizetype at = sent.indexOf("SetLife|19|0|");
    ASSERT_GE(at, 0);
    EXPECT_EQ(sent[at + 1], "Chat|Status|Red has 19 life. (-1)|");
    EXPECT_TRUE(sent.contains("SetPoison|04|0|"));
}

// A one-sided die can only give 1, so the expected line is fixed without seeding the roll.
TEST(ChanceE2E, BothTablesShowTheSameRollLine) {
    TwoTables t;
    ASSERT_TRUE(t.ConnectSockets());
    TForm4 &d = *t.host->Form4;
    t.H().miRoll->trigger();
    d.eSides->setText("1");
    d.Button1->click();
    EXPECT_EQ(ChatLines(t.H()).last(), "Red rolls a 1-sided die: 1.");
    EXPECT_TRUE(WaitUntil([&] { return ChatLines(t.J()).last() == "Red rolls a 1-sided die: 1."; }));
}
