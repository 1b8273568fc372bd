/*
 * Checks number and truth-value conversion, one-based string cutting, rounding, line splitting and
 * comma text against fixed inputs and results. A failed conversion throws EConvertError, while
 * StrToIntDef returns the caller's default. Comma text is tested in both directions, and the
 * splitting of bytes is compared with the splitting of characters on random input.
 */
#include "platform/Compat.h"

#include <QRandomGenerator>
#include <gtest/gtest.h>

TEST(Compat, StrToIntAcceptsDecimalAndRejectsTheRest) {
    struct Row {
        const char *text;
        bool ok;
        qint32 value;
    };
    // A dollar sign starts hexadecimal, so $1F is 1*16+15 = 31. Blanks around the number are
    // allowed, and 2147483648, one above the 32-bit limit, is refused, not wrapped. The lowest
    // value is written as a subtraction because 2147483648 does not fit a 32-bit int.
    const Row rows[] = {
        {"0", true, 0},
        {"42", true, 42},
        {"-7", true, -7},
        {"+3", true, 3},
        {" 12 ", true, 12},
        {"$1F", true, 31},
        {"2147483647", true, 2147483647},
        {"-2147483648", true, -2147483647 - 1},
        {"", false, 0},
        {"abc", false, 0},
        {"12a", false, 0},
        {"1.5", false, 0},
        {"-", false, 0},
        {"2147483648", false, 0},
        {"70000", true, 70000},
        {"\xd9\xa3", false, 0},
    };
    for (const Row &r : rows) {
        SCOPED_TRACE(r.text);
        if (r.ok)
            EXPECT_EQ(StrToInt(QString::fromUtf8(r.text)), r.value);
        else
            EXPECT_THROW(StrToInt(QString::fromUtf8(r.text)), EConvertError);
        // No row holds -99, so a returned default cannot be mistaken for a parsed number.
        EXPECT_EQ(StrToIntDef(QString::fromUtf8(r.text), -99), r.ok ? r.value : -99);
    }
}

TEST(Compat, BooleansReadAsNumbersOrWordsAndWriteMinusOne) {
    struct Row {
        const char *text;
        int result;
    }; // -1 = conversion error
    // Numbers other than 0 read as true, so the -1 that BoolToStr writes reads back as true.
    const Row rows[] = {{"0", 0},    {"1", 1},     {"-1", 1},   {"5", 1}, {"true", 1},
                        {"TRUE", 1}, {"False", 0}, {"yes", -1}, {"", -1}};
    for (const Row &r : rows) {
        SCOPED_TRACE(r.text);
        if (r.result < 0)
            EXPECT_THROW(StrToBool(r.text), EConvertError);
        else
            EXPECT_EQ(StrToBool(r.text), r.result == 1);
    }
    EXPECT_EQ(BoolToStr(true), "-1");
    EXPECT_EQ(BoolToStr(false), "0");
}

TEST(Compat, PosCopyDeleteKeepOneBasedEdgeCases) {
    EXPECT_EQ(Pos(QString(""), QString("abc")), 0);
    EXPECT_EQ(Pos(QString("b"), QString("abc")), 2);
    EXPECT_EQ(Pos(QByteArray("c"), QByteArray("abc")), 3);
    EXPECT_EQ(Pos(QString("x"), QString("abc")), 0);
    EXPECT_EQ(Copy(QString("abcdef"), 2, 3), "bcd");
    // Copy takes a start of 0 as 1, while Delete below does nothing with it.
    EXPECT_EQ(Copy(QString("abcdef"), 0, 2), "ab");
    EXPECT_EQ(Copy(QString("abcdef"), 3, 0), "");
    EXPECT_EQ(Copy(QString("abcdef"), 3, -1), ""); // not "the rest"
    EXPECT_EQ(Copy(QString("abcdef"), 7, 1), "");
    EXPECT_EQ(Copy(QString("abcdef"), 5, 100), "ef");
    QString s = "abcdef";
    Delete(s, 5, 10);
    EXPECT_EQ(s, "abcd");
    Delete(s, 0, 2);
    EXPECT_EQ(s, "abcd");
    Delete(s, 1, 1);
    EXPECT_EQ(s, "bcd");
}

