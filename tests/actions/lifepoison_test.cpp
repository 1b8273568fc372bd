// Own life and poison changes, the icons' clicks, and the opponent's side.
#include "core/Protocol.h"
#include "core/ui/Instance.h"
#include "core/ui/MainUnit.h"
#include "platform/ui/ImageControl.h"
#include "support/QtPrint.h"
#include "support/TwoTables.h"

#include <QAction>
#include <QLabel>
#include <gtest/gtest.h>

namespace {

// Changes life and poison by menu, by clicks on the icons and by commands from the peer, and
// checks that the player record, the label and the chat line agree. The own side is Player[0] and
// starts at 20 life and no poison; the opponent is Player[1] and is changed here through
// receive(), which numbers its frames with n. click() sends the icon's MouseUp signal directly, so
// no real mouse event or visible window is needed.
struct LifePoison : OneTableTest {
    qint32 n = 0;
    void receive(const QByteArray &command) {
        f->TessaroldeCommand(CommandFrame(++n, command, f->Passphrases.PeerCommandPassphrase));
    }
    QString lastLine() { return ChatLines(*f).last(); }
    void click(TImageControl *icon, Qt::MouseButton button, Qt::KeyboardModifiers shift = Qt::NoModifier) {
        emit icon->MouseUp(icon, button, shift, 5, 5);
    }
};

} // namespace

TEST_F(LifePoison, StepsChangeRecordLabelAndChatButSendNothingOffline) {
    // Chat lines grow during this test while the game log must not, so the log's length is kept
    // here and compared at the end.
    const int logLines = GameLogLines(folder).size();
    f->miLifeDown->trigger();
    EXPECT_EQ(f->Player[0].Life, 19);
    EXPECT_EQ(f->lbiLife->text(), "19");
    EXPECT_EQ(lastLine(), "Red has 19 life. (-1)");
    f->miLifeUp->trigger();
    f->miLifeUp->trigger();
    EXPECT_EQ(f->Player[0].Life, 21);
    EXPECT_EQ(lastLine(), "Red has 21 life. (+1)");

    // isHidden asks about the widget's own state, so the check works even when the main window is
    // not on the screen.
    EXPECT_TRUE(f->iPoison->isHidden());
    f->miDecrementPoison->trigger();
    // Poison has no lower limit at 0, and any value other than 0 is enough to show the icon, here
    // -1.
    EXPECT_EQ(f->Player[0].Poison, -1);
    EXPECT_EQ(f->lbiPoison->text(), "-1");
    EXPECT_FALSE(f->iPoison->isHidden());
    EXPECT_FALSE(f->lbiPoison->isHidden());
    EXPECT_EQ(lastLine(), "Red has -1 poison counters. (-1)");
    f->miIncrementPoison->trigger();
    EXPECT_EQ(lastLine(), "Red has 0 poison counters. (+1)");
    f->miIncrementPoison->trigger();
    EXPECT_EQ(lastLine(), "Red has 1 poison counter. (+1)");
    f->miDecrementPoison->trigger();

    EXPECT_EQ(GameLogLines(folder).size(), logLines);
}

TEST_F(LifePoison, SetDialogKeepsTheAnswerAsTypedAndSaysNonNumbers) {
    // The answers are used in order, four by the steps and three by the loop after them. The
    // record holds the number while the label and the line keep the typing, so "007" is stored as
    // 7. The change is worked out from the numbers: 7 - 25 = -18, then -9876 - 7 = -9883.
    prompts.InputAnswers = {"25", "25", "007", "-9876", "abc", "\x1b", ""};
    const struct {
        qint32 life;
        QString label, line;
    } steps[] = {
        {25, "25", "Red has 25 life. (+5)"},
        {25, "25", "Red has 25 life. (0)"},
        {7, "007", "Red has 007 life. (-18)"},
        {-9876, "-9876", "Red has -9876 life. (-9883)"},
    };
    for (const auto &s : steps) {
        f->miLife->trigger();
        EXPECT_EQ(f->Player[0].Life, s.life);
        EXPECT_EQ(f->lbiLife->text(), s.label);
        EXPECT_EQ(lastLine(), s.line);
    }
    EXPECT_EQ(prompts.Questions.last(), "Set Life");
    const QStringList before = ChatLines(*f);
    // No number, cancelled, nothing typed: nothing changes; the first is said.
    for (int i = 0; i < 3; ++i)
        f->miLife->trigger();
    EXPECT_TRUE(prompts.InputAnswers.isEmpty());
    EXPECT_EQ(f->Player[0].Life, -9876);
    EXPECT_EQ(f->lbiLife->text(), "-9876");
    EXPECT_EQ(ChatLines(*f), before);
    EXPECT_EQ(prompts.Messages, QStringList{"\"abc\" is not a whole number, so your life stays at -9876."});
    EXPECT_TRUE(prompts.Errors.isEmpty());

    prompts.InputAnswers = {"abc", "3"};
    f->miSetPoison->trigger();
    EXPECT_TRUE(f->iPoison->isHidden());
    f->miSetPoison->trigger();
    EXPECT_EQ(prompts.Questions.last(), "Set Poison");
    EXPECT_EQ(f->Player[0].Poison, 3);
    EXPECT_FALSE(f->iPoison->isHidden());
    EXPECT_EQ(lastLine(), "Red has 3 poison counters. (+3)");
}

