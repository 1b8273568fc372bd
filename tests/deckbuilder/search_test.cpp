// The search engine over index columns: operators, whole numbers, all/any
// combination and the filter files' paths.
#include "deckbuilder/Search.h"
#include "support/TempFolder.h"

#include <QRandomGenerator>
#include <QSet>
#include <algorithm>
#include <gtest/gtest.h>
#include <string_view>

using namespace quillmarch;

namespace {

// Six cards; one value per column and card.
TIndexColumns sixCards() {
    // Columns are parallel lists: entry i of each one belongs to card i. The tests below spell out
    // expected names by hand, so changing a value or the order here changes what they must find.
    TIndexColumns c;
    c.cName = {"Ancient Dragon", "Serra Angel", "Shock", "Dragon Whelp", "Island", "Sergeant"};
    c.cType = {"Creature - Dragon", "Creature - Angel", "Instant", "Creature - Dragon", "Basic Land", "Creature"};
    c.cMana = {"7", "5", "1", "4", "0", "X"};
    c.cColor = {"Red", "White", "Red", "Red", "Black", "Blue"};
    c.cSets = {"LEA", "2ED, 4ED", "M10", "LEA, M10", "LEA", "5ED"};
    // The columns set above hold six entries; these are brought to the same length so that a card
    // number is valid in them too. Whole-card text is built here as name, space and type, such as
    // "Shock Instant".
    for (qsizetype i = 0; i < c.cName.size(); ++i) {
        c.cCost.append(QByteArray());
        c.cText.append(QByteArray());
        c.cPower.append(QByteArray());
        c.cTotal.append(c.cName[i] + ' ' + c.cType[i]);
    }
    return c;
}

// A typed value goes in twice, as the row's Value and as its single search text. Rows for a picked
// value are written out in full instead, since their texts differ from the value shown, as
// "Vintage" does from "LEA" and "2ED".
TSearchRow typed(const char *field, const char *op, const char *value) {
    return {field, op, value, {QByteArray(value)}};
}

// Keeps the order of the row numbers, so comparing the result with a list checks the order of the
// hits as well as which cards were found.
QStringList names(const TIndexColumns &c, const QList<qsizetype> &rows) {
    QStringList out;
    for (qsizetype r : rows)
        out.append(QString::fromUtf8(c.cName[r]));
    return out;
}

} // namespace

// A whole number here is an optional single sign followed by at least one digit, and nothing else.
// Leading zeros are fine, while a lone sign, an empty text, a space in front or a trailing letter
// is refused.
TEST(Search, WholeNumbers) {
    const struct {
        const char *text;
        bool integer;
    } rows[] = {{"0", true},  {"+3", true},   {"-12", true}, {"007", true}, {"", false},   {"+", false},
                {"-", false}, {"1.5", false}, {"*", false},  {"X", false},  {" 3", false}, {"3a", false}};
    for (const auto &r : rows)
        EXPECT_EQ(IsInteger(QByteArray(r.text)), r.integer) << r.text;
}

TEST(Search, OperatorTests) {
    // v is the field value in matching case, q as typed or read.
    const struct {
        // The field value is the left operand, so "4" with "3" passes "is greater than". Only q
        // has its letter case folded by the operator test: "CRE" is found in "creature - dragon"
        // because v already arrives in lower case. Operator names must match exactly, so
        // "Contains" and the unknown "matches" pass nothing, even on equal texts. Values that are
        // no number fail both comparisons: an empty value is not less than 5, and twenty nines do
        // not fit 64 bits, so they are not greater than 3.
        const char *op, *v, *q;
        bool passes;
    } rows[] = {
        {"contains", "creature - dragon", "CRE", true},
        {"contains", "creature - dragon", "angel", false},
        {"contains", "anything", "", true},
        {"does not contain", "creature", "cre", false},
        {"does not contain", "", "cre", true},
        {"is", "instant", "Instant", true},
        {"is", "instant", "inst", false},
        {"is not", "instant", "INSTANT", false},
        {"is not", "", "x", true},
        {"is greater than", "4", "3", true},
        {"is greater than", "3", "3", false},
        {"is greater than", "4", "+3", true},
        {"is greater than", "x", "3", false},
        {"is greater than", "*", "0", false},
        {"is greater than", "4", "1.5", false},
        {"is greater than", "99999999999999999999", "3", false},
        {"is less than", "-1", "0", true},
        {"is less than", "", "5", false},
        {"matches", "dragon", "dragon", false},
        {"Contains", "dragon", "dragon", false},
        // Letter case of other scripts is matched too.
        {"contains", "\xc3\xa6ther", "\xc3\x86TH", true},
    };
    for (const auto &r : rows)
        EXPECT_EQ(PassesOperator(r.op, r.v, r.q), r.passes) << r.op << " / " << r.v << " / " << r.q;
}

