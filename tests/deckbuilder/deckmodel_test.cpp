// The deck grid's rows: the row-append rule, adding, removing, moving,
// comments and totals, without a window.
#include "deckbuilder/DeckModel.h"
#include "platform/Compat.h"
#include "tests/support/CardFolder.h"

#include <gtest/gtest.h>

using namespace quillmarch;

namespace {

using Rows = QList<TDeckRow>;

Rows rowsOf(const TDeckModel &m) {
    return m.Rows();
}

} // namespace

// The table turns on row count and on the last row's quantity. With two rows, an empty quantity is
// enough to lose the last row, even though the CM row there still has a zone and a name; with
// three rows the same kind of blank row survives and the card goes below it.
TEST(DeckModel, RowAppendRule) {
    const TDeckRow card = DeckRow("MD", "1", "Shock", "M10");
    const struct {
        const char *what;
        Rows before;
        // Index at which the card must land, which is also what PlaceDeckRow returns.
        int filled;
        qsizetype size;
    } cases[] = {
        {"new deck: the single row is filled", {TDeckRow()}, 0, 1},
        {"one filled row: appended", {card}, 1, 2},
        {"two rows, last quantity empty: overwritten", {card, DeckRow("CM", "", "x", "")}, 1, 2},
        {"two rows, last filled: appended", {card, card}, 2, 3},
        {"three rows, last empty: appended, the empty row stays", {card, card, TDeckRow()}, 3, 4},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        // PlaceDeckRow edits the list it is given, so each case works on its own copy.
        Rows rows = c.before;
        EXPECT_EQ(PlaceDeckRow(rows, card), c.filled);
        EXPECT_EQ(rows.size(), c.size);
        EXPECT_EQ(rows[c.filled], card);
        // Size 4 occurs in one case only, the three-row one, where the blank row at index 2 must
        // still be there above the new card.
        if (c.size == 4)
            EXPECT_EQ(rows[2], TDeckRow());
    }
}

// Add and Add Four go up by the amount asked for, but Sideboard goes up by one whatever the
// amount: its case passes 5 and expects SB 1 to become 2. That raised row also keeps its own set,
// LEA, although M10 was selected.
TEST(DeckModel, AddFamilyRaisesOrPlacesRows) {
    const TDeckRow boltMD = DeckRow("MD", "2", "Bolt", "M10");
    const TDeckRow boltSB = DeckRow("SB", "1", "Bolt", "M10");
    const TDeckRow boltMI = DeckRow("MI", "1", "Bolt", "M10");
    const struct {
        const char *what;
        Rows before;
        TAddKind kind;
        const char *card, *set;
        // Copies asked for; 64 bits wide, while the resulting quantity is held to the 32-bit
        // range.
        qint64 amount;
        Rows after;
        // Row the caller should highlight, or -1 when nothing was added.
        int highlight;
    } cases[] = {
        {"new deck", {TDeckRow()}, TAddKind::Add, "Bolt", "M10", 1, {DeckRow("MI", "1", "Bolt", "M10")}, 0},
        {"amount 3 on a new card gives one row of 3",
         {TDeckRow()},
         TAddKind::Add,
         "Bolt",
         "M10",
         3,
         {DeckRow("MI", "3", "Bolt", "M10")},
         0},
        {"amount 0 adds nothing", {TDeckRow()}, TAddKind::Add, "Bolt", "M10", 0, {TDeckRow()}, -1},
        {"no card selected", {boltMD}, TAddKind::Add, "", "M10", 1, {boltMD}, -1},
        {"Add raises MD, not SB",
         {boltMD, boltSB},
         TAddKind::Add,
         "Bolt",
         "M10",
         1,
         {DeckRow("MD", "3", "Bolt", "M10"), boltSB},
         0},
        {"Sideboard raises SB only, of any set",
         {boltMD, DeckRow("SB", "1", "Bolt", "LEA")},
         TAddKind::Sideboard,
         "Bolt",
         "M10",
         5,
         {boltMD, DeckRow("SB", "2", "Bolt", "LEA")},
         1},
        {"Sideboard without an SB row",
         {boltMD},
         TAddKind::Sideboard,
         "Bolt",
         "M10",
         1,
         {boltMD, DeckRow("SB", "1", "Bolt", "M10")},
         1},
        {"another set makes a second row",
         {boltMD},
         TAddKind::Add,
         "Bolt",
         "LEA",
         1,
         {boltMD, DeckRow("MI", "1", "Bolt", "LEA")},
         1},
        {"names compare with letter case",
         {boltMD},
         TAddKind::Add,
         "bolt",
         "M10",
         1,
         {boltMD, DeckRow("MI", "1", "bolt", "M10")},
         1},
        {"Add Four skips the MI row and makes an MD row",
         {boltMI},
         TAddKind::AddFour,
         "Bolt",
         "M10",
         4,
         {boltMI, DeckRow("MD", "4", "Bolt", "M10")},
         1},
        {"Add raises every match; highlight on the last",
         {boltMI, boltSB, boltMD},
         TAddKind::Add,
         "Bolt",
         "M10",
         2,
         {DeckRow("MI", "3", "Bolt", "M10"), boltSB, DeckRow("MD", "4", "Bolt", "M10")},
         2},
        {"a huge amount is one pass",
         {boltMD},
         TAddKind::Add,
         "Bolt",
         "M10",
         2000000000,
         {DeckRow("MD", "2000000002", "Bolt", "M10")},
         0},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        TDeckModel m;
        m.SetRows(c.before);
        // The callback supplies the zone for a new row, here MI throughout. Only plain Add uses
        // the answer: Add Four still makes an MD row and Sideboard an SB row.
        EXPECT_EQ(m.AddCards(c.kind, c.card, c.set, c.amount, [] { return QStringLiteral("MI"); }), c.highlight);
        EXPECT_EQ(rowsOf(m), c.after);
    }
}

