// The deck builder's deck files on real files: the .deck/.csv writer, save
// and load round trips (also through the table program's .deck reader), the
// reader chosen by the path, and where each format's rows land in the grid.
#include "deckbuilder/DeckFiles.h"
#include "decks/DeckNotes.h"
#include "decks/DeckReaders.h"
#include "decks/OldDeckProcesses.h"
#include "platform/FileDialogFilter.h"
#include "tests/support/CardFolder.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <gtest/gtest.h>

using namespace quillmarch;

namespace {

using Rows = QList<TDeckRow>;

// Builds a small game folder of known cards on disk, then pins what the deck code writes, reads
// and reports for it. The test tables pair file contents with the rows, name or message expected.
// read() writes the content into the folder and passes its path to ReadGridDeck, while refused()
// takes the path of a file that must fail. Expected set codes depend on the constructor's data:
// the order of a card's sets and the line order of Expansions.txt. Several tests load the same
// file again through the table program's loader, which holds both programs to the same rows and
// notes.
struct DeckFolder : CardFolder {
    DeckFolder() {
        // The order of the sets matters. Old text decks name no set and get the card's last one,
        // here M10, while Cockatrice decks get the first, here LEA. Reordering this list changes
        // the rows expected further down.
        cardWithSets("Lightning Bolt", "LEA, 2ED, M10", "Instant");
        cardWithSets("Naturalize", "ONS, M10", "Instant");
        cardWithSets("Pyroblast", "ICE", "Instant");
        // The type Mission is what turns a main deck row for this card into code MI instead of MD
        // when an old deck is read.
        cardWithSets("Earth Mission", "PRE", "Mission");
        card("Bare", "Name: Bare\n");
        write("Games/Magic/Expansions/Expansions.txt", "LEA Alpha\nM10 Magic 2010\n");
    }
    TGridDeck read(const QString &relative, const QByteArray &content, bool expectRead = true) const {
        const QString path = write(relative, content);
        TGridDeck deck;
        QString error;
        // EXPECT rather than ASSERT, because GoogleTest's fatal checks cannot be used in a
        // function that returns a value. After an unexpected result the deck is still returned, so
        // the caller's comparisons run and report as well.
        EXPECT_EQ(ReadGridDeck(game, path, deck, error), expectRead) << error.toStdString();
        return deck;
    }
    // The message for a file that is refused; the deck in hand is kept.
    QString refused(const QString &path) const {
        // The deck starts with a marker name and its default rows. After the refusal the name must
        // still be there and the rows must be one blank row, so a reader that fills the deck
        // before it finds the error is caught here.
        TGridDeck deck;
        deck.DeckName = "kept";
        QString error;
        EXPECT_FALSE(ReadGridDeck(game, path, deck, error));
        EXPECT_EQ(deck.DeckName, "kept");
        EXPECT_EQ(deck.Rows, QList<TDeckRow>{TDeckRow()});
        return error;
    }
};

} // namespace