// The expected lists can be traced through sixCards(). In the "any" case the first row finds
// Sergeant, card 5; the second finds cards 0, 1, 3 and 5, and 5 is already listed, which gives 5,
// 0, 1, 3. In the "all" case Serra Angel has a cost above 3 but is no Dragon, so cards 0 and 3
// remain.
TEST(Search, RowsCombineAllOrAny) {
    const TIndexColumns c = sixCards();
    const struct {
        const char *name;
        QList<TSearchRow> rows;
        // With false a card must pass each row, which holds for every card when there are no rows.
        // With true one passed row is enough, so no rows means no cards.
        bool any;
        QStringList found;
    } cases[] = {
        {"one row, any case",
         {typed("Card Type", "contains", "cre")},
         false,
         {"Ancient Dragon", "Serra Angel", "Dragon Whelp", "Sergeant"}},
        {"all: intersection in index order",
         {typed("Card Type", "contains", "dragon"), typed("Converted Mana Cost", "is greater than", "3")},
         false,
         {"Ancient Dragon", "Dragon Whelp"}},
        {"any: grouped by the first row passed, no repeats",
         {typed("Card Color", "is", "blue"), typed("Card Type", "contains", "creature")},
         true,
         {"Sergeant", "Ancient Dragon", "Serra Angel", "Dragon Whelp"}},
        {"empty value lets every card through",
         {typed("Card Type", "contains", "")},
         false,
         {"Ancient Dragon", "Serra Angel", "Shock", "Dragon Whelp", "Island", "Sergeant"}},
        {"numbers only: X does not pass",
         {typed("Converted Mana Cost", "is less than", "100")},
         false,
         {"Ancient Dragon", "Serra Angel", "Shock", "Dragon Whelp", "Island"}},
        {"unknown field holds nothing", {typed("Flavour", "contains", "a")}, false, {}},
        {"unknown field: is not passes",
         {typed("Flavour", "is not", "a")},
         false,
         {"Ancient Dragon", "Serra Angel", "Shock", "Dragon Whelp", "Island", "Sergeant"}},
        {"picked value: every query line is tried, a card listed once",
         {{"Format", "contains", "Vintage", {"LEA", "2ED"}}},
         false,
         {"Ancient Dragon", "Serra Angel", "Dragon Whelp", "Island"}},
        {"picked value without query lines passes nothing", {{"Format", "contains", "Vintage", {}}}, false, {}},
        {"a Star Trek column in another game's index",
         {typed("Integrity", "is not", "5")},
         false,
         {"Ancient Dragon", "Serra Angel", "Shock", "Dragon Whelp", "Island", "Sergeant"}},
        {"no rows: every card",
         {},
         false,
         {"Ancient Dragon", "Serra Angel", "Shock", "Dragon Whelp", "Island", "Sergeant"}},
        {"no rows, any: nothing", {}, true, {}},
    };
    // The whole lists are compared, so a repeated card or a different order fails just as a
    // missing card does.
    for (const auto &k : cases)
        EXPECT_EQ(names(c, Search(c, "Magic", k.rows, k.any)), k.found) << k.name;
}

// The same row is searched under three game names. The digit 5 stands in the card cost of Ancient
// Dragon ("5RR") and in the converted cost of Serra Angel ("5"), and nowhere else in those two
// columns, so the card found tells which column was read.
TEST(Search, CardCostFollowsTheGame) {
    TIndexColumns c = sixCards();
    c.cCost = {"5RR", "3WW", "R", "3R", "", "XU"};
    const TSearchRow row = typed("Card Cost", "contains", "5");
    EXPECT_EQ(names(c, Search(c, "Magic", {row}, false)), QStringList({"Ancient Dragon"}));
    // "Star Trek" searches the converted cost, other games nothing.
    EXPECT_EQ(names(c, Search(c, "Star Trek", {row}, false)), QStringList({"Serra Angel"}));
    EXPECT_TRUE(Search(c, "Other", {row}, false).isEmpty());
}

