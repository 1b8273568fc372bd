// Stacked piles: columns of eight, insertion index, insert and cut.
#include "PileFixture.h"
#include "tableview/PileLayout.h"

#include <QRegularExpression>
#include <gtest/gtest.h>

// One pile grows through the rows from empty to 17 cards. Slots are 40 apart from Y 40 to 320; a
// ninth card starts again at (40, 40), and the cards already there move 50 to the right to make
// room.
TEST(Piles, CardsFillColumnsOfEightAndTheNinthOpensANewColumn) {
    PileFixture t;
    const QList<qint32> ids = t.hand(17);
    TLayeredImage *g = t.grave();
    // The pile's widths in the shared layout: the viewer shows the cards
    // at whatever size it needs.
    const int imageWidth = g->LogicSize().width();

    struct Row {
        int cards;           // cards on the pile after the add
        QPoint newest;       // where the new top card stands
        int windowWidth;     // the pile window afterwards
        int widened;         // image width grown by
        int resizeCommands;  // "ResizeArea|" sent by this add
        int shiftedCommands; // "MoveCard|" sent by this add
    };
    const Row rows[] = {
        {1, {40, 40}, 80, 0, 1, 0},      {2, {40, 80}, 80, 0, 0, 0},    {8, {40, 320}, 80, 0, 0, 0},
        {9, {40, 40}, 130, 50, 1, 8},    {10, {40, 80}, 130, 50, 0, 0}, {16, {40, 320}, 130, 50, 0, 0},
        {17, {40, 40}, 180, 100, 1, 16},
    };
    int done = 0;
    for (const Row &row : rows) {
        // Brings the pile to one card short of the row's count, so that after the mark only the
        // last card's commands are seen. For the row of 8 with 2 done, mid(2, 5) makes it 7.
        t.toPile(g, 3, ids.mid(done, row.cards - 1 - done));
        t.mark();
        t.f.VisualAddCard(g, t.zone(0), t.zone(3), ids[row.cards - 1], true, true);
        done = row.cards;
        SCOPED_TRACE(row.cards);
        ASSERT_EQ(t.zone(3).Self.size(), row.cards);
        EXPECT_EQ(QPoint(t.zone(3).Self.last().X, t.zone(3).Self.last().Y), row.newest);
        EXPECT_EQ(t.f.PileWindowWidth(g), row.windowWidth);
        EXPECT_EQ(g->LogicSize().width(), imageWidth + row.widened);
        t.expectInStep(g, 3);
        const QStringList sent = t.sent();
        EXPECT_EQ(t.sent("ResizeArea").size(), row.resizeCommands);
        // Opening a column moves each card already on the pile, hence 8 commands for the ninth
        // card and 16 for the seventeenth.
        EXPECT_EQ(t.sent("MoveCard").size(), row.shiftedCommands);
        // Column commands go first, then the card leaves the hand and arrives.
        const int commands = row.resizeCommands + row.shiftedCommands;
        // Guards the fixed positions read below: the column commands plus the three for the card
        // itself.
        ASSERT_GE(sent.size(), commands + 3);
        EXPECT_TRUE(sent[commands].startsWith("CutCard|0|Tabletop|0|" + QString::number(ids[row.cards - 1]) + "|"));
        EXPECT_TRUE(sent[commands + 1].startsWith("CreateCard|0|3|40|"));
        EXPECT_EQ(sent[commands + 2], "UpdateDeckLabels|");
        // The ninth card shows the whole exchange: the new width of 130 first, then the eight
        // older cards from X 40 to X 90, oldest first.
        if (row.cards == 9) {
            EXPECT_EQ(sent[0], "ResizeArea|0|3|130|");
            EXPECT_EQ(sent[1], "MoveCard|0|3|100001|40|40|90|40|");
            EXPECT_EQ(sent[8], "MoveCard|0|3|100008|40|320|90|320|");
        }
    }
    // Columns read from left (newest) to right (oldest).
    EXPECT_EQ(t.places(3)[0], QPoint(140, 40));
    EXPECT_EQ(t.places(3)[8], QPoint(90, 40));
    EXPECT_EQ(t.places(3)[16], QPoint(40, 40));
    EXPECT_EQ(t.f.lbiGrave->text(), "17");
    EXPECT_EQ(t.zone(0).Self.size(), 0);
    t.expectInStep(t.f.ttHand, 0);
}