// All three rows match the card, so Add has to read the quantity "x" on its way. The first row
// ends at 3, not 2 + 3 = 5, and the last stays at 1: one copy reached the row before the bad one,
// then the error ended the work. Rows changed before the error are not rolled back.
TEST(DeckModel, BadQuantitiesStopAddAfterTheFirstCopyOfEarlierRows) {
    TDeckModel m;
    m.SetRows({DeckRow("MD", "2", "Bolt", "M10"), DeckRow("MD", "x", "Bolt", "M10"), DeckRow("MD", "1", "Bolt", "M10")});
    try {
        m.AddCards(TAddKind::Add, "Bolt", "M10", 3, [] { return QStringLiteral("MD"); });
        // FAIL returns from the test, so the row checks below run only after the error was thrown.
        FAIL() << "no conversion error";
    } catch (const EConvertError &e) {
        EXPECT_TRUE(e.Message().contains("x")) << e.Message().toStdString();
    }
    EXPECT_EQ(rowsOf(m),
              Rows({DeckRow("MD", "3", "Bolt", "M10"), DeckRow("MD", "x", "Bolt", "M10"), DeckRow("MD", "1", "Bolt", "M10")}));

    // Past the 32-bit range: refused, nothing changed.
    m.SetRows({DeckRow("MD", "2147483647", "Bolt", "M10")});
    // 2147483647 + 1 does not fit in 32 bits. The MD row matches, so no new row is needed and the
    // callback's empty zone never reaches the deck.
    EXPECT_THROW(m.AddCards(TAddKind::Add, "Bolt", "M10", 1, [] { return QString(); }), EConvertError);
    EXPECT_EQ(m.Row(0).Quantity, "2147483647");
}