TEST(Search, FilterFilesStayInTheirFolder) {
    const QString editor = "/data/Games/Magic/Editor/";
    EXPECT_EQ(FieldsFile(editor, "Card Color"), editor + "Filters/Card Color/Card Color.fields");
    EXPECT_EQ(OperatorsFile(editor, "Card Color"), editor + "Filters/Card Color/Card Color.filters");
    EXPECT_EQ(QueryFile(editor, "Format", "Vintage"), editor + "Filters/Format/Vintage.query");
    // Both kinds of slash and the bare parent folder are refused, for the field name as well as
    // for the picked value. A refused name gives an empty path, and the last check of this test
    // shows that reading an empty path fails.
    for (const char *bad : {"..", "../x", "a/b", "a\\b"}) {
        EXPECT_TRUE(FieldsFile(editor, bad).isEmpty()) << bad;
        EXPECT_TRUE(QueryFile(editor, "Format", bad).isEmpty()) << bad;
    }

    TempFolder t;
    // The three kinds of line end are mixed in one file: CR LF, a lone CR and a lone LF. Each ends
    // one line, CR LF does not leave an empty line between two entries, and the final LF adds no
    // fourth entry.
    t.write("Filters.list", "Whole Card\r\nCard Type\rCard Color\n");
    QStringList lines;
    QString error;
    ASSERT_TRUE(ReadFilterFile(t.path() + "Filters.list", lines, &error));
    EXPECT_EQ(lines, QStringList({"Whole Card", "Card Type", "Card Color"}));
    // A failed read reports through its return value, and the error text names the file. Callers
    // that need no text may pass a null pointer, as the next test does.
    EXPECT_FALSE(ReadFilterFile(t.path() + "Missing.list", lines, &error));
    EXPECT_TRUE(error.contains("Missing.list"));
    EXPECT_FALSE(ReadFilterFile(QString(), lines, &error));
}

TEST(Search, BundledFilterFilesFitTheIndex) {
    // TESS_SOURCE_DIR has to name the source folder when the test runs. Without it the path starts
    // at "/data" and reading the filter list below is expected to fail, which ends the test at
    // once.
    const QString editor = qEnvironmentVariable("TESS_SOURCE_DIR") + "/data/content/Games/Magic/Editor/";
    QStringList fields;
    QString error;
    ASSERT_TRUE(ReadFilterFile(FiltersListFile(editor), fields, &error)) << error.toStdString();
    // Empty columns are enough, because the test asks only whether a field name leads to a column,
    // which is a null pointer check, and not what the column holds.
    const TIndexColumns columns;
    for (const QString &field : fields) {
        EXPECT_NE(FieldColumn(columns, "Magic", field), nullptr) << field.toStdString();
        QStringList values, lines;
        // A field without a readable values file offers nothing to pick, so there are no query
        // files to check for it.
        if (!ReadFilterFile(FieldsFile(editor, field), values, nullptr))
            continue;
        // Every value offered stands for texts of its own.
        for (const QString &value : values)
            EXPECT_TRUE(ReadFilterFile(QueryFile(editor, field, value), lines, nullptr) && !lines.isEmpty())
                << (field + " / " + value).toStdString();
    }
}

