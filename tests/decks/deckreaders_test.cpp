/*
 * Writes small deck files into a temporary card database, loads them with LoadDeckFile and
 * compares the rows, deck name, security code and messages that come back. The extension picks the
 * reader; for the forms that look cards up, the database fills in a missing set and tells known
 * cards from unknown ones. The stored security code is checked by computing it again from rows.
 * Other tests call the format choice, field cleaning, set code and security code functions
 * directly. The last test hands loaded decks to TLoadedDeck, which holds the main and side rows as
 * two models.
 */
#include "decks/DeckReaders.h"
#include "decks/DeckRowsModel.h"
#include "decks/OldDeckProcesses.h"
#include "tests/support/CardFolder.h"

#include <gtest/gtest.h>

namespace {

using Rows = QList<TDeckRow>;

// Expected rows are spelled kind, quantity, name, set. All four are text, so a quantity is
// compared as it was written and not as a number.
TDeckRow md(const char *qty, const char *name, const char *set) {
    return {"MD", qty, name, set};
}
TDeckRow sb(const char *qty, const char *name, const char *set) {
    return {"SB", qty, name, set};
}
TDeckRow cm(const char *text) {
    return TDeckRow::Comment(text);
}

// A small database the reader tests share.
struct DeckFolder : CardFolder {
    // The order of the sets matters: a .mwDeck or .cod card without a set gets the first one, so
    // Island comes back as LEA. Fire is entered without its other half to test the fallback for
    // Fire/Ice, and the Circle has a semicolon where the decks below write a colon.
    DeckFolder() {
        cardWithSets("Lightning Bolt", "LEA, 2ED");
        cardWithSets("Island", "LEA, 2ED, 3ED");
        cardWithSets("Pyroblast", "ICE");
        cardWithSets("Fire", "APC");
        cardWithSets("Circle of Protection; Red", "LEA");
        cardWithSets("R&D's Secret Lair", "UNH");
    }
    // A failed load is reported with the reader's message but does not end the test, so the caller
    // still gets the deck as the reader left it.
    TDeckContents load(const QString &fileName, const QByteArray &content) const {
        TDeckContents deck;
        QString error;
        EXPECT_TRUE(LoadDeckFile(game, write("Decks/" + fileName, content), deck, error)) << error.toStdString();
        return deck;
    }
    // The load must be refused. The message is returned so that the caller can tell one reason for
    // refusal from another.
    QString fail(const QString &fileName, const QByteArray &content) const {
        TDeckContents deck;
        QString error;
        EXPECT_FALSE(LoadDeckFile(game, write("Decks/" + fileName, content), deck, error));
        return error;
    }
};

// EXPECT rather than ASSERT: the fatal macros leave with a plain return, which does not compile in
// a function that returns a value.
qint32 codeOf(const Rows &main, const Rows &side) {
    qint32 code = 0;
    EXPECT_TRUE(GetSecurityCodeFromRows(main, side, code));
    return code;
}

TEST(DeckFiles, ReaderIsChosenByExtension) {
    const struct {
        const char *path;
        TDeckFileFormat format;
    } cases[] = {
        {"/decks/my.decks/list.txt", TDeckFileFormat::Old},
        {"/a.cod/b.mwDeck", TDeckFileFormat::MagicWorkstation},
        {"/a.mwDeck/b.cod", TDeckFileFormat::Cockatrice},
        {"red.txt", TDeckFileFormat::Old},
        {"old.dec", TDeckFileFormat::Old},
        {"new.DECK", TDeckFileFormat::Tessarolde2},
        {"export.csv", TDeckFileFormat::Tessarolde2},
        {"x.mwdeck", TDeckFileFormat::MagicWorkstation},
        {"noextension", TDeckFileFormat::Old},
    };
    for (const auto &c : cases)
        EXPECT_EQ(DeckFileFormat(c.path), c.format) << c.path;
}

TEST(DeckFiles, Tessarolde2DeckRows) {
    DeckFolder db;
    TDeckContents deck = db.load("a.deck", "MD,4,\"Lightning Bolt\",LEA\nSB,2,Pyroblast,ICE\n,,,\n");
    // The line of three commas is kept: it becomes a blank row of the main deck, equal to a
    // default TDeckRow.
    EXPECT_EQ(deck.MainRows, Rows({md("4", "Lightning Bolt", "LEA"), {}}));
    EXPECT_EQ(deck.SideRows, Rows({sb("2", "Pyroblast", "ICE")}));
    EXPECT_FALSE(deck.HasDeckName);
    EXPECT_EQ(deck.SecurityCode, codeOf(deck.MainRows, deck.SideRows));

    // Unquoted names split at the blank; only the first two characters decide
    // the sideboard; no lookup, so unknown cards stay.
    deck = db.load("b.deck", "MD,4,Lightning Bolt,LEA\r\nSBX,1,Nobody,ABC\r SB,1,Foo,ABC\r\nCM,//,\"a, comment\",//");
    // In the first line the blank acts as a separator, so Bolt lands in the set field and LEA, now
    // a fifth field, is dropped. The third line starts with a blank, so its first two characters
    // are not SB and it goes to the main deck, though its kind is stored trimmed as SB. The quoted
    // comma does not split the comment.
    EXPECT_EQ(deck.MainRows, Rows({md("4", "Lightning", "Bolt"), {"SB", "1", "Foo", "ABC"}, cm("a, comment")}));
    EXPECT_EQ(deck.SideRows, Rows({{"SBX", "1", "Nobody", "ABC"}}));

    // An empty file is a valid deck without rows, not an error, and its code is 0.
    deck = db.load("empty.deck", "");
    EXPECT_TRUE(deck.MainRows.isEmpty());
    EXPECT_TRUE(deck.SideRows.isEmpty());
    EXPECT_EQ(deck.SecurityCode, 0);

    // One quantity that is no number refuses the whole file, and the message quotes the text.
    EXPECT_TRUE(db.fail("bad.deck", "MD,four,Forest,LEA\n").contains("four"));
}

// Leading blanks and punctuation go, but a last remaining character is kept, so "((" gives "(" and
// a single blank stays. Quotes and letters outside ASCII are not stripped. In "NaName:me: X",
// taking out the inner "Name:" forms a new one, which must go as well.
TEST(DeckFiles, ClearField) {
    const struct {
        const char *in, *out;
    } cases[] = {
        {"        4 [A] Island", "4 [A] Island"},
        {"Name: Lightning Bolt", "Lightning Bolt"},
        {"-- ..[x]", "x]"},
        {"NaName:me: X", "X"},
        {" ", " "},
        {"((", "("},
        {"\"Quoted\"", "\"Quoted\""},
        {"  Æther", "Æther"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(ClearField(QString::fromUtf8(c.in)), QString::fromUtf8(c.out)) << c.in;
    // Codes that differ in Magic Workstation are translated and others, like M10, pass unchanged.
    // ARE gives an empty code, which makes the reader take the set from the database.
    EXPECT_EQ(MagicWorkstationSetCode("A"), "LEA");
    EXPECT_EQ(MagicWorkstationSetCode("CFX"), "CON");
    EXPECT_EQ(MagicWorkstationSetCode("TSB"), "TSP");
    EXPECT_EQ(MagicWorkstationSetCode("ARE"), "");
    EXPECT_EQ(MagicWorkstationSetCode("M10"), "M10");
}

TEST(DeckFiles, MagicWorkstationDeck) {
    DeckFolder db;
    const TDeckContents deck =
        db.load("burn.mwDeck", "// Deck file for Magic Workstation (http://www.magicworkstation.com)\r\n"
                               "\r\n"
                               "// NAME : Burn\r\n"
                               "        4 [A] Island (2)\r\n"
                               "        2 [ARE] Island\r\n"
                               "        1 [AP] Fire/Ice\r\n"
                               "        1 [CFX] Circle of Protection: Red\r\n"
                               "        4 Lightning Bolt\r\n"
                               "        3 [M10] Unknown Card\r\n"
                               "SB:  2 [7E] Pyroblast\r\n"
                               "SB:1 [TSB] Lightning Bolt\r\n"
                               "SB:  1 [7E] Nobody\r\n");
    // The program's header line and the blank line give no row, while the NAME line stays a
    // comment and sets no name. The "(2)" after Island is dropped. [ARE] and the line without a
    // set both end with the card's first set, LEA. Fire/Ice is not in the database, so its first
    // half is used. The Circle is found despite the semicolon and keeps the colon of the deck. A
    // card that is not found becomes a comment holding its line.
    EXPECT_EQ(deck.MainRows,
              Rows({cm(" NAME : Burn"), md("4", "Island", "LEA"), md("2", "Island", "LEA"), md("1", "Fire", "APC"),
                    md("1", "Circle of Protection: Red", "CON"), md("4", "Lightning Bolt", "LEA"),
                    cm("3 [M10] Unknown Card"), cm("SB: 1 [7E] Nobody")}));
    // The blanks after "SB:" may be two or none. The unknown sideboard card is not here: its
    // comment went to the main rows, with the blanks after "SB:" reduced to one.
    EXPECT_EQ(deck.SideRows, Rows({sb("2", "Pyroblast", "7ED"), sb("1", "Lightning Bolt", "TSP")}));
    EXPECT_EQ(deck.SecurityCode, codeOf(deck.MainRows, deck.SideRows));

    // A database that has the split card keeps it whole.
    db.cardWithSets("Fire ]] Ice", "APC");
    // The database entry writes the slash of the split name as " ]] ", and the row still gets the
    // name as the deck spells it. Without that entry the same line gave plain Fire above.
    EXPECT_EQ(db.load("split.mwDeck", "1 [AP] Fire/Ice\n").MainRows, Rows({md("1", "Fire/Ice", "APC")}));
}

const QByteArray kCockatriceDeck = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                                   "<cockatrice_deck version=\"1\">\n"
                                   "    <deckname>Burn</deckname>\n"
                                   "    <comments>Fast deck</comments>\n"
                                   "    <zone name=\"main\">\n"
                                   "        <card number=\"4\" price=\"0\" name=\"Lightning Bolt\"/>\n"
                                   "        <card number=\"1\" name=\"Unknown Card\"/>\n"
                                   "    </zone>\n"
                                   "    <zone name=\"side\">\n"
                                   "        <card number=\"2\" name=\"Pyroblast\"/>\n"
                                   "    </zone>\n"
                                   "</cockatrice_deck>\n";

TEST(DeckFiles, CockatriceDeckInAnyLayout) {
    DeckFolder db;
    // The file's comments become the first main row. The unknown card becomes a comment that lists
    // number before name, also for the variant that writes the attributes the other way round. The
    // cards take their set from the database, since the main zone's elements carry none.
    const Rows main = {cm("Fast deck"), md("4", "Lightning Bolt", "LEA"), cm("card number=1 name=Unknown Card")};
    const Rows side = {sb("2", "Pyroblast", "ICE")};
    // Each variant must give the same deck, so none of the readings may depend on line breaks,
    // attribute order or on whether a card element closes itself.
    const QByteArray variants[] = {
        kCockatriceDeck,
        // One line, no declaration, attributes in another order, extra ones.
        "<cockatrice_deck version=\"1\"><deckname>Burn</deckname><comments>Fast deck</comments>"
        "<zone name=\"main\"><card name=\"Lightning Bolt\" number=\"4\" price=\"0.25\"/>"
        "<card name=\"Unknown Card\" number=\"1\"/></zone><zone name=\"side\"><card number=\"2\" "
        "name=\"Pyroblast\" setShortName=\"ICE\"/></zone></cockatrice_deck>",
        // Tabs, CR LF, blank lines between and after the cards.
        "<?xml version='1.0' encoding='UTF-8'?>\r\n<cockatrice_deck version=\"1\">\r\n\t<deckname>Burn</deckname>"
        "\r\n\t<comments>Fast deck</comments>\r\n\r\n\t<zone name=\"main\">\r\n\t\t<card number=\"4\" "
        "name=\"Lightning Bolt\"/>\r\n\r\n\t\t<card number=\"1\" name=\"Unknown Card\"></card>\r\n\t</zone>\r\n"
        "\t<zone name=\"side\">\r\n\t\t<card number=\"2\" name=\"Pyroblast\"/>\r\n\r\n\t</zone>\r\n"
        "</cockatrice_deck>\r\n\r\n\r\n",
    };
    for (const QByteArray &file : variants) {
        const TDeckContents deck = db.load("burn.cod", file);
        EXPECT_TRUE(deck.HasDeckName);
        EXPECT_EQ(deck.DeckName, "Burn");
        EXPECT_EQ(deck.MainRows, main);
        EXPECT_EQ(deck.SideRows, side);
        // The code is taken from the expected rows, not from the loaded ones, so a wrong row
        // cannot agree with its own wrong code.
        EXPECT_EQ(deck.SecurityCode, codeOf(main, side));
    }
}

TEST(DeckFiles, CockatriceZonesNamesAndErrors) {
    DeckFolder db;
    // The side zone first: its flag ends with the zone. References are
    // decoded; escaped file names are found; tokens enter no zone.
    TDeckContents deck = db.load("zones.cod", "<cockatrice_deck version=\"1\"><comments></comments>"
                                              "<zone name=\"side\"><card number=\"2\" name=\"Pyroblast\"/></zone>"
                                              "<zone name=\"main\"><card number=\"1\" name=\"R&amp;D&apos;s Secret "
                                              "Lair\"/><card number=\"3\" name=\"Circle of Protection: Red\"/>"
                                              "<card name=\"Island\"/></zone>"
                                              "<zone name=\"tokens\"><card number=\"1\" name=\"Island\"/></zone>"
                                              "</cockatrice_deck>");
    EXPECT_EQ(deck.DeckName, "");
    // HasDeckName is true though the file has no deckname element; a .deck file reports false.
    // TLoadedDeck's shown name depends on this difference.
    EXPECT_TRUE(deck.HasDeckName);
    // The empty comments element adds no row. Island has no number and counts as 1. The tokens
    // zone becomes a comment, and so does its card, although Island is in the database.
    EXPECT_EQ(deck.MainRows, Rows({md("1", "R&D's Secret Lair", "UNH"), md("3", "Circle of Protection: Red", "LEA"),
                                   md("1", "Island", "LEA"), cm("zone name=tokens"), cm("card number=1 name=Island")}));
    EXPECT_EQ(deck.SideRows, Rows({sb("2", "Pyroblast", "ICE")}));

    deck = db.load("main.cod", "<cockatrice_deck><zone name=\"main\"><card number=\"2\" name=\"Island\"/></zone>"
                               "</cockatrice_deck>");
    EXPECT_EQ(deck.MainRows, Rows({md("2", "Island", "LEA")}));
    EXPECT_TRUE(deck.SideRows.isEmpty());

    // Other programs call the side zone "sideboard".
    deck = db.load("other.cod", "<cockatrice_deck><zone name=\"main\"><card number=\"2\" name=\"Island\"/></zone>"
                                "<zone name=\"sideboard\"><card number=\"3\" name=\"Pyroblast\"/></zone>"
                                "</cockatrice_deck>");
    EXPECT_EQ(deck.MainRows, Rows({md("2", "Island", "LEA")}));
    EXPECT_EQ(deck.SideRows, Rows({sb("3", "Pyroblast", "ICE")}));

    // The first 200 bytes end inside the name attribute of the first card, so the XML breaks off
    // after the deck name and comments were already read.
    EXPECT_TRUE(db.fail("cut.cod", kCockatriceDeck.left(200)).startsWith("Error in reading deck"));
    // This one is well-formed XML with a foreign root element and gets a message of its own,
    // unlike the plain text below, which fails as XML.
    EXPECT_TRUE(db.fail("other.cod", "<deck><card number=\"1\" name=\"Island\"/></deck>").contains("no Cockatrice"));
    EXPECT_TRUE(db.fail("text.cod", "4 Island\n").startsWith("Error in reading deck"));
    EXPECT_FALSE(db.fail("quantity.cod", "<cockatrice_deck><zone name=\"main\"><card number=\"x\" name=\"Island\"/>"
                                         "</zone></cockatrice_deck>")
                     .isEmpty());
}

// A row adds its quantity times the sum of its name's bytes, times the weight of its part of the
// deck. AB twice gives 2 * 131 = 262, the MI row 65 and the DI row 66, together 393 main deck
// weights. Comments, blank rows and set codes add nothing.
TEST(DeckFiles, SecurityCode) {
    const Rows main = {md("2", "AB", "X"), cm("CD"), {"MI", "1", "A", ""}, {"DI", "1", "B", ""}, {}};
    qint32 code = 0;
    ASSERT_TRUE(GetSecurityCodeFromRows(main, {}, code));
    EXPECT_EQ(quint32(code), (2 * (65 + 66) + 65 + 66) * MainDeckWeight);
    ASSERT_TRUE(GetSecurityCodeFromRows({}, {sb("3", "A", "")}, code));
    EXPECT_EQ(quint32(code), 3 * 65 * SideboardWeight);
    // With equal weights, moving a card between main deck and sideboard would leave the code
    // unchanged.
    EXPECT_GT(MainDeckWeight, SideboardWeight);
    // Sums wrap at 32 bits; bytes of the UTF-8 name count.
    ASSERT_TRUE(GetSecurityCodeFromRows({md("2147483647", "\xc3\x86", "")}, {}, code));
    // The two bytes add up to 195 + 134 = 329. The expected value is computed unsigned, where
    // wrapping is defined, and the signed code is cast to match.
    EXPECT_EQ(quint32(code), quint32(2147483647u * (0xC3u + 0x86u) * MainDeckWeight));
    QString error;
    EXPECT_FALSE(GetSecurityCodeFromRows({md("4x", "Island", "")}, {}, code, &error));
    EXPECT_TRUE(error.contains("4x"));
    EXPECT_TRUE(GetSecurityCodeFromRows({md("4x", "", "")}, {}, code)); // empty names are not read
}

// A card no table could take (the rule the saved game holds every card to)
// is left out wherever it stands in the deck; the message names its line and
// the rest of the deck, with its code, loads.
TEST(DeckFiles, ACardNoTableCouldTakeIsLeftOutAndItsLineNamed) {
    DeckFolder db;
    db.cardWithSets("Odd Card", "../, LEA"); // its first set would name a folder outside
    // 201 characters are refused, while the split name at the end of this test, 190 + 5 = 195
    // characters, is accepted.
    const QString long201(201, QChar('y'));
    // What must remain in each case below once the bad card is gone, whatever the format.
    const Rows main = {md("4", "Island", "LEA")}, side = {sb("2", "Pyroblast", "ICE")};
    const struct {
        const char *file;
        QByteArray content;
        const char *where; // the message's start
        const char *problem;
    } cases[] = {
        {"name.deck", "MD,4,Island,LEA\nMD,1,a\\b,LEA\nSB,2,Pyroblast,ICE\n", "Line 2 of name.deck (\"a\\b\")",
         "the card name"},
        {"dots.deck", "MD,4,Island,LEA\nSB,2,Pyroblast,ICE\n\nMD,1,Fire/..,APC\n", "Line 4 of dots.deck",
         "the card name"},
        {"long.deck", "MD,4,Island,LEA\nMD,1," + long201.toUtf8() + ",LEA\nSB,2,Pyroblast,ICE\n",
         "Line 2 of long.deck (\"yyyyy", "the card name"},
        {"set.deck", "MD,1,Fire,../../x\nMD,4,Island,LEA\nSB,2,Pyroblast,ICE\n", "Line 1 of set.deck (\"Fire\")",
         "the set code \"../../x\""},
        {"sideset.deck", "MD,4,Island,LEA\nSB,2,Pyroblast,ICE\nSB,1,Fire,A/B\n", "Line 3 of sideset.deck",
         "the set code"},
        {"set.mwDeck", "4 [LEA] Island\r\n1 [..] Fire\r\nSB: 2 [ICE] Pyroblast\r\n", "Line 2 of set.mwDeck (\"Fire\")",
         "the set code \"..\""},
        {"set.cod",
         "<cockatrice_deck>\n<zone name=\"main\">\n<card number=\"4\" name=\"Island\"/>\n"
         "<card number=\"1\" name=\"Odd Card\"/>\n</zone>\n<zone name=\"side\"><card number=\"2\" "
         "name=\"Pyroblast\"/></zone></cockatrice_deck>\n",
         "Line 4 of set.cod (\"Odd Card\")", "the set code \"../\""},
        {"name.dec", "4 Island\n\n1 Fire\\..\\x\nSB: 2 Pyroblast\n", "Line 3 of name.dec", "the card name"},
        {"side.dec", "4 Island\nSB: 2 Pyroblast\nSB: 1 ../Fire\n", "Line 3 of side.dec", "the card name"},
        {"records.dec",
         DeckRecordFile("Burn",
                        {{dltCard, 4, "Island", 0}, {dltCard, 1, "../../etc", 0}, {dltSideboard, 2, "Pyroblast", 0}}),
         "Record 3 of records.dec (\"../../etc\")", "the card name"},
    };
    // Line numbers count blank lines, as in dots.deck and name.dec, and lines of XML in set.cod.
    // In records.dec the deck name takes record 1, so the second card is record 3. In set.cod the
    // bad set comes from the database and not from the deck.
    for (const auto &c : cases) {
        SCOPED_TRACE(c.file);
        const TDeckContents deck = db.load(c.file, c.content);
        // Old decks take their sets from the database: only the cards are compared.
        auto cards = [](Rows rows) {
            rows.removeAll(TDeckRow()); // the blank line of a .deck
            for (TDeckRow &row : rows)
                row.SetCode.clear();
            return rows;
        };
        // The helper works on a copy of the rows, so clearing the sets leaves the loaded deck as
        // it was.
        EXPECT_EQ(cards(deck.MainRows), cards(main));
        EXPECT_EQ(cards(deck.SideRows), cards(side));
        // The code is the deck's as it was loaded.
        EXPECT_EQ(deck.SecurityCode, codeOf(main, side));
        EXPECT_EQ(deck.Messages.size(), 1) << deck.Messages.join('\n').toStdString();
        // value(0) gives an empty string when the list is empty. The checks below then fail
        // instead of reading past the end, as the size check above does not stop the loop.
        const QString message = deck.Messages.value(0);
        EXPECT_TRUE(message.startsWith(c.where)) << message.toStdString();
        EXPECT_TRUE(message.contains(c.problem)) << message.toStdString();
        EXPECT_TRUE(message.endsWith("the card was left out of the deck.")) << message.toStdString();
    }
    // A name as long as the rule allows, with the "/" of a split card, is no
    // bad line: the card stays, told only as one the database lacks.
    const QString split = QString(190, QChar('z')) + "/Half";
    const TDeckContents deck = db.load("fine.deck", "MD,1," + split.toUtf8() + ",LEA\n");
    // A .deck row keeps an unknown card as a card with its set, where the .mwDeck and .cod readers
    // turn it into a comment.
    EXPECT_EQ(deck.MainRows, Rows({{"MD", "1", split, "LEA"}}));
    ASSERT_EQ(deck.Messages.size(), 1);
    EXPECT_TRUE(deck.Messages[0].startsWith("fine.deck: 1 card is not in the Magic card database (\"zzz"))
        << deck.Messages[0].toStdString();
}

TEST(DeckModel, ShowsOneDeckAndKeepsItOnFailure) {
    DeckFolder db;
    TLoadedDeck loaded;
    // A model without cards still shows one blank row, before the first deck as well as after an
    // empty one.
    EXPECT_EQ(loaded.MainRows()->rowCount(), 1);
    EXPECT_EQ(loaded.SideRows()->rowCount(), 1);

    loaded.Assign(db.load("burn.cod", kCockatriceDeck));
    EXPECT_EQ(loaded.DeckName(), "Burn");
    EXPECT_EQ(loaded.MainRows()->rowCount(), 3);
    // Row 1 because the deck's comment takes row 0; column 2 is the name.
    EXPECT_EQ(loaded.MainRows()->data(loaded.MainRows()->index(1, 2)).toString(), "Lightning Bolt");
    const qint32 code = loaded.SecurityCode();
    qint32 again = 0;
    // Computing the code again from the models must give the one taken over with the deck.
    ASSERT_TRUE(loaded.GetSecurityCodeFromLoadedDeck(again));
    EXPECT_EQ(again, code);

    // A broken file changes nothing.
    TDeckContents broken;
    QString error;
    // The load fills a deck of its own and never touches the models. The shown deck survives
    // because Assign is called only after a successful load; a caller must keep that order.
    EXPECT_FALSE(LoadDeckFile(db.game, db.write("Decks/bad.deck", "MD,x,Island,LEA\n"), broken, error));
    EXPECT_EQ(loaded.MainRows()->rowCount(), 3);
    EXPECT_EQ(loaded.SecurityCode(), code);

    // The next deck leaves no row of the last one; a deck without a name
    // keeps the name shown.
    loaded.Assign(db.load("empty.deck", ""));
    EXPECT_EQ(loaded.MainRows()->Rows(), Rows({{}}));
    EXPECT_EQ(loaded.SideRows()->Rows(), Rows({{}}));
    EXPECT_EQ(loaded.DeckName(), "Burn");
    EXPECT_EQ(loaded.SecurityCode(), 0);

    // The appended row comes after the blank one, so removing row 0 takes the blank and leaves
    // Island. Removing the last row brings the blank one back.
    loaded.MainRows()->AppendRow(md("1", "Island", "LEA"));
    loaded.MainRows()->RemoveRowAt(0);
    EXPECT_EQ(loaded.MainRows()->Rows(), Rows({md("1", "Island", "LEA")}));
    loaded.MainRows()->RemoveRowAt(0);
    EXPECT_EQ(loaded.MainRows()->Rows(), Rows({{}}));
}

} // namespace
