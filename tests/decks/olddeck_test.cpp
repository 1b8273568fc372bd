/*
 * Checks the scrambled strings of old deck files and the two forms of those files, binary records
 * and plain text. A deck name yields a key, the key scrambles a string into printable characters,
 * and the result must fit a field of 40. The deck tests write a file, load it through LoadDeckFile
 * and compare the rows, and some also read it with OldDeck to look at single lines before they
 * become rows. The card database decides a card's kind and its set when the line gives none, while
 * Expansions.txt turns set numbers into codes.
 */
#include "decks/DeckReaders.h"
#include "decks/OldDeckProcesses.h"
#include "decks/OldEncryption.h"
#include "tests/support/CardFolder.h"

#include <gtest/gtest.h>

namespace {

using Rows = QList<TDeckRow>;

TEST(Scrambler, RoundTripsNamesThatFitTheField) {
    const QByteArray alphabet = "Lightning Bolt: Æther & Co.!";
    for (const quint16 key : {quint16(0), CreateKey("Burn"), CreateKey("")}) {
        for (int n : {0, 1, 2, 3, 26, 27}) {
            const QByteArray plain = alphabet.left(n);
            const QByteArray stored = XEncryptStr(key, plain);
            // Four characters come first, then four for every three bytes or part of three. 1 byte
            // gives 4 + 4 = 8, and 26 and 27 bytes both give 4 + 36 = 40, which just fills the
            // field.
            EXPECT_EQ(stored.size(), 4 + 4 * ((n + 2) / 3)) << n;
            for (char c : stored)
                EXPECT_TRUE(c > 32 && c < 127) << "stored form is printable";
            EXPECT_EQ(XDecryptStr(key, stored), plain);
            EXPECT_EQ(XDecryptStr(key, stored + "ab"), plain) << "a partial group is ignored";
            // An empty string is left out because its stored form has nothing after the first four
            // characters, so both sides would be equal.
            if (n > 0)
                EXPECT_NE(stored.mid(4), plain);
        }
    }
    // 28 characters need 44 stored ones: cut to the field, the name is cut.
    const QByteArray long28 = "ABCDEFGHIJKLMNOPQRSTUVWXYZab";
    const quint16 key = CreateKey("Deck");
    // Cutting 44 characters to 40 drops the last group of four, which holds only the 28th
    // character. The 27 before it must come back intact.
    EXPECT_EQ(XDecryptStr(key, XEncryptStr(key, long28).left(40)), long28.left(27));
    EXPECT_NE(CreateKey("Burn"), CreateKey("Burm"));
    EXPECT_EQ(DecryptStr(key, EncryptStr(key, "Island")), "Island");
}

// Three bytes are 24 bits, split into four values of six. Each input sets the bits of one value
// and leaves the others 0, so subtracting a zero value removes whatever is added to make the
// characters printable and leaves 63. In the second input the value spans two bytes: the low two
// bits of 0x03 and the high four of 0xF0.
TEST(Scrambler, PacksSixBitsMostSignificantFirst) {
    const T4Bytes top = Bytes3To4({0xFC, 0x00, 0x00});
    const T4Bytes second = Bytes3To4({0x03, 0xF0, 0x00});
    const T4Bytes last = Bytes3To4({0x00, 0x00, 0x3F});
    EXPECT_EQ(top[0] - top[1], 63);
    EXPECT_EQ(second[1] - second[0], 63);
    EXPECT_EQ(last[3] - last[0], 63);
    for (const T3Bytes b : {T3Bytes{1, 2, 3}, T3Bytes{255, 0, 128}, T3Bytes{0xA5, 0x5A, 0xFF}})
        EXPECT_EQ(Bytes4To3(Bytes3To4(b)), b);
}

struct OldDeckFolder : CardFolder {
    // The third argument is the card's type, which decides the row's kind: Mission gives MI,
    // Dilemma gives DI, but "Mission - Planet" stays MD. The position of a line in Expansions.txt
    // is its set number, counted from 1, so 3 means 2ED.
    OldDeckFolder() {
        cardWithSets("Lightning Bolt", "LEA, 2ED, 4ED");
        cardWithSets("Pyroblast", "ICE");
        cardWithSets("Outpost", "PRM", "Mission");
        cardWithSets("Planet", "PRM", "Mission - Planet");
        cardWithSets("Trap", "PRM", "Dilemma");
        write("Games/Magic/Expansions/Expansions.txt", "LEA Alpha\nLEB Beta\n2ED Unlimited\n");
    }
};

TEST(OldDecks, RecordForm) {
    OldDeckFolder db;
    const QList<TDeckLine> lines = {
        {dltCard, 4, "Lightning Bolt", 3}, {dltComment, 0, "missions next", 0},
        {dltCard, 1, "Outpost", 0},        {dltCard, 1, "Planet", 0},
        {dltCard, 2, "Trap", 1},           {dltSideboard, 2, "Pyroblast", 0},
        {dltNull, 9, "ignored", 0},
    };
    // The four extra bytes make no whole record and must be ignored: the line count below stays at
    // 8.
    const QString path = db.write("Decks/burn.dec", DeckRecordFile("Burn", lines) + "junk");
    TDeckContents deck;
    QString error;
    ASSERT_TRUE(LoadDeckFile(db.game, path, deck, error)) << error.toStdString();
    EXPECT_EQ(deck.DeckName, "Burn");
    // A set number wins over the database: Trap has number 1 and gets LEA, though its card lists
    // only PRM. Number 0 takes the set from the card. The dltNull line gives no row.
    EXPECT_EQ(deck.MainRows, Rows({{"MD", "4", "Lightning Bolt", "2ED"},
                                   TDeckRow::Comment("missions next"),
                                   {"MI", "1", "Outpost", "PRM"},
                                   {"MD", "1", "Planet", "PRM"},
                                   {"DI", "2", "Trap", "LEA"}}));
    EXPECT_EQ(deck.SideRows, Rows({{"SB", "2", "Pyroblast", "ICE"}}));
    EXPECT_TRUE(deck.Messages.isEmpty());

    OldDeck old;
    ASSERT_TRUE(old.LoadFromFile(path));
    ASSERT_EQ(old.GetLinesCount(), 8);
    EXPECT_EQ(old.GetLines(1).LineType, dltDeckName);
    EXPECT_EQ(old.GetLines(8).Qty, 9);
    EXPECT_EQ(GetSecurityCode(old), deck.SecurityCode);
    // The line of no kind counts at the sideboard weight.
    qint32 rowsCode = 0;
    ASSERT_TRUE(GetSecurityCodeFromRows(deck.MainRows, deck.SideRows, rowsCode));
    // The difference is taken unsigned because the codes wrap at 32 bits. It shows that the stored
    // code covers a line that no row displays, so a code computed from the rows alone differs for
    // such a deck.
    EXPECT_EQ(quint32(deck.SecurityCode) - quint32(rowsCode), SecurityCodeTerm("ignored", 9, SideboardWeight));

    // An unnamed deck shows the start of its path.
    const QString unnamed = db.write("Decks/a-rather-long-folder-name/unnamed.dec", DeckRecordFile("", lines));
    ASSERT_TRUE(LoadDeckFile(db.game, unnamed, deck, error));
    EXPECT_EQ(deck.DeckName, unnamed.left(40));
    EXPECT_EQ(deck.MainRows.first().Name, "Lightning Bolt");
}

TEST(OldDecks, TextForm) {
    OldDeckFolder db;
    TDeckContents deck;
    QString error;
    const QString path =
        db.write("Decks/burn.txt", "  //NAME: Burn\n// sideboard follows\r\n\n4 Lightning Bolt\rsb: 2 Pyroblast \n");
    ASSERT_TRUE(LoadDeckFile(db.game, path, deck, error)) << error.toStdString();
    EXPECT_TRUE(deck.HasDeckName);
    EXPECT_EQ(deck.DeckName, "Burn");
    // The NAME line gives the deck name and no row. Lightning Bolt gets 4ED, the last set of its
    // card, where the .mwDeck and .cod readers take the first. The content mixes CR, LF and CR LF,
    // and the lower case "sb:" counts too.
    EXPECT_EQ(deck.MainRows, Rows({TDeckRow::Comment(" sideboard follows"), {"MD", "4", "Lightning Bolt", "4ED"}}));
    EXPECT_EQ(deck.SideRows, Rows({{"SB", "2", "Pyroblast", "ICE"}}));

    const struct {
        const char *line;
        quint8 type;
        qint16 qty;
        const char *text;
    } lines[] = {
        {"// NAME: Burn", dltComment, -1, " NAME: Burn"},
        {"//NAME:Burn", dltComment, -1, "NAME:Burn"},
        {"SB:   3   Shock  ", dltSideboard, 3, "Shock"},
        {"70000 Island", dltCard, 4464, "Island"},
        {"1 Abcdefghijklmnopqrstuvwxyz Abcdefghijklmnopqr", dltCard, 1, "Abcdefghijklmnopqrstuvwxyz Abcdefghijklm"},
    };
    // Without a blank right after the slashes and another after the colon, a NAME line is an
    // ordinary comment with quantity -1. Quantities wrap at 16 bits: 70000 - 65536 = 4464. Names
    // are cut at 40 characters, here 26 letters, a blank and 13 more.
    for (const auto &c : lines) {
        OldDeck old;
        ASSERT_TRUE(old.OldLoadFromBytes(c.line));
        ASSERT_EQ(old.GetLinesCount(), 1) << c.line;
        EXPECT_EQ(old.GetLines(1).LineType, c.type) << c.line;
        EXPECT_EQ(old.GetLines(1).Qty, c.qty) << c.line;
        EXPECT_EQ(old.GetLines(1).Text, c.text) << c.line;
    }

    const struct {
        const char *content, *error;
    } failures[] = {
        {"4\tForest\n", "Error in reading deck."},
        {"SB:4\tForest\n", "Error in reading deck."},
        {"4 Forest\nx Island\n", "\"x\" is not a valid integer value"},
        {"\x02\x01\x04Island\x01", "it holds a control character (code 2) on line 1, so it is no text file"},
        {"4 Forest\n2 Is\x1bland\n", "it holds a control character (code 27) on line 2, so it is no text file"},
    };
    // One bad line refuses the whole deck, even after a good one. A tab in place of the blank
    // gives the general message and is not reported as a control character. The name set
    // beforehand shows that a failed load leaves the caller's deck alone.
    for (const auto &c : failures) {
        deck = {};
        deck.DeckName = "previous";
        EXPECT_FALSE(LoadDeckFile(db.game, db.write("Decks/bad.dec", c.content), deck, error));
        EXPECT_EQ(error, c.error);
        EXPECT_EQ(deck.DeckName, "previous");
    }
}

TEST(OldDecks, UnknownExpansionsAreReportedNotFatal) {
    OldDeckFolder db;
    TDeckContents deck;
    QString error;
    // Expansions.txt has three lines, so 7 and 8 name no set. Those cards stay in the deck with an
    // empty set and one message each, while number 1 still gives LEA.
    const QString path = db.write("Decks/sets.dec", DeckRecordFile("Sets", {{dltCard, 1, "Lightning Bolt", 7},
                                                                            {dltCard, 2, "Lightning Bolt", 8},
                                                                            {dltSideboard, 1, "Pyroblast", 1}}));
    ASSERT_TRUE(LoadDeckFile(db.game, path, deck, error));
    EXPECT_EQ(deck.MainRows, Rows({{"MD", "1", "Lightning Bolt", ""}, {"MD", "2", "Lightning Bolt", ""}}));
    EXPECT_EQ(deck.SideRows, Rows({{"SB", "1", "Pyroblast", "LEA"}}));
    ASSERT_EQ(deck.Messages.size(), 2);
    EXPECT_TRUE(deck.Messages[0].contains("Unknown expansion number 7"));

    QFile::remove(db.temp.path() + "Games/Magic/Expansions/Expansions.txt");
    ASSERT_TRUE(LoadDeckFile(db.game, path, deck, error));
    // Without the file no number can be resolved, yet there is a single message about the file and
    // not one for each of the three lines.
    ASSERT_EQ(deck.Messages.size(), 1);
    EXPECT_TRUE(deck.Messages[0].contains("missing"));
}

} // namespace