// Random values and texts of few letters, so that partial matches, repeats
// and both letter cases occur often: the search finds what the operator test
// on the lower-cased value finds, for every operator, both combinations and
// non-ASCII values too.
TEST(Search, RandomColumnsAgreeWithTheOperatorTest) {
    // The fixed seed makes each run draw the same values, so the round number printed on a failure
    // is enough to get the same case again. Adding or removing a draw shifts all the values after
    // it.
    QRandomGenerator rng(20261217);
    const char letters[] = "abAB -1\xc3\xa6";
    const auto randomText = [&](int maxLength) {
        QByteArray t;
        // The upper bound of bounded() is excluded, hence the plus one: lengths run from 0 to
        // maxLength, and empty texts are among them.
        for (int i = 0, n = rng.bounded(maxLength + 1); i < n; ++i) {
            // The terminating zero is left out, which leaves nine bytes to draw from. Drawing the
            // first byte of the two-byte letter adds its second byte too, while the second byte
            // can also be drawn alone and then is not valid UTF-8. A text can therefore be longer
            // in bytes than the number of draws.
            const int k = rng.bounded(int(sizeof(letters)) - 1);
            t += letters[k];
            if (letters[k] == '\xc3')
                t += '\xa6';
        }
        return t;
    };
    const char *ops[] = {"contains", "does not contain", "is", "is not", "is greater than", "is less than"};
    for (int round = 0; round < 200; ++round) {
        TIndexColumns c;
        for (int i = 0; i < 40; ++i) {
            c.cName.append("Card " + QByteArray::number(i));
            // One round in five has texts of up to 300 draws, the others up to 12, so both long
            // and short values are searched.
            c.cTotal.append(randomText(round % 5 == 0 ? 300 : 12));
            c.cText.append(randomText(4));
            c.cMana.append(QByteArray::number(rng.bounded(-3, 9)));
        }
        QList<TSearchRow> rows;
        // These fields read the columns filled above. A field whose column is still empty must not
        // be added here, since rowPasses below indexes the column by card number.
        const char *fields[] = {"Whole Card", "Card Text", "Converted Mana Cost"};
        for (int r = 0, n = 1 + rng.bounded(3); r < n; ++r) {
            const char *op = ops[rng.bounded(6)];
            const char *field = fields[rng.bounded(3)];
            QList<QByteArray> texts;
            for (int k = 0, m = 1 + rng.bounded(2); k < m; ++k)
                texts.append(std::string_view(op).find("than") != std::string_view::npos
                                 ? QByteArray::number(rng.bounded(-2, 8))
                                 : randomText(3));
            // Value must not be empty, because an empty one lets every card through whatever the
            // texts are, and rowPasses below does not model that. An empty first text is therefore
            // given the Value "x"; the texts alone decide the match.
            rows.append({field, op, QString::fromUtf8(texts[0]).isEmpty() ? "x" : QString::fromUtf8(texts[0]), texts});
        }
        for (const bool any : {false, true}) {
            QList<qsizetype> expected;
            // One text that passes is enough for the row, also with the negative operators: "is
            // not" with the texts "a" and "b" passes every value, since none equals both.
            const auto rowPasses = [&](const TSearchRow &row, qsizetype card) {
                const QList<QByteArray> &column = *FieldColumn(c, "Magic", row.Field);
                for (const QByteArray &text : row.Texts)
                    if (PassesOperator(row.Operator, MatchCase(column[card]), text))
                        return true;
                return false;
            };
            // Rows are the outer loop here, so hits are grouped by the first row a card passes,
            // and the set keeps a later row from listing it again. For "all" the cards are the
            // outer loop, which gives index order.
            if (any) {
                QSet<qsizetype> found;
                for (const TSearchRow &row : rows)
                    for (qsizetype card = 0; card < c.Count(); ++card)
                        if (!found.contains(card) && rowPasses(row, card)) {
                            found.insert(card);
                            expected.append(card);
                        }
            } else {
                for (qsizetype card = 0; card < c.Count(); ++card)
                    if (std::all_of(rows.begin(), rows.end(),
                                    [&](const TSearchRow &row) { return rowPasses(row, card); }))
                        expected.append(card);
            }
            // The assertion ends the test at the first disagreement instead of reporting the
            // rounds after it.
            ASSERT_EQ(Search(c, "Magic", rows, any), expected) << "round " << round << (any ? " any" : " all");
        }
    }
}