TEST(DeckFiles, WriterBytesAndRoundTrips) {
    // The rows take the writer through its quoting: a name with a space, one without, a comment, a
    // blank row, a name holding a comma and quotes, and one with a tab and an empty set.
    const Rows rows = {DeckRow("MD", "4", "Lightning Bolt", "M10"),
                       DeckRow("SB", "2", "Naturalize", "M10"),
                       TDeckRow::Comment("Check mana"),
                       TDeckRow(),
                       DeckRow("MD", "1", "Kongming, \"Sleeping Dragon\"", "PTK"),
                       DeckRow("MD", "1", "Æther\tVial", "")};
    // Text with a space, tab, comma or quote is quoted and inner quotes are doubled, while
    // Naturalize stays bare. A blank row still writes its three commas, and an empty set leaves
    // the line ending in a comma.
    const QByteArray golden = "MD,4,\"Lightning Bolt\",M10\nSB,2,Naturalize,M10\nCM,//,\"Check mana\",//\n,,,\n"
                              "MD,1,\"Kongming, \"\"Sleeping Dragon\"\"\",PTK\nMD,1,\"Æther\tVial\",\n";
    EXPECT_EQ(DeckFileBytes(rows), golden);

    DeckFolder f;
    QString error;
    const QString path = f.temp.path() + "Decks/Burn.deck";
    // The folder has to exist before the write: WriteDeckFile fails when it is missing, as the
    // last check of this test shows.
    QDir().mkpath(f.temp.path() + "Decks");
    ASSERT_TRUE(WriteDeckFile(path, DeckFileBytes(rows), error)) << error.toStdString();
    EXPECT_EQ(f.temp.read("Decks/Burn.deck"), golden);

    TGridDeck back;
    ASSERT_TRUE(ReadGridDeck(f.game, path, back, error));
    EXPECT_EQ(back.Rows, rows) << "same rows, the sideboard row among the others";
    EXPECT_EQ(DeckFileBytes(back.Rows), golden);

    // The table program reads the same rows, its sideboard apart, but for a
    // card no table could hold (a tab in its name): that one is left out and
    // its line named.
    TDeckContents table;
    ASSERT_TRUE(LoadTessarolde2Deck(path, table, error)) << error.toStdString();
    // The main rows come first and the sideboard rows after them, so rows[1], second in the file,
    // is expected last. rows[5], the name with the tab, is absent.
    EXPECT_EQ(table.MainRows + table.SideRows, Rows({rows[0], rows[2], rows[3], rows[4], rows[1]}));
    ASSERT_EQ(table.Messages.size(), 1);
    EXPECT_TRUE(table.Messages[0].startsWith("Line 6 of Burn.deck (\"Æther?Vial\"): the card name is not acceptable"))
        << table.Messages[0].toStdString();

    // A file that cannot be written is reported and an existing one kept.
    EXPECT_FALSE(WriteDeckFile(f.temp.path() + "missing/folder/x.deck", DeckFileBytes(rows), error));
    EXPECT_TRUE(error.contains("missing/folder")) << error.toStdString();
}

TEST(DeckFiles, PathRules) {
    // These cases fix the precedence between endings. A .cod in a folder name outranks the .deck
    // at the end of the path, and .csv.deck goes to the .deck reader, not to Export. Letter case
    // counts: .DECK finds no reader.
    const struct {
        const char *path;
        TGridDeckReader reader;
    } readers[] = {
        {"/d/Burn.mwDeck", TGridDeckReader::MagicWorkstation},
        {"/d/Burn.cod", TGridDeckReader::Cockatrice},
        {"/d/Burn.deck", TGridDeckReader::Tessarolde2},
        {"/d/Burn.dec", TGridDeckReader::Old},
        {"/d/x.cod/Burn.deck", TGridDeckReader::Cockatrice},
        {"/d/Burn.DECK", TGridDeckReader::None},
        {"/d/Burn.txt", TGridDeckReader::Old},
        {"/d/Burn.csv", TGridDeckReader::Export},
        {"/d/Burn.csv.deck", TGridDeckReader::Tessarolde2},
    };
    for (const auto &r : readers)
        EXPECT_EQ(GridDeckReader(r.path), r.reader) << r.path;

    // The extension is added only when the chosen path does not contain it yet. Here case is
    // ignored, so Burn.DECK stays as it is, and a match in the middle is enough, as in
    // my.deck.backup. Another extension is never replaced: Burn.deck saved as .csv becomes
    // Burn.deck.csv.
    const struct {
        const char *chosen, *extension, *saved;
    } saves[] = {
        {"/d/Burn", ".deck", "/d/Burn.deck"},
        {"/d/Burn.DECK", ".deck", "/d/Burn.DECK"},
        {"/d/my.deck.backup", ".deck", "/d/my.deck.backup"},
        {"/d/Burn.deck", ".csv", "/d/Burn.deck.csv"},
    };
    for (const auto &s : saves)
        EXPECT_EQ(DeckPathWithExtension(s.chosen, s.extension), s.saved);

    // The input is label and pattern pairs split by bars; Qt wants the filters joined by two
    // semicolons, with the patterns in parentheses.
    EXPECT_EQ(DialogFilter("Deck File (*.csv)|*.csv|All Files (*.*)|*.*"), "Deck File (*.csv);;All Files (*.*)");
    // Qt separates the patterns of one filter by spaces, so the list in the parentheses is
    // rewritten from the commas and semicolons of the input.
    EXPECT_EQ(DialogFilter("Deck Files (*.deck,*.dec, *.txt)|*.deck;*.dec;*.txt"), "Deck Files (*.deck *.dec *.txt)");
}