TEST(Piles, CuttingCardsClosesEmptiedColumnsAndMovesLaterCardsDown) {
    struct Row {
        int cards, cut;
        QList<QPoint> expected; // first and last card afterwards
        int windowWidth;
        int moveCommands;
    };
    // Cutting card 0 of 9 moves the others one slot back, so the ninth goes from (40, 40) to (90,
    // 320). That empties the left column, and the eight cards left shift from X 90 to X 40.
    // Cutting from 10 leaves 9, which still need two columns, so no width changes and no moves are
    // sent.
    const Row rows[] = {
        {9, 8, {{40, 40}, {40, 320}}, 80, 8}, // the only card of the left column
        {9, 0, {{40, 40}, {40, 320}}, 80, 8}, // every card one slot back, then the column closes
        {5, 0, {{40, 40}, {40, 160}}, 80, 0},
        {10, 3, {{90, 40}, {40, 40}}, 130, 0},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(QString("%1 cut %2").arg(row.cards).arg(row.cut).toStdString());
        PileFixture t;
        const QList<qint32> ids = t.hand(row.cards);
        t.toPile(t.grave(), 3, ids);
        // Read before the cut, because afterwards this index belongs to another card or to none.
        const qint32 cutID = t.zone(3).Self[row.cut].UniqueID;
        const QList<QPoint> before = t.places(3);
        t.mark();
        t.f.VisualCutCard(0, 3, row.cut, true);
        ASSERT_EQ(t.zone(3).Self.size(), row.cards - 1);
        EXPECT_EQ(t.f.FindIndexByID(t.zone(3), cutID), -1);
        EXPECT_EQ(t.places(3).first(), row.expected[0]);
        EXPECT_EQ(t.places(3).last(), row.expected[1]);
        EXPECT_EQ(t.f.PileWindowWidth(t.grave()), row.windowWidth);
        EXPECT_EQ(t.sent("MoveCard").size(), row.moveCommands);
        // The width is sent once, and only when a column closes.
        EXPECT_EQ(t.sent("ResizeArea").size(), row.moveCommands ? 1 : 0);
        t.expectInStep(t.grave(), 3);
        // Only rows whose columns stay put can compare slots, and only if a card followed the cut
        // one. With 10 cut 3, the card from (90, 200) now stands at (90, 160).
        if (row.moveCommands == 0 && row.cut < row.cards - 1)
            EXPECT_EQ(t.places(3)[row.cut], before[row.cut]); // the next card took the slot
    }
}

TEST(Piles, InsertionIndexFollowsTheColumns) {
    QList<QPointF> column; // one column, Y 40, 80, 120
    for (int i = 0; i < 3; ++i)
        column.append(QPointF(40, 40 + 40 * i));
    // Layers run from oldest to newest, so the full right column holds indices 0 to 7 and the left
    // column's card is index 8.
    QList<QPointF> twoColumns; // 8 cards at X 90, the top card at (40, 40)
    for (int i = 0; i < 8; ++i)
        twoColumns.append(QPointF(90, 40 + 40 * i));
    twoColumns.append(QPointF(40, 40));
    struct Row {
        const char *what;
        QList<QPointF> layers;
        int x, y, index;
    };
    // The result is the index the new card would get, from 0 for under the oldest to the list's
    // size for on top. A point that matches no column means on top: X 65 is 25 from the column at
    // 40 and gives 3. A single card differs from a longer column: a point above it gives 1, not 0.
    const Row rows[] = {
        {"above a single card", {{40, 40}}, 40, 20, 1},
        {"below a single card", {{40, 40}}, 40, 60, 2},
        {"on a single card's centre", {{40, 40}}, 40, 40, 1},
        {"above the column", column, 40, 20, 0},
        {"between cards 1 and 2", column, 40, 100, 2},
        {"below the column", column, 40, 130, 3},
        {"beside every column", column, 100, 100, 3},
        {"24 px off the column still matches", column, 64, 100, 2},
        {"25 px off does not", column, 65, 100, 3},
        {"inside the right column", twoColumns, 90, 100, 2},
        {"below the full right column", twoColumns, 90, 340, 8},
        {"below the left column's top card", twoColumns, 40, 60, 9},
    };
    for (const Row &row : rows)
        EXPECT_EQ(PileInsertionIndex(row.layers, row.x, row.y), row.index) << row.what;
}

