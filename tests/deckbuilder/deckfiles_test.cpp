// The deck builder's deck files on real files: the .deck/.csv writer, save
// and load round trips (also through the table program's .deck reader), the
// reader chosen by the path, and where each format's rows land in the grid.
#include "deckbuilder/DeckFiles.h"
#include "decks/DeckReaders.h"
#include "decks/OldDeckProcesses.h"
#include "platform/FileDialogFilter.h"
#include "tests/decks/CardFolder.h"

#include <QFile>
#include <gtest/gtest.h>

using namespace quillmarch;

namespace {

using Rows = QList<TDeckRow>;

struct DeckFolder : CardFolder {
    DeckFolder() {
        cardWithSets("Lightning Bolt", "LEA, 2ED, M10", "Instant");
        cardWithSets("Naturalize", "ONS, M10", "Instant");
        cardWithSets("Pyroblast", "ICE", "Instant");
        cardWithSets("Earth Mission", "PRE", "Mission");
        card("Bare", "Name: Bare\n");
        write("Games/Magic/Expansions/Expansions.txt", "LEA Alpha\nM10 Magic 2010\n");
    }
    TGridDeck read(const QString &relative, const QByteArray &content, bool expectRead = true) const {
        const QString path = write(relative, content);
        TGridDeck deck;
        QString error;
        EXPECT_EQ(ReadGridDeck(game, path, deck, error), expectRead) << error.toStdString();
        return deck;
    }
    // The message for a file that is refused; the deck in hand is kept.
    QString refused(const QString &path) const {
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
    const Rows rows = {DeckRow("MD", "4", "Lightning Bolt", "M10"),
                       DeckRow("SB", "2", "Naturalize", "M10"),
                       TDeckRow::Comment("Check mana"),
                       TDeckRow(),
                       DeckRow("MD", "1", "Kongming, \"Sleeping Dragon\"", "PTK"),
                       DeckRow("MD", "1", "Æther\tVial", "")};
    const QByteArray golden = "MD,4,\"Lightning Bolt\",M10\nSB,2,Naturalize,M10\nCM,//,\"Check mana\",//\n,,,\n"
                              "MD,1,\"Kongming, \"\"Sleeping Dragon\"\"\",PTK\nMD,1,\"Æther\tVial\",\n";
    EXPECT_EQ(DeckFileBytes(rows), golden);

    DeckFolder f;
    QString error;
    const QString path = f.temp.path() + "Decks/Burn.deck";
    QDir().mkpath(f.temp.path() + "Decks");
    ASSERT_TRUE(WriteDeckFile(path, rows, error)) << error.toStdString();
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
    EXPECT_EQ(table.MainRows + table.SideRows, Rows({rows[0], rows[2], rows[3], rows[4], rows[1]}));
    ASSERT_EQ(table.Messages.size(), 1);
    EXPECT_TRUE(table.Messages[0].startsWith("Line 6 of Burn.deck (\"Æther?Vial\"): the card name is not acceptable"))
        << table.Messages[0].toStdString();

    // A file that cannot be written is reported and an existing one kept.
    EXPECT_FALSE(WriteDeckFile(f.temp.path() + "missing/folder/x.deck", rows, error));
    EXPECT_TRUE(error.contains("missing/folder")) << error.toStdString();
}

TEST(DeckFiles, PathRules) {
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
        {"/d/Burn.txt", TGridDeckReader::None},
    };
    for (const auto &r : readers)
        EXPECT_EQ(GridDeckReader(r.path), r.reader) << r.path;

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

    EXPECT_EQ(DialogFilter("Deck File (*.csv)|*.csv|All Files (*.*)|*.*"), "Deck File (*.csv);;All Files (*.*)");
    EXPECT_EQ(DialogFilter("Deck Files (*.deck,*.dec, *.txt)|*.deck;*.dec;*.txt"), "Deck Files (*.deck *.dec *.txt)");
}

TEST(DeckFiles, DeckFilesCommaText) {
    DeckFolder f;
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
    const struct {
        QByteArray content;
        const char *why;
    } cases[] = {
        {QByteArray("MD,4,Bolt,LEA\n\0\0\x01\x02", 17), "binary data"},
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
    EXPECT_EQ(text.Rows, Rows({TDeckRow::Comment(" sideboard follows"), DeckRow("MD", "4", "Lightning Bolt", "M10"),
                               DeckRow("SB", "2", "Pyroblast", "ICE"), DeckRow("MI", "1", "Earth Mission", "PRE"),
                               DeckRow("MD", "3", "Unknown Card", "")}));

    EXPECT_EQ(f.read("Name.dec", "//NAME: Only\n").Rows, Rows({TDeckRow()}));
    EXPECT_EQ(f.read("Empty.dec", "").Rows, Rows({TDeckRow()}));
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
    EXPECT_EQ(mw.Rows, Rows({TDeckRow::Comment(" NAME : Burn"), DeckRow("MD", "4", "Lightning Bolt", "M10"),
                             TDeckRow::Comment(""), DeckRow("SB", "2", "Pyroblast", "7ED"), TDeckRow::Comment("Island"),
                             DeckRow("MD", "1", "Naturalize", "M10")}));
    EXPECT_EQ(mw.DeckName, "");

    TGridDeck cod = f.read("Burn.cod", "<?xml version=\"1.0\"?>\n<cockatrice_deck version=\"1\">\n"
                                       "<deckname>Fire</deckname>\n<zone name=\"main\">\n"
                                       "<card number=\"4\" name=\"Lightning Bolt\"/>\n</zone>\n<zone name=\"side\">\n"
                                       "<card number=\"2\" name=\"Nope\"/>\n<card number=\"3\" name=\"Naturalize\"/>\n"
                                       "</zone>\n<zone name=\"main\">\n<card number=\"1\" name=\"Pyroblast\"/>\n"
                                       "</zone>\n</cockatrice_deck>\n");
    EXPECT_EQ(cod.DeckName, "Fire");
    EXPECT_EQ(cod.Rows, Rows({DeckRow("MD", "4", "Lightning Bolt", "LEA"), TDeckRow::Comment("card number=2 name=Nope"),
                              DeckRow("SB", "3", "Naturalize", "ONS"), DeckRow("MD", "1", "Pyroblast", "ICE")}));
    f.read("Broken.cod", "<cockatrice_deck><zone name=\"main\"><card", false);
}