TEST(DeckFiles, DeckFilesCommaText) {
    DeckFolder f;
    // Outside quotes a space separates fields just as a comma does. Lightning Bolt without quotes
    // therefore becomes name Lightning and set Bolt, and LEA, now the fifth field, is dropped.
    // Short lines are filled up with empty fields. A line end closes a row and does not open
    // another, so two line ends give two blank rows, yet an empty file still gives one.
    const struct {
        const char *content;
        Rows rows;
    } cases[] = {
        {"", {TDeckRow()}},
        {"MD,4,Lightning Bolt,LEA\n", {DeckRow("MD", "4", "Lightning", "Bolt")}},
        {"MD,1,A,B,C,D\nSB,2\n\n", {DeckRow("MD", "1", "A", "B"), DeckRow("SB", "2", "", ""), TDeckRow()}},
        {" MD , 3 ,\"\" , X\r\n", {DeckRow("MD", "3", "", "X")}},
        {"\n\n", {TDeckRow(), TDeckRow()}},
        {"Notes\nMD,1,\"Æther Vial\",DST\n", {DeckRow("Notes", "", "", ""), DeckRow("MD", "1", "Æther Vial", "DST")}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.content);
        EXPECT_EQ(f.read("d.deck", c.content).Rows, c.rows);
    }
}

TEST(DeckFiles, DeckFileThatIsNoTextIsRefused) {
    DeckFolder f;
    // The explicit length is needed because a QByteArray built from a plain literal stops at the
    // first zero byte. The message gives the code and line of the first control character. The
    // last case has no comma on any line; a file of blank lines has none either, but it is
    // accepted in the test above.
    const struct {
        QByteArray content;
        const char *why;
    } cases[] = {
        {QByteArray("MD,4,Bolt,LEA\n\0\0\x01\x02", 17), "it holds a control character (code 0) on line 2"},
        {"MD,4,Bolt,LEA\nSB,1,\x1b[31mRed,LEA\n", "it holds a control character (code 27) on line 2"},
        {"MD,4,\"Caf\xe9\",LEA\n", "not UTF-8"},
        {"\x89PNG\r\n\x1a\n", "not UTF-8"},
        {"just some words\nand more\n", "comma-separated"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.why);
        const QString error = f.refused(f.write("bad.deck", c.content));
        EXPECT_TRUE(error.contains(c.why)) << error.toStdString();
        EXPECT_TRUE(error.contains("bad.deck"));
    }
}

TEST(DeckFiles, OldDeckWithJunkNamesTheFileAndTheLine) {
    DeckFolder f;
    const struct {
        QByteArray content;
        int line;
        const char *shown, *detail;
    } cases[] = {
        {"this is not a deck\n", 1, "(\"this is not a deck\")", "\"this\" is not a valid integer value"},
        {"//NAME: Burn\n4 Lightning Bolt\n\n\r\n4 Naturalize\nthis card\n2 Pyroblast\n", 6, "(\"this card\")",
         "\"this\" is not a valid integer value"},
        {"4 Lightning Bolt\r\nsb: x Pyroblast\r\n", 2, "(\"sb: x Pyroblast\")", "\"x\" is not a valid integer value"},
        {"4 Lightning Bolt\n4\tForest\n", 2, "(\"4?Forest\")", "Error in reading deck"},
        {"4 Lightning Bolt\n" + QByteArray(100, 'z') + " Forest\n", 2, "(\"" + QByteArray(60, 'z') + "...\")",
         "is not a valid integer value"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.line);
        const QString path = f.write("Junk.dec", c.content);
        const QString error = f.refused(path);
        EXPECT_TRUE(error.startsWith("The deck \"" + path + "\" was not loaded: line " + QString::number(c.line) + " "))
            << error.toStdString();
        EXPECT_TRUE(error.contains(QString::fromUtf8(c.shown))) << error.toStdString();
        EXPECT_TRUE(error.contains(QString::fromUtf8(c.detail))) << error.toStdString();
    }
}

