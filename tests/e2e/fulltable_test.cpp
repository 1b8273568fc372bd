// Two connected tables filled with tokens up to the card budget: both hold
// the same full table, the table past it says so once and sends nothing, and
// the full table still goes across whole when the tables are resynchronised.
#include "TableSyncFixture.h"
#include "actions/ui/TokenDialog.h"
#include "core/CardRules.h"
#include "core/StateDigest.h"
#include "support/QtPrint.h"
#include "support/ResidentMemory.h"

#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <cstdio>

namespace {

struct FullTables : TableSyncFixture {
    // Tokens from the seat's own token dialog, a hundred at a click.
    void makeTokens(int seat, int clicks) {
        TForm6 &dialog = *(seat ? t.joiner : t.host)->Form6;
        dialog.ebName->setText("Soldier");
        dialog.ebCopies->setText("100");
        for (int i = 0; i < clicks; ++i)
            dialog.bCreate->click();
    }
    QStringList fullLines(TForm1 &f) const { return ChatLines(f).filter(QRegularExpression("^The table is full: ")); }
};

} // namespace

TEST_F(FullTables, BothTablesStopAtTheBudgetAndTheFullTableStillGoesAcross) {
    TForm1 &h = t.H(), &j = t.J();
    const qint64 before = ResidentBytes();
    // More clicks than the budget has room for.
    makeTokens(0, MaxCardsOnTable / 100 + 2);
    EXPECT_EQ(h.TableLoad().Cards, MaxCardsOnTable);
    EXPECT_EQ(fullLines(h).size(), 1) << ChatLines(h).join('\n').toStdString();
    ASSERT_TRUE(WaitUntil([&] { return j.TableLoad().Cards == MaxCardsOnTable; }, 60000))
        << j.TableLoad().Cards << " cards on the joiner's table";
    ASSERT_TRUE(inStep(30000)) << difference().toStdString();

    // The joiner's table is as full: its own tokens stay off both tables.
    makeTokens(1, 1);
    PumpEvents(200);
    EXPECT_EQ(j.TableLoad().Cards, MaxCardsOnTable);
    EXPECT_EQ(h.TableLoad().Cards, MaxCardsOnTable);
    EXPECT_EQ(fullLines(j).size(), 1) << ChatLines(j).join('\n').toStdString();
    EXPECT_TRUE(t.hostPrompts.Messages.isEmpty()) << t.hostPrompts.Messages.join('\n').toStdString();
    EXPECT_TRUE(t.joinerPrompts.Messages.isEmpty()) << t.joinerPrompts.Messages.join('\n').toStdString();

    // The full table is sent again whole and both tables agree. The panes,
    // at the most lines they keep after the tokens' lines, start empty.
    h.reChat->clear();
    j.reChat->clear();
    const qsizetype hostFrom = 0, joinerFrom = 0;
    j.miResynchroniseClick();
    ASSERT_TRUE(WaitUntil([&] { return BothFinishedLoading(h, j, hostFrom, joinerFrom); }, 60000))
        << ChatLines(h).mid(hostFrom).join('\n').toStdString() << "\n"
        << ChatLines(j).mid(joinerFrom).join('\n').toStdString();
    EXPECT_EQ(j.TableLoad().Cards, MaxCardsOnTable);
    EXPECT_TRUE(inStep(30000)) << difference().toStdString();
    EXPECT_TRUE(SameState(MakeStateDigest(h), MakeStateDigest(j)));
    j.miCompareTables->trigger();
    EXPECT_TRUE(WaitUntil([&] { return ChatLines(h).contains("The tables agree."); }, 30000));
    EXPECT_TRUE(ChatLines(h).mid(hostFrom).filter("could not").isEmpty())
        << ChatLines(h).mid(hostFrom).join('\n').toStdString();
    // Two whole programs, each at the budget, in this one process.
    std::printf("two tables of %d tokens each: resident memory %lld -> %lld MB\n", MaxCardsOnTable, before >> 20,
                ResidentBytes() >> 20);
    EXPECT_TRUE(h.SaveGame(h.SavesFolder() + "full.sav"));
}