// Each operation reports whether it changed the rows, and a refused one must leave them as they
// were. RemoveCard looks at the zone of row 0 before the row it was asked for: with that zone
// blank, removing row 1 is refused although row 1 is a normal MD row.
TEST(DeckModel, RemoveRemoveAllAndMove) {
    const TDeckRow a = DeckRow("MD", "2", "A", "M10"), b = DeckRow("MD", "1", "B", "M10"), c = DeckRow("SB", "q", "C", "M10");
    const TDeckRow d = DeckRow("MD", "1", "D", "M10");
    const struct {
        const char *what;
        Rows before;
        // Captures nothing and gets a fresh model, so the cases do not depend on their order.
        std::function<bool(TDeckModel &)> op;
        bool changed;
        Rows after;
    } cases[] = {
        {"2 becomes 1", {a, b}, [](TDeckModel &m) { return m.RemoveCard(0); }, true, {DeckRow("MD", "1", "A", "M10"), b}},
        {"1 deletes the row", {a, b}, [](TDeckModel &m) { return m.RemoveCard(1); }, true, {a}},
        {"a non-number counts 0: deleted", {a, c}, [](TDeckModel &m) { return m.RemoveCard(1); }, true, {a}},
        {"an only row is emptied", {b}, [](TDeckModel &m) { return m.RemoveCard(0); }, true, {TDeckRow()}},
        {"blank first zone: nothing, even with cards below",
         {DeckRow("", "1", "A", ""), b},
         [](TDeckModel &m) { return m.RemoveCard(1); },
         false,
         {DeckRow("", "1", "A", ""), b}},
        {"a row past the end", {a}, [](TDeckModel &m) { return m.RemoveCard(4); }, false, {a}},
        {"Remove All ignores the quantity", {a, b}, [](TDeckModel &m) { return m.RemoveRowAt(0); }, true, {b}},
        {"Move Up on row 0", {a, b}, [](TDeckModel &m) { return m.MoveRow(0, -1); }, false, {a, b}},
        {"Move Down on the last row", {a, b}, [](TDeckModel &m) { return m.MoveRow(1, 1); }, false, {a, b}},
        {"Move Up on row 3", {a, b, c, d}, [](TDeckModel &m) { return m.MoveRow(3, -1); }, true, {a, b, d, c}},
        {"a remembered row past the end", {a, b}, [](TDeckModel &m) { return m.MoveRow(5, -1); }, false, {a, b}},
    };
    for (const auto &cs : cases) {
        SCOPED_TRACE(cs.what);
        TDeckModel m;
        m.SetRows(cs.before);
        // The operation runs inside this check, so it must stay ahead of the comparison of the
        // rows.
        EXPECT_EQ(cs.op(m), cs.changed);
        EXPECT_EQ(rowsOf(m), cs.after);
    }
}

TEST(DeckModel, CommentsAndTotals) {
    TDeckModel m;
    m.AddComment("Check mana");
    EXPECT_EQ(rowsOf(m), Rows({TDeckRow::Comment("Check mana")})) << "a new deck's single row is filled";

    // Only the exact codes MD and SB count: MI 1, DI 3 and the lower-case md 5 stay out, leaving 4
    // and 2.
    m.SetRows({DeckRow("MD", "4", "A", "X"), DeckRow("MI", "1", "B", "X"), DeckRow("SB", "2", "C", "X"), DeckRow("DI", "3", "D", "X"),
               DeckRow("md", "5", "E", "X")});
    m.AddComment("Burn");
    EXPECT_EQ(m.Rows().size(), 6);
    EXPECT_EQ(m.Row(5), TDeckRow::Comment("Burn"));
    EXPECT_EQ(TDeckModel::TotalsCaption(m.Totals()), "Deck: 4, Sideboard: 2");
    // Column 1 is the quantity. Text that is no number counts as 0 in the totals instead of
    // raising the error Add gives, so the deck drops from 4 to 0.
    m.setData(m.index(0, 1), "four");
    EXPECT_EQ(TDeckModel::TotalsCaption(m.Totals()), "Deck: 0, Sideboard: 2");

    // A card row under a blanked first zone cell is not overwritten.
    m.SetRows({DeckRow("", "4", "A", "X"), DeckRow("MD", "2", "B", "X")});
    // Neither overwrite rule applies: there is more than one row, and the last one has the
    // quantity 2.
    m.AddComment("kept");
    EXPECT_EQ(rowsOf(m), Rows({DeckRow("", "4", "A", "X"), DeckRow("MD", "2", "B", "X"), TDeckRow::Comment("kept")}));

    // An emptied model holds one blank row, not none, which is the row the next card or comment
    // fills.
    m.Clear();
    EXPECT_EQ(rowsOf(m), Rows({TDeckRow()}));
    EXPECT_EQ(TDeckModel::TotalsCaption(m.Totals()), "Deck: 0, Sideboard: 0");
}