TEST(DeckFiles, OldDecksFillOneRowPerLine) {
    DeckFolder f;
    TGridDeck text = f.read("Burn.dec", "//NAME: Burn\n// sideboard follows\n4 Lightning Bolt\nsb: 2 Pyroblast\n"
                                        "1 Earth Mission\n3 Unknown Card\n");
    EXPECT_EQ(text.DeckName, "Burn");
    // The NAME line sets the deck's name and makes no row, while another // line becomes a comment
    // that keeps its leading space. An unknown card stays a card row with an empty set.
    EXPECT_EQ(text.Rows, Rows({TDeckRow::Comment(" sideboard follows"), DeckRow("MD", "4", "Lightning Bolt", "M10"),
                               DeckRow("SB", "2", "Pyroblast", "ICE"), DeckRow("MI", "1", "Earth Mission", "PRE"),
                               DeckRow("MD", "3", "Unknown Card", "")}));

    // A deck without rows is shown as one blank row, whether the file is empty or holds just a
    // name.
    EXPECT_EQ(f.read("Name.dec", "//NAME: Only\n").Rows, Rows({TDeckRow()}));
    EXPECT_EQ(f.read("Empty.dec", "").Rows, Rows({TDeckRow()}));
    // A name line after the cards adds no row, not even a blank one.
    EXPECT_EQ(f.read("Last.dec", "4 Naturalize\n//NAME: Late\n").Rows, Rows({DeckRow("MD", "4", "Naturalize", "M10")}));

    // Record form: expansion 0 is the card's last set, 2 the second line of
    // Expansions.txt; a number past its end is reported, the deck still read.
    QList<TDeckLine> lines = {
        {dltCard, 4, "Lightning Bolt", 0}, {dltSideboard, 1, "Naturalize", 2}, {dltCard, 1, "Pyroblast", 9}};
    TGridDeck records = f.read("Records.dec", DeckRecordFile("Burn", lines));
    EXPECT_EQ(records.DeckName, "Burn");
    EXPECT_EQ(records.Rows, Rows({DeckRow("MD", "4", "Lightning Bolt", "M10"), DeckRow("SB", "1", "Naturalize", "M10"),
                                  DeckRow("MD", "1", "Pyroblast", "")}));
    EXPECT_EQ(records.Messages.size(), 1);

    f.read("Bad.dec", "four Lightning Bolt\n", false);
}

TEST(DeckFiles, MagicWorkstationAndCockatricePlacement) {
    DeckFolder f;
    TGridDeck mw = f.read("Burn.mwDeck", "// NAME : Burn\n4 [M10] Lightning Bolt\n\nSB:  2 [7E] Pyroblast\n"
                                         "4 [A] Island (2)\n1 [M10] Naturalize\n");
    // The file's set code is kept even where the card's own list lacks it: 7E becomes 7ED although
    // Pyroblast is set up with ICE alone. Island is not among the folder's cards, so its row turns
    // into a comment holding the bare name, without count, set or the number in parentheses. A
    // blank line becomes an empty comment.
    EXPECT_EQ(mw.Rows, Rows({TDeckRow::Comment(" NAME : Burn"), DeckRow("MD", "4", "Lightning Bolt", "M10"),
                             TDeckRow::Comment(""), DeckRow("SB", "2", "Pyroblast", "7ED"), TDeckRow::Comment("Island"),
                             DeckRow("MD", "1", "Naturalize", "M10")}));
    // The line with NAME in it stays an ordinary comment in this format and does not name the
    // deck.
    EXPECT_EQ(mw.DeckName, "");

    TGridDeck cod = f.read("Burn.cod", "<?xml version=\"1.0\"?>\n<cockatrice_deck version=\"1\">\n"
                                       "<deckname>Fire</deckname>\n<zone name=\"main\">\n"
                                       "<card number=\"4\" name=\"Lightning Bolt\"/>\n</zone>\n<zone name=\"side\">\n"
                                       "<card number=\"2\" name=\"Nope\"/>\n<card number=\"3\" name=\"Naturalize\"/>\n"
                                       "</zone>\n<zone name=\"main\">\n<card number=\"1\" name=\"Pyroblast\"/>\n"
                                       "</zone>\n</cockatrice_deck>\n");
    EXPECT_EQ(cod.DeckName, "Fire");
    // Rows keep the order of the file and take their code from the zone around them, so a second
    // main zone after the sideboard gives MD again. The unknown card becomes a comment made of its
    // attributes, at its own place in the order.
    EXPECT_EQ(cod.Rows, Rows({DeckRow("MD", "4", "Lightning Bolt", "LEA"), TDeckRow::Comment("card number=2 name=Nope"),
                              DeckRow("SB", "3", "Naturalize", "ONS"), DeckRow("MD", "1", "Pyroblast", "ICE")}));
    f.read("Broken.cod", "<cockatrice_deck><zone name=\"main\"><card", false);
}