namespace {

// What the search must find: each card's value brought to matching case and
// put to the operator test, rows combined all or any as the search does.
QList<qsizetype> searchedOneByOne(const TIndexColumns &c, const QList<TSearchRow> &rows, bool any) {
    const auto rowPasses = [&](const TSearchRow &row, qsizetype card) {
        // An empty Value passes before the operator or the texts are looked at, so even "is
        // greater than" lets every card through then.
        if (row.Value.isEmpty())
            return true;
        // The pointer is used unchecked, so rows given to this function must name a field that
        // exists for "Magic".
        const QList<QByteArray> &column = *FieldColumn(c, "Magic", row.Field);
        for (const QByteArray &text : row.Texts)
            if (PassesOperator(row.Operator, MatchCase(column[card]), text))
                return true;
        return false;
    };
    QList<qsizetype> found;
    // Used for "any" alone, where a card can pass several rows; the other branch visits each card
    // once and cannot repeat it.
    QSet<qsizetype> seen;
    if (any) {
        for (const TSearchRow &row : rows)
            for (qsizetype card = 0; card < c.Count(); ++card)
                if (!seen.contains(card) && rowPasses(row, card)) {
                    seen.insert(card);
                    found.append(card);
                }
    } else {
        for (qsizetype card = 0; card < c.Count(); ++card)
            if (std::all_of(rows.begin(), rows.end(), [&](const TSearchRow &row) { return rowPasses(row, card); }))
                found.append(card);
    }
    return found;
}

} // namespace

// Numbers: a sign and digits, compared as whole numbers of 64 bits, the way
// the byte array conversion reads them; anything else, or a number too long
// for 64 bits, passes neither way.
TEST(Search, NumbersCompareAsTheByteArrayConversionReadsThem) {
    // The limits of 64 bits and their neighbours: 9223372036854775807 is the greatest value that
    // fits, and one more does not. The long run of zeros before 12 shows that the number of digits
    // alone does not decide this. "-0", "+0" and "0" are equal, so none of them is greater or less
    // than another.
    const char *edges[] = {"9223372036854775807",
                           "9223372036854775806",
                           "9223372036854775808",
                           "-9223372036854775808",
                           "-9223372036854775809",
                           "+9223372036854775807",
                           "00000000000000000000000000012",
                           "-0",
                           "+0",
                           "0",
                           "12",
                           "-12",
                           "1.5",
                           "",
                           "+-1",
                           "1 "};
    QList<QByteArray> numbers(std::begin(edges), std::end(edges));
    QRandomGenerator rng(64);
    for (int i = 0; i < 300; ++i) {
        // Takes one of the three characters; the space is trimmed away, so about a third of the
        // numbers have no sign.
        QByteArray n = QByteArray("+- ").mid(rng.bounded(3), 1).trimmed();
        // Up to 21 digits are drawn, while the greatest 64-bit value has 19, so some numbers are
        // too long. Every third number uses the digits 0 and 1 alone, which makes leading zeros
        // frequent and lets some long ones still fit.
        for (int d = 0, length = 1 + rng.bounded(21); d < length; ++d)
            n += char('0' + rng.bounded(i % 3 ? 10 : 2));
        numbers.append(n);
    }
    const auto reference = [](const QByteArray &v, const QByteArray &q, bool greater) {
        bool okV = false, okQ = false;
        const qint64 a = v.toLongLong(&okV), b = q.toLongLong(&okQ);
        // The conversion's own success is not enough, because it skips spaces around the digits;
        // the form is checked as well, for both sides.
        if (!IsInteger(v) || !IsInteger(q) || !okV || !okQ)
            return false;
        return greater ? a > b : a < b;
    };
    TIndexColumns c;
    for (const QByteArray &n : numbers) {
        c.cName.append(n);
        c.cMana.append(n);
    }
    for (int round = 0; round < 40; ++round) {
        // The query comes from the same list, so it is sometimes equal to a value and sometimes no
        // valid number, in which case no card is expected.
        const QByteArray q = numbers[rng.bounded(numbers.size())];
        for (const bool greater : {true, false}) {
            const char *op = greater ? "is greater than" : "is less than";
            QList<qsizetype> expected;
            // Card k holds number k, so the position serves as the expected row number. The
            // operator test is checked against the reference first, then the search over the whole
            // column.
            for (qsizetype k = 0; k < numbers.size(); ++k) {
                ASSERT_EQ(PassesOperator(op, numbers[k], q), reference(numbers[k], q, greater))
                    << numbers[k].constData() << " " << op << " " << q.constData();
                if (reference(numbers[k], q, greater))
                    expected.append(k);
            }
            EXPECT_EQ(Search(c, "Magic", {{"Converted Mana Cost", op, "x", {q}}}, false), expected) << q.constData();
        }
    }
}

