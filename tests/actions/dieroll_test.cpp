// The coin flip and the "Die Roll" dialog.
#include "actions/ui/DieRollDialog.h"
#include "core/ui/Instance.h"
#include "core/ui/MainUnit.h"
#include "support/QtPrint.h"
#include "support/TwoTables.h"

#include <QAction>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QSet>
#include <QTest>
#include <gtest/gtest.h>

namespace {

// Drives the coin flip and the die dialog through their menu actions on one table and judges each
// by the last chat line. The fixture builds on OneTableTest, so the base SetUp has to run before f
// can be used. roll() opens the dialog, enters the sides and presses Button1, which gives a test
// the posted line in one call. Tests of valid throws then look for the same text at the end of the
// game log in folder, which stands for what the other table is told.
struct Chance : OneTableTest {
    // A first line, so the pane's line count grows with every posted line.
    void SetUp() override {
        OneTableTest::SetUp();
        f->AddChatLine("Welcome.", "Game");
    }
    TForm4 *d() { return app->Form4; }
    // Rolls with the sides text; the posted line or "" when none was posted.
    QString roll(const QString &sides) {
        f->miRoll->trigger();
        d()->eSides->setText(sides);
        // Counted after the dialog is open and just before the click, so only a line posted by the
        // click itself makes roll() return text.
        const int before = ChatLines(*f).size();
        d()->Button1->click();
        return ChatLines(*f).size() > before ? ChatLines(*f).last() : QString();
    }
};

} // namespace

TEST_F(Chance, CoinShowsHeadsOrTailsLocallyAndSent) {
    const QRegularExpression line("^Red flips a coin: (Heads|Tails)\\.$");
    QSet<QString> seen;
    // With a fair coin, 40 flips showing one face only have a chance of 2 in 2^40, so the check
    // for two faces after the loop does not fail by luck.
    for (int i = 0; i < 40; ++i) {
        f->miFlip->trigger();
        const auto m = line.match(ChatLines(*f).last());
        ASSERT_TRUE(m.hasMatch()) << ChatLines(*f).last().toStdString();
        seen.insert(m.captured(1));
        EXPECT_EQ(GameLogLines(folder).last(), "Chat|Status|" + ChatLines(*f).last() + "|");
    }
    EXPECT_EQ(seen.size(), 2);
}

TEST_F(Chance, DialogComponents) {
    EXPECT_EQ(d()->windowTitle(), "Die Roll");
    EXPECT_EQ(d()->Label1->text(), "Number of sides:");
    EXPECT_EQ(d()->eSides->text(), "20");
    EXPECT_EQ(d()->Button1->text(), "OK");
    EXPECT_TRUE(d()->Button1->isDefault());
    EXPECT_EQ(d()->Button2->text(), "Cancel");
    f->miRoll->trigger();
    EXPECT_TRUE(d()->isVisible());
    d()->eSides->setText("8");
    d()->Button2->click();
    EXPECT_FALSE(d()->isVisible());
    f->miRoll->trigger();
    EXPECT_EQ(d()->eSides->text(), "8");
}

TEST_F(Chance, RollsStayInRangeAndNameTheSidesAsANumber) {
    // max is both the upper bound and the number expected in the line, so "006" must be posted as
    // "a 6-sided die": the entry is parsed, not echoed. The article follows the spoken number,
    // hence "an" for 8 and 11.
    const struct {
        QString sides;
        int max;
        const char *article;
    } cases[] = {{"6", 6, "a"}, {"1", 1, "a"}, {"006", 6, "a"}, {"20", 20, "a"}, {"8", 8, "an"}, {"11", 11, "an"}};
    for (const auto &c : cases) {
        const QRegularExpression pattern(QString("^Red rolls %1 %2-sided die: (\\d+)\\.$").arg(c.article).arg(c.max));
        QSet<int> seen;
        for (int i = 0; i < 60; ++i) {
            const QString line = roll(c.sides);
            const auto m = pattern.match(line);
            ASSERT_TRUE(m.hasMatch()) << line.toStdString();
            const int r = m.captured(1).toInt();
            EXPECT_GE(r, 1);
            EXPECT_LE(r, c.max);
            seen.insert(r);
            // The other table shows what this one does.
            EXPECT_EQ(GameLogLines(folder).last(), "Chat|Status|" + line + "|");
            EXPECT_FALSE(d()->isVisible());
        }
        // Sixty fair rolls of 20 sides leave about 0.9 faces unseen on average (20 x 0.95^60), so
        // seeing every face is asked of the 6 and 8 sided dice but not of the larger ones.
        if (c.max == 6 || c.max == 8)
            EXPECT_EQ(seen.size(), c.max) << c.sides.toStdString();
    }
}

// Sides that are no number are said, and the dialog stays open with them
// to be put right; nothing is rolled or sent.
TEST_F(Chance, BadSidesAreSaidAndTheDialogStaysOpen) {
    const int logLines = GameLogLines(folder).size();
    for (const QString sides : {"0", "-4", "d6", ""}) {
        // The whole message list is compared below, so a message left from the previous entry
        // would fail this one.
        prompts.Messages.clear();
        EXPECT_EQ(roll(sides), "") << sides.toStdString();
        EXPECT_TRUE(d()->isVisible());
        EXPECT_EQ(prompts.Messages,
                  QStringList{"\"" + sides + "\" is not a number of sides: type a whole number from 1 up."});
        EXPECT_EQ(d()->eSides->text(), sides);
    }
    EXPECT_EQ(GameLogLines(folder).size(), logLines);
    EXPECT_TRUE(prompts.Errors.isEmpty());
    d()->Button2->click();
    EXPECT_FALSE(d()->isVisible());
}

TEST_F(Chance, EnterInTheSidesFieldRollsAndReturnsToTheChatInput) {
    f->Edit1->setText("hello");
    f->Edit1->selectAll();
    f->miRoll->trigger();
    d()->eSides->setText("4");
    const int before = ChatLines(*f).size();
    QTest::keyClick(d()->eSides, Qt::Key_Return);
    ASSERT_EQ(ChatLines(*f).size(), before + 1);
    EXPECT_TRUE(ChatLines(*f).last().startsWith("Red rolls a 4-sided die: "));
    EXPECT_FALSE(d()->isVisible());
    // The selection made before the roll must be gone and the cursor at 5, the end of "hello", so
    // that further typing adds to the text instead of replacing it.
    EXPECT_FALSE(f->Edit1->hasSelectedText());
    EXPECT_EQ(f->Edit1->cursorPosition(), 5);
}