namespace {

const char kBurnCockatrice[] = "<?xml version=\"1.0\"?>\n<cockatrice_deck version=\"1\">\n<deckname>Burn</deckname>\n"
                               "<zone name=\"main\">\n<card number=\"4\" name=\"Lightning Bolt\"/>\n</zone>\n"
                               "<zone name=\"side\">\n<card number=\"2\" name=\"Naturalize\"/>\n</zone>\n"
                               "</cockatrice_deck>\n";

// Bytes of no text, with line ends and commas among them.
QByteArray noise() {
    QByteArray bytes;
    // The values are fixed, so a failure can be repeated. As 73 is odd, the sequence runs through
    // all 256 byte values before it repeats, which brings in zero bytes, line ends and commas. It
    // starts with 11, a control character.
    for (int i = 0; i < 3000; ++i)
        bytes.append(char((i * 73 + 11) % 256));
    return bytes;
}

} // namespace

// Every format the Load dialog offers is read, saved as .deck and read back
// the same, its name too; the table program reads that .deck (and the .txt)
// alike.
TEST(DeckFiles, EveryOfferedFormatRoundTripsThroughSaveDeck) {
    DeckFolder f;
    // The leading space of the comment must survive the save. Unquoted fields lose their outer
    // spaces on reading, so this relies on the writer quoting text that contains a space.
    const Rows oldRows = {DeckRow("MD", "4", "Lightning Bolt", "M10"), DeckRow("SB", "2", "Naturalize", "M10"),
                          TDeckRow::Comment(" Check mana")};
    const QByteArray oldText = "//NAME: Burn\n4 Lightning Bolt\nsb: 2 Naturalize\n// Check mana\n";
    const struct {
        const char *file;
        QByteArray content;
        Rows rows;
        const char *deckName;
    } formats[] = {
        {"Burn.deck",
         "MD,4,\"Lightning Bolt\",M10\nSB,2,Naturalize,M10\nCM,//,\"Check mana\",//\n",
         {DeckRow("MD", "4", "Lightning Bolt", "M10"), DeckRow("SB", "2", "Naturalize", "M10"),
          TDeckRow::Comment("Check mana")},
         ""},
        {"Burn.dec", oldText, oldRows, "Burn"},
        {"Burn.txt", oldText, oldRows, "Burn"},
        {"Records.dec",
         DeckRecordFile("Burn", {{dltCard, 4, "Lightning Bolt", 0}, {dltSideboard, 2, "Naturalize", 2}}),
         {DeckRow("MD", "4", "Lightning Bolt", "M10"), DeckRow("SB", "2", "Naturalize", "M10")},
         "Burn"},
        {"Burn.mwDeck",
         "4 [M10] Lightning Bolt\nSB:  2 [M10] Naturalize\n",
         {DeckRow("MD", "4", "Lightning Bolt", "M10"), DeckRow("SB", "2", "Naturalize", "M10")},
         ""},
        {"Burn.cod",
         kBurnCockatrice,
         {DeckRow("MD", "4", "Lightning Bolt", "LEA"), DeckRow("SB", "2", "Naturalize", "ONS")},
         "Burn"},
    };
    for (const auto &c : formats) {
        SCOPED_TRACE(c.file);
        // Inputs go to In and saved decks to Out. Burn.deck would otherwise be overwritten by its
        // own saved copy before the table program reads the input below.
        const TGridDeck read = f.read(QStringLiteral("In/") + c.file, c.content);
        EXPECT_EQ(read.Rows, c.rows);
        EXPECT_EQ(read.DeckName, c.deckName);
        EXPECT_TRUE(read.Messages.isEmpty()) << read.Messages.join('\n').toStdString();

        QString error;
        // Several formats share the base name Burn and so write the same output file; that works
        // because each case reads its copy back before the next one starts.
        const QString saved = f.temp.path() + "Out/" + QFileInfo(c.file).completeBaseName() + ".deck";
        QDir().mkpath(f.temp.path() + "Out");
        // The name is passed separately because it is no part of the rows. It has to come back as
        // DeckName without leaving an additional row, which the comparison of the rows below would
        // catch.
        ASSERT_TRUE(WriteDeckFile(saved, DeckFileBytes(read.Rows, read.DeckName), error)) << error.toStdString();
        TGridDeck back;
        ASSERT_TRUE(ReadGridDeck(f.game, saved, back, error)) << error.toStdString();
        EXPECT_EQ(back.Rows, c.rows);
        EXPECT_EQ(back.DeckName, c.deckName) << "the deck's name is kept through the save";

        // The table program: the same cards, the sideboard apart.
        for (const QString &path : {f.temp.path() + "In/" + c.file, saved}) {
            TDeckContents table;
            ASSERT_TRUE(LoadDeckFile(f.game, path, table, error)) << error.toStdString();
            Rows cards;
            // Main rows come before sideboard rows here, which gives the two cards a fixed order.
            // Comments are skipped because the formats differ in whether they have one.
            for (const TDeckRow &row : table.MainRows + table.SideRows)
                if (row.Code != "CM")
                    cards.append(row);
            // Fatal, since the checks below index cards 0 and 1 and would run past the end of a
            // shorter list.
            ASSERT_EQ(cards.size(), 2) << path.toStdString();
            EXPECT_EQ(table.DeckName, c.deckName) << path.toStdString();
            EXPECT_EQ(cards[0].Name, "Lightning Bolt");
            EXPECT_EQ(cards[1].Name, "Naturalize");
            EXPECT_EQ(table.SideRows.value(0).Name, "Naturalize");
        }
    }
}