TEST_F(LifePoison, IconClicksByButton) {
    // The right button adds one and the left takes one away: 20, 21, then 19 after two left
    // clicks. Shift with the left button asks for a value instead, and the change to 40 is then
    // shown as +21.
    click(f->iLife, Qt::RightButton);
    EXPECT_EQ(f->Player[0].Life, 21);
    click(f->iLife, Qt::LeftButton);
    click(f->iLife, Qt::LeftButton);
    EXPECT_EQ(f->Player[0].Life, 19);
    const QStringList before = ChatLines(*f);
    click(f->iLife, Qt::MiddleButton);
    EXPECT_EQ(f->Player[0].Life, 19);
    EXPECT_EQ(ChatLines(*f), before);
    prompts.InputAnswers = {"40"};
    click(f->iLife, Qt::LeftButton, Qt::ShiftModifier);
    EXPECT_EQ(f->Player[0].Life, 40);
    EXPECT_EQ(lastLine(), "Red has 40 life. (+21)");

    // Raised to 1 first so that the icon is showing, then the right click makes 2 and the left
    // click 1 again.
    f->miIncrementPoison->trigger();
    click(f->iPoison, Qt::RightButton);
    click(f->iPoison, Qt::LeftButton);
    EXPECT_EQ(f->Player[0].Poison, 1);
    prompts.InputAnswers = {"9"};
    click(f->iPoison, Qt::LeftButton, Qt::ShiftModifier);
    EXPECT_EQ(prompts.Questions.last(), "Set Poison");
    EXPECT_EQ(f->Player[0].Poison, 9);
    EXPECT_EQ(f->lbiPoison->text(), "9");
}

TEST_F(LifePoison, ReceiversShowTheOpponentsValues) {
    f->Player[1].Life = 14;
    receive("SetLife|0017|1|");
    EXPECT_EQ(f->Player[1].Life, 17);
    EXPECT_EQ(f->lboLife->text(), "0017");
    EXPECT_EQ(f->Player[0].Life, 20);

    // A bad number changes nothing and is reported; a player off the table is dropped.
    f->RefusalFoldMs = 0;
    receive("SetLife|x|1|");
    EXPECT_TRUE(lastLine().startsWith("Ignored \"SetLife\" from ")) << lastLine().toStdString();
    receive("SetLife|5|7|");
    EXPECT_TRUE(lastLine().startsWith("Ignored \"SetLife\""));
    receive("SetPoison|2|x|");
    EXPECT_TRUE(lastLine().startsWith("Ignored \"SetPoison\" from ")) << lastLine().toStdString();
    EXPECT_TRUE(prompts.Errors.isEmpty());
    EXPECT_EQ(f->Player[1].Life, 17);
    EXPECT_TRUE(f->oPoison->isHidden());

    // The first counter shows the icon and lays the table out again; later
    // ones only change the caption.
    const QPoint lifeBefore = f->oLife->pos();
    receive("SetPoison|1|1|");
    EXPECT_EQ(f->Player[1].Poison, 1);
    EXPECT_FALSE(f->oPoison->isHidden());
    EXPECT_FALSE(f->lboPoison->isHidden());
    EXPECT_EQ(f->lboPoison->text(), "1");
    // The label read "0017" until now. Laying the table out again writes it anew from the record,
    // so the zeros are gone.
    EXPECT_EQ(f->lboLife->text(), "17");
    EXPECT_NE(f->oLife->pos(), lifeBefore);
    // An odd place that a new layout would not leave the icon in. Still finding it at (3, 3)
    // proves that the second counter did not lay the table out again.
    f->oLife->move(3, 3);
    receive("SetPoison|02|1|");
    EXPECT_EQ(f->Player[1].Poison, 2);
    EXPECT_EQ(f->lboPoison->text(), "02");
    EXPECT_EQ(f->oLife->pos(), QPoint(3, 3));
}