TEST(Piles, InsertingKeepsEveryCardInItsSlotAndTheLayersInStep) {
    PileFixture t;
    const QList<qint32> ids = t.hand(4);
    t.toPile(t.grave(), 3, ids.mid(0, 3));
    const QList<QPoint> places0 = t.places(3);
    ASSERT_EQ(t.f.FindInsertionIndex(0, 3, 40, 100), 2);

    t.mark();
    // The insertion leaves the card in its source deck, so the test cuts it from the hand itself,
    // looking up its index by identifier.
    ASSERT_TRUE(t.f.VisualInsertCard(0, 3, 1, t.zone(3), t.zone(0), ids[3], false, true));
    t.f.CutCard(0, 0, t.f.FindIndexByID(t.zone(0), ids[3]));
    QList<qint32> order;
    for (const TCard &c : t.zone(3).Self)
        order.append(c.UniqueID);
    // The places belong to the slots, not to the cards: ids[3] takes the second slot, ids[1] and
    // ids[2] move up one index, and only the last card needs a new place, at 160.
    EXPECT_EQ(order, QList<qint32>({ids[0], ids[3], ids[1], ids[2]}));
    EXPECT_EQ(t.places(3).mid(0, 3), places0);
    EXPECT_EQ(t.places(3)[3], QPoint(40, 160));
    t.expectInStep(t.grave(), 3);
    EXPECT_EQ(t.sent(), QStringList({"Chat|Game|Red inserts Bear into their Graveyard from Red's Hand.|"}));

    // Past the top: appended like a new top card, nothing sent for columns.
    const QList<qint32> more = t.hand(5, 200001);
    for (qint32 id : more) {
        t.mark();
        ASSERT_TRUE(t.f.VisualInsertCard(0, 3, 99, t.zone(3), t.zone(0), id, false, false));
        t.f.CutCard(0, 0, t.f.FindIndexByID(t.zone(0), id));
        // This holds for the fifth card too, the pile's ninth, which opens a column. VisualAddCard
        // sends a ResizeArea and eight MoveCard commands for the same step.
        EXPECT_TRUE(t.sent().isEmpty());
    }
    EXPECT_EQ(t.zone(3).Self.size(), 9);
    EXPECT_EQ(t.places(3)[8], QPoint(40, 40));
    EXPECT_EQ(t.places(3)[0], QPoint(90, 40));
    EXPECT_EQ(t.f.PileWindowWidth(t.grave()), 130);
    t.expectInStep(t.grave(), 3);
}

TEST(Piles, FirstInsertedCardAndUnknownCards) {
    PileFixture t;
    const QList<qint32> ids = t.hand(2);
    ASSERT_TRUE(t.f.VisualInsertCard(0, 3, 0, t.zone(3), t.zone(0), ids[0], false, false));
    t.f.CutCard(0, 0, 0);
    // A card inserted into an empty pile stands at (42, 45), not at the (40, 40) of an added one.
    // The card added next keeps that X and stands 40 below, so its place follows from the last
    // card and not from a fixed grid.
    EXPECT_EQ(t.places(3), QList<QPoint>({{42, 45}}));
    t.f.VisualAddCard(t.grave(), t.zone(0), t.zone(3), ids[1], true, true);
    EXPECT_EQ(t.places(3), QList<QPoint>({{42, 45}, {42, 85}}));

    // An identifier the source does not hold makes no card and sends nothing.
    t.mark();
    const QList<TCard> before = t.zone(3).Self;
    EXPECT_FALSE(t.f.VisualInsertCard(0, 3, 1, t.zone(3), t.zone(0), 424242, false, true));
    // Here the card is in the source, so it is the index of -1 that is refused.
    EXPECT_FALSE(t.f.VisualInsertCard(0, 3, -1, t.zone(3), t.zone(3), ids[0], false, true));
    EXPECT_EQ(t.zone(3).Self, before);
    EXPECT_TRUE(t.sent().isEmpty());
    t.expectInStep(t.grave(), 3);
}

TEST(Piles, ChatLinesOfInsertions) {
    struct Row {
        int source;
        bool locked;
        const char *line;
    };
    // A source equal to the target counts as rearranging, and a locked card changes the wording to
    // the top cards. From the Sideboard the line does not name the card; from the Graveyard it
    // does.
    const Row rows[] = {
        {6, false, "Red rearranges cards in their Library."},
        {6, true, "Red rearranges the top cards in their Library."},
        {5, false, "Red moves a card to their Library from Red's Sideboard."},
        {3, false, "Red inserts Bear into their Library from Red's Graveyard."},
    };
    for (const Row &row : rows) {
        PileFixture t;
        t.f.Player[0].Name = "Red";
        const QList<qint32> ids = t.hand(2);
        t.toPile(t.library(), 6, {ids[0]});
        t.zone(6).Self[0].Locked = row.locked;
        // A copy of the deck, so renaming it leaves the zone alone. For sources 5 and 3 it is the
        // hand with that zone's Name and View, which gives the chat line its source without moving
        // a card there first.
        TDeck source = t.zone(row.source == 6 ? 6 : 0);
        source.Name = t.zone(row.source).Name;
        source.View = t.zone(row.source).View;
        const qint32 id = row.source == 6 ? ids[0] : ids[1];
        ASSERT_TRUE(t.f.VisualInsertCard(0, 6, 0, t.zone(6), source, id, false, true));
        EXPECT_EQ(ChatLines(t.f).last(), row.line);
    }
}