// Junk and what this program cannot read are refused with the reason in
// plain words, naming the file; the deck in hand stays.
TEST(DeckFiles, WhatCannotBeLoadedIsRefusedWithItsReason) {
    DeckFolder f;
    // The refusals come from different stages. Burn.csv and Burn.DECK hold valid deck text and are
    // turned away by their path alone, other.cod is well-formed XML with the wrong root element,
    // and cut.cod begins as a valid deck but stops too early.
    const struct {
        const char *file;
        QByteArray content;
        const char *reason;
    } cases[] = {
        {"noise.deck", noise(), "holds a control character"},
        {"noise.mwDeck", noise(), "holds a control character"},
        {"noise.cod", noise(), "it is no well-formed XML"},
        {"noise.txt", noise(), "holds a control character"},
        {"noise.dec", noise(), "holds a control character"},
        {"cut.cod", QByteArray(kBurnCockatrice).left(150),
         "the file ends before the deck does; it may have been cut short (line 7)"},
        {"other.cod", "<deck><card number=\"1\" name=\"Naturalize\"/></deck>", "it is no Cockatrice deck"},
        {"Burn.csv", "MD,4,\"Lightning Bolt\",M10\n",
         "is an export for other programs: Export Deck is one-way, and this program does not load .csv files"},
        {"Burn.DECK", "MD,4,\"Lightning Bolt\",M10\n", "it loads .deck, .dec, .txt, .mwDeck and .cod files"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.file);
        const QString path = f.write(c.file, c.content);
        const QString error = f.refused(path);
        EXPECT_TRUE(error.contains(c.reason)) << error.toStdString();
        EXPECT_TRUE(error.contains(path)) << error.toStdString();
        // Qt's XML stream reader reports an early end as "Premature end of document"; that wording
        // must not reach the user.
        EXPECT_FALSE(error.contains("Premature")) << error.toStdString();
    }
}

