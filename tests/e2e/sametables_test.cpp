// Two connected tables after single actions that once left them different:
// the card on the other table carries every field the acting table has.
#include "core/ui/Instance.h"
#include "core/ui/MainUnit.h"
#include "support/QtPrint.h"
#include "support/TwoTables.h"

#include <QAction>
#include <gtest/gtest.h>

namespace {

struct SameTables : ::testing::Test {
    TwoTables t;
    void SetUp() override { ASSERT_TRUE(t.ConnectSockets()); }
    TDeck &zone(TForm1 &f, qint32 player, qint32 z) { return f.Player[player].Tabletop.Deck[z]; }
};

TEST_F(SameTables, ACreatedCardArrivesWithTheCreatorsCounters) {
    for (const QString name : {"Bear", "Nowhere Card"}) {
        SCOPED_TRACE(name.toStdString());
        t.hostPrompts.InputAnswers = {name};
        t.H().miCreate->trigger();
        const TCard made = zone(t.H(), 0, ZoneTable).Self.last();
        const TDeck &mirror = zone(t.J(), 1, ZoneOpponentTable);
        ASSERT_TRUE(WaitUntil([&] { return t.J().FindIndexByID(mirror, made.UniqueID) >= 0; }));
        const TCard seen = t.J().FindCardByID(mirror, made.UniqueID);
        EXPECT_EQ(seen.Counters, made.Counters);
        EXPECT_EQ(seen.Name, made.Name);
        EXPECT_EQ(QPoint(seen.X, seen.Y), QPoint(made.X, made.Y));
    }
}

} // namespace