// Long values, so that the scan sixteen bytes at a time meets its matches at
// every place and ends in every way; letters whose lower case in Unicode is
// ASCII (the Kelvin sign, the dotted capital I), bytes that are no UTF-8, and
// ASCII signs one bit apart ("@" and "`"); columns as built and as loaded from
// their files. The search finds what the operator test on each value finds.
TEST(Search, ScanAgreesWithTheOperatorTestOnLongAndLoadedValues) {
    TempFolder t;
    QRandomGenerator rng(1612);
    // The first thirteen pieces are plain ASCII, and randomText relies on that count when asked
    // for ASCII only; a new piece must go on the right side of that border and the number be
    // adjusted. "@" and "`", like "[" and "{", differ in the same bit as "A" and "a", so folding
    // case by that bit alone would wrongly make them equal.
    const char *pieces[] = {"a",        "A", "k",        "K",        "z",    "Z",   "@",
                            "`",        "[", "{",        " ",        "-",    "1",   "\xe2\x84\xaa",
                            "\xc4\xb0", "i", "\xc3\xa6", "\xc3\x86", "\xff", "\xc3"};
    const int count = int(std::size(pieces));
    const auto randomText = [&](int maxPieces, int asciiOnly) {
        QByteArray text;
        for (int i = 0, n = rng.bounded(maxPieces + 1); i < n; ++i)
            text += pieces[rng.bounded(asciiOnly ? 13 : count)];
        return text;
    };
    const char *ops[] = {"contains", "does not contain", "is", "is not", "is greater than", "is less than"};
    const char *fields[] = {"Whole Card", "Card Text", "Card Type", "Converted Mana Cost"};
    for (int round = 0; round < 120; ++round) {
        TIndexColumns c;
        for (int i = 0; i < 60; ++i) {
            // Decided for each card, about two in three being ASCII, so one column mixes plain
            // values with others.
            const bool ascii = rng.bounded(3) != 0;
            c.cName.append("Card " + QByteArray::number(i));
            c.cTotal.append(randomText(round % 3 ? 120 : 20, ascii));
            c.cText.append(randomText(40, ascii));
            c.cType.append(randomText(6, ascii));
            // About one card in four gets a short text in place of a number, so the comparisons
            // also meet values they mostly have to refuse.
            c.cMana.append(rng.bounded(4) ? QByteArray::number(rng.bounded(-3, 9)) : randomText(2, true));
            // These columns are not searched, but get one entry for each card so that they match
            // the others in length when the index is written.
            for (QList<QByteArray> *other : {&c.cCost, &c.cSets, &c.cPower, &c.cColor})
                other->append(QByteArray());
        }
        // Odd rounds write the index and search what was read back, even rounds search the columns
        // as built. Replacing c makes the reference below work on the loaded values too.
        if (round % 2) {
            ASSERT_EQ(WriteIndex(IndexFolder(t.path(), "Magic"), c).status, TIndexResult::Done);
            TIndexColumns loaded;
            ASSERT_EQ(LoadIndex(IndexFolder(t.path(), "Magic"), false, loaded, nullptr), TIndexLoad::Loaded);
            ASSERT_EQ(loaded.cTotal, c.cTotal);
            c = loaded;
        }
        QList<TSearchRow> rows;
        for (int r = 0, n = 1 + rng.bounded(3); r < n; ++r) {
            const char *op = ops[rng.bounded(6)];
            QList<QByteArray> texts;
            for (int k = 0, m = 1 + rng.bounded(2); k < m; ++k)
                texts.append(std::string_view(op).find("than") != std::string_view::npos
                                 ? QByteArray::number(rng.bounded(-2, 8))
                                 : randomText(4, rng.bounded(2)));
            // About one row in eight has an empty Value and so passes every card, whatever its
            // operator and texts; searchedOneByOne handles that case first.
            rows.append({fields[rng.bounded(4)], op, rng.bounded(8) ? "x" : "", texts});
        }
        // The same rows are run both ways, and the order of the hits has to agree as well.
        for (const bool any : {false, true})
            ASSERT_EQ(Search(c, "Magic", rows, any), searchedOneByOne(c, rows, any))
                << "round " << round << (any ? " any" : " all");
    }
}