// Rows kept as comments, left out or shown blank are named with the reason,
// in the same words the table program uses for the same file.
TEST(DeckFiles, RowsLeftOutOrKeptAsCommentsAreNamed) {
    DeckFolder f;
    // Notes count distinct names, not rows: Nope stands in two rows of Unknown.deck but is one of
    // 3 cards, as is Lightning, split off by the missing quotes. In .deck and .txt files unknown
    // cards stay card rows; in .mwDeck and .cod files they become comments. Token cards get a note
    // of their own and are not reported as unknown. In Bad.dec the first card is record 2, so the
    // three cards are records 2 to 4. Comments alone still make an empty deck.
    const struct {
        const char *file;
        QByteArray content;
        Rows rows;
        QStringList notes;
    } cases[] = {
        {"Unknown.deck",
         "MD,4,Lightning Bolt,M10\nMD,2,Nope,M10\nSB,1,Nope,M10\nMD,1,Gone,LEA\n",
         {DeckRow("MD", "4", "Lightning", "Bolt"), DeckRow("MD", "2", "Nope", "M10"), DeckRow("SB", "1", "Nope", "M10"),
          DeckRow("MD", "1", "Gone", "LEA")},
         {"Unknown.deck: 3 cards are not in the Magic card database (\"Lightning\", \"Nope\", \"Gone\"); they will "
          "show as blank cards on the table."}},
        {"Unknown.txt",
         "4 Lightning Bolt\n2 Nope\n",
         {DeckRow("MD", "4", "Lightning Bolt", "M10"), DeckRow("MD", "2", "Nope", "")},
         {"Unknown.txt: 1 card is not in the Magic card database (\"Nope\"); it will show as a blank card on the "
          "table."}},
        {"Unknown.mwDeck",
         "4 [M10] Lightning Bolt\n2 [M10] Nope\nSB: 1 Gone\n",
         {DeckRow("MD", "4", "Lightning Bolt", "M10"), TDeckRow::Comment("Nope"), TDeckRow::Comment("Gone")},
         {"Unknown.mwDeck: 2 cards are not in the Magic card database (\"Nope\", \"Gone\"); they were kept as "
          "comment rows, not as cards."}},
        {"Tokens.cod",
         "<cockatrice_deck><zone name=\"main\"><card number=\"4\" name=\"Lightning Bolt\"/>"
         "<card number=\"1\" name=\"Nope\"/></zone><zone name=\"tokens\"><card number=\"1\" name=\"Goblin\"/>"
         "<card number=\"1\" name=\"Soldier\"/></zone></cockatrice_deck>",
         {DeckRow("MD", "4", "Lightning Bolt", "LEA"), TDeckRow::Comment("card number=1 name=Nope"),
          TDeckRow::Comment("zone name=tokens"), TDeckRow::Comment("card number=1 name=Goblin"),
          TDeckRow::Comment("card number=1 name=Soldier")},
         {"Tokens.cod: 1 card is not in the Magic card database (\"Nope\"); it was kept as a comment row, not as a "
          "card.",
          "Tokens.cod: 2 cards are of the zone \"tokens\", not part of the deck (\"Goblin\", \"Soldier\"); they were "
          "kept as comment rows."}},
        {"Bad.dec",
         DeckRecordFile(
             "Bad", {{dltCard, 1, "bad\x01name", 0}, {dltCard, 4, "Lightning Bolt", 0}, {dltSideboard, 2, "../..", 0}}),
         {DeckRow("MD", "4", "Lightning Bolt", "M10")},
         {"Record 2 of Bad.dec (\"bad?name\"): the card name is not acceptable (at most 200 characters, no control "
          "characters, no \"\\\" and no \".\" or \"..\" between \"/\"); the card was left out of the deck.",
          "Record 4 of Bad.dec (\"../..\"): the card name is not acceptable (at most 200 characters, no control "
          "characters, no \"\\\" and no \".\" or \"..\" between \"/\"); the card was left out of the deck."}},
        {"Empty.deck", "", {TDeckRow()}, {"Empty.deck holds no cards: the deck is empty."}},
        {"Comments.mwDeck",
         "// sideboard to follow\n",
         {TDeckRow::Comment(" sideboard to follow")},
         {"Comments.mwDeck holds no cards: the deck is empty."}},
        {"Nothing.cod",
         "<cockatrice_deck><zone name=\"main\"/></cockatrice_deck>",
         {TDeckRow()},
         {"Nothing.cod holds no cards: the deck is empty."}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.file);
        const TGridDeck read = f.read(c.file, c.content);
        EXPECT_EQ(read.Rows, c.rows);
        EXPECT_EQ(read.Messages, c.notes);

        TDeckContents table;
        QString error;
        ASSERT_TRUE(LoadDeckFile(f.game, f.temp.path() + c.file, table, error)) << error.toStdString();
        // The whole list is compared, so the wording, the number and the order of the notes must
        // match in both programs.
        EXPECT_EQ(table.Messages, c.notes);
    }

    // A flood of notes is one message: the first dozen and how many more.
    QStringList many;
    for (int i = 1; i <= 20; ++i)
        many.append(QStringLiteral("note %1").arg(i));
    const QStringList shown = DeckNotesText(many).split('\n');
    // Twelve notes and one closing line make 13, and 20 - 12 leaves the 8 named there. The check
    // is fatal because the next two index up to 12.
    ASSERT_EQ(shown.size(), 13);
    EXPECT_EQ(shown[11], "note 12");
    EXPECT_EQ(shown[12], "... and 8 more notes like these.");
}