TEST(Compat, RoundsHalvesToEven) {
    // A half goes to the even neighbour, so 1.5 and 2.5 both give 2.
    EXPECT_EQ(RoundHalfEven(0.5), 0);
    EXPECT_EQ(RoundHalfEven(1.5), 2);
    EXPECT_EQ(RoundHalfEven(2.5), 2);
    EXPECT_EQ(RoundHalfEven(-2.5), -2);
    EXPECT_EQ(RoundHalfEven(2.6), 3);
}

TEST(Compat, SplitLinesHandlesEveryLineEnding) {
    EXPECT_EQ(SplitLines(QString("a\r\nb\nc\rd")), QStringList({"a", "b", "c", "d"}));
    // A final line end adds no empty line, but an empty line between two others is kept.
    EXPECT_EQ(SplitLines(QString("a\n")), QStringList({"a"}));
    EXPECT_EQ(SplitLines(QString("a\n\nb")), QStringList({"a", "", "b"}));
    EXPECT_TRUE(SplitLines(QString()).isEmpty());
}

TEST(Compat, CommaTextRoundTrips) {
    EXPECT_EQ(ReadCommaText("MD,4,Forest,LEA"), QStringList({"MD", "4", "Forest", "LEA"}));
    EXPECT_EQ(ReadCommaText("MD,1,\"Llanowar Elves\",M10"), QStringList({"MD", "1", "Llanowar Elves", "M10"}));
    EXPECT_EQ(ReadCommaText("a b"), QStringList({"a", "b"}));
    EXPECT_EQ(ReadCommaText("a,,b"), QStringList({"a", "", "b"}));
    // The empty last cell is written as a bare trailing comma, which the reader must count as one
    // more cell.
    const QStringList tricky = {"plain", "with blank", "with,comma", "with \"quote\"", ""};
    EXPECT_EQ(ReadCommaText(WriteCommaText(tricky)), tricky);
    EXPECT_EQ(WriteCommaText({"a b", "c"}), "\"a b\",c");
}

// Deck rows are written and read as comma text: empty cells bare, a blank
// ends an unquoted cell, missing cells stay missing.
TEST(Compat, CommaTextDeckRows) {
    EXPECT_EQ(WriteCommaText({"MD", "4", "Lightning Bolt", "LEA"}), "MD,4,\"Lightning Bolt\",LEA");
    EXPECT_EQ(WriteCommaText({"", "", "", ""}), ",,,");
    EXPECT_EQ(WriteCommaText({"a\tb", "say \"hi\"", "x,y"}), "\"a\tb\",\"say \"\"hi\"\"\",\"x,y\"");
    // Three commas make four empty cells, but an empty line makes none. Without quotes, Lightning
    // Bolt splits in two and the row has five cells instead of four.
    const struct {
        const char *line;
        QStringList cells;
    } cases[] = {
        {",,,", {"", "", "", ""}},
        {"", {}},
        {"MD,4,Lightning Bolt,LEA", {"MD", "4", "Lightning", "Bolt", "LEA"}},
        {"  SB , 2 ,\"Say \"\"Hi\"\"\", ICE ", {"SB", "2", "Say \"Hi\"", "ICE"}},
        {"MD,4", {"MD", "4"}},
        {"\"a,b\",c", {"a,b", "c"}},
    };
    for (const auto &c : cases)
        EXPECT_EQ(ReadCommaText(QString::fromUtf8(c.line)), c.cells) << c.line;
}

// Byte text takes a faster way when it holds no carriage return; both ways
// cut as the character text does, at random positions of every line ending.
TEST(Compat, SplitLinesOfBytesCutsAsTextDoes) {
    QRandomGenerator rng(31);
    const char pieces[] = "ab\n\r";
    for (int round = 0; round < 2000; ++round) {
        QByteArray bytes;
        // The carriage return is the fourth piece, at index 3; odd rounds draw below 3, leave it
        // out and so take the faster way.
        const bool withReturns = round % 2 == 0;
        for (int i = 0, n = rng.bounded(30); i < n; ++i)
            bytes += pieces[rng.bounded(withReturns ? 4 : 3)];
        QStringList fromBytes;
        for (const QByteArray &line : SplitLines(bytes))
            fromBytes.append(QString::fromLatin1(line));
        // Latin-1 turns each byte into one character, so both overloads must cut at the same
        // positions.
        ASSERT_EQ(fromBytes, SplitLines(QString::fromLatin1(bytes))) << bytes.toHex().constData();
    }
}
