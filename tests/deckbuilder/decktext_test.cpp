// Deck lists in text as other programs write them (.txt, .dec): section
// headers, comments, blank lines, a byte-order mark and CR LF line ends, and
// bytes of no text, read by the deck builder and by the table program alike.
#include "deckbuilder/DeckFiles.h"
#include "decks/DeckReaders.h"
#include "tests/support/CardFolder.h"

#include <gtest/gtest.h>

using namespace quillmarch;

namespace {

using Rows = QList<TDeckRow>;

struct TextDeckFolder : CardFolder {
    TextDeckFolder() {
        cardWithSets("Lightning Bolt", "LEA, M10", "Instant");
        cardWithSets("Naturalize", "ONS, M10", "Instant");
        cardWithSets("Pyroblast", "ICE", "Instant");
    }
};

const TDeckRow kBolt = DeckRow("MD", "4", "Lightning Bolt", "M10");
const TDeckRow kNaturalize = DeckRow("MD", "2", "Naturalize", "M10");
const TDeckRow kSidePyroblast = DeckRow("SB", "3", "Pyroblast", "ICE");
const TDeckRow kSideNaturalize = DeckRow("SB", "2", "Naturalize", "M10");

// The same list with each way of writing it.
QByteArray crlf(QByteArray text) {
    return text.replace("\n", "\r\n");
}
QByteArray bom(const QByteArray &text) {
    return "\xEF\xBB\xBF" + text;
}

} // namespace

TEST(DeckText, ListsAsOtherProgramsWriteThem) {
    TextDeckFolder f;
    const struct {
        const char *what;
        QByteArray text;
        Rows rows; // in the deck builder's grid, in file order
        QString deckName;
    } cases[] = {
        {"header without colon, blank line before the sideboard",
         "Deck\n4 Lightning Bolt\n2 Naturalize\n\nSideboard\n3 Pyroblast\n",
         {kBolt, kNaturalize, kSidePyroblast},
         ""},
        {"headers with colons, any letter case",
         "MAINBOARD:\n4 Lightning Bolt\nsideboard:\n3 Pyroblast\n2 Naturalize\n",
         {kBolt, kSidePyroblast, kSideNaturalize},
         ""},
        {"a main header after the sideboard goes back to the main deck",
         "Sideboard\n3 Pyroblast\nMain\n4 Lightning Bolt\n",
         {kSidePyroblast, kBolt},
         ""},
        {"comments, a name, a blank line with blanks in it",
         "//NAME: Burn\n// from the shop's list\n4 Lightning Bolt\n   \t\nSideboard:\n3 Pyroblast\n",
         {TDeckRow::Comment(" from the shop's list"), kBolt, kSidePyroblast},
         "Burn"},
        {"SB: lines beside a header",
         "4 Lightning Bolt\nSideboard\nSB: 3 Pyroblast\n2 Naturalize\n",
         {kBolt, kSidePyroblast, kSideNaturalize},
         ""},
        {"byte-order mark and CR LF",
         bom(crlf("Deck\n4 Lightning Bolt\n\nSideboard\n3 Pyroblast\n")),
         {kBolt, kSidePyroblast},
         ""},
        {"byte-order mark before a card line", bom("4 Lightning Bolt\r\n"), {kBolt}, ""},
        {"CR alone", "Deck\r4 Lightning Bolt\rSideboard\r3 Pyroblast\r", {kBolt, kSidePyroblast}, ""},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        for (const char *file : {"List.txt", "List.dec"}) {
            SCOPED_TRACE(file);
            const QString path = f.write(file, c.text);
            TGridDeck grid;
            QString error;
            ASSERT_TRUE(ReadGridDeck(f.game, path, grid, error)) << error.toStdString();
            EXPECT_EQ(grid.Rows, c.rows);
            EXPECT_EQ(grid.DeckName, c.deckName);
            EXPECT_TRUE(grid.Messages.isEmpty()) << grid.Messages.join('\n').toStdString();

            // The table program: the same cards, its sideboard apart.
            TDeckContents table;
            ASSERT_TRUE(LoadDeckFile(f.game, path, table, error)) << error.toStdString();
            Rows main, side;
            for (const TDeckRow &row : c.rows)
                (row.Code == "SB" ? side : main).append(row);
            EXPECT_EQ(table.MainRows, main);
            EXPECT_EQ(table.SideRows, side);
            EXPECT_EQ(table.DeckName, c.deckName);
        }
    }
}

// A header is a line of its own: a card named like one, or a header with
// more words, is still read as what it is.
TEST(DeckText, OnlyWholeHeaderLinesAreHeaders) {
    TextDeckFolder f;
    TGridDeck grid;
    QString error;
    ASSERT_TRUE(ReadGridDeck(f.game, f.write("Named.txt", "1 Sideboard\n"), grid, error));
    EXPECT_EQ(grid.Rows, Rows({DeckRow("MD", "1", "Sideboard", "")}));
    EXPECT_FALSE(ReadGridDeck(f.game, f.write("Words.txt", "Sideboard cards\n3 Pyroblast\n"), grid, error));
    EXPECT_TRUE(error.contains("line 1 (\"Sideboard cards\") is not a number of copies and a card name"))
        << error.toStdString();
}

// Bytes of no text are named as a person would name them, with their line,
// in both programs' words for the file.
TEST(DeckText, ControlCharactersAreNamedByCodeAndLine) {
    TextDeckFolder f;
    const struct {
        QByteArray text;
        const char *says;
    } cases[] = {
        {"4 Lightning Bolt\n2 Naturalize\n3 Pyro\x0b"
         "blast\n",
         "a control character (code 11) on line 3"},
        {QByteArray("\0\0\0\x01", 4), "a control character (code 0) on line 1"},
        {crlf("Deck\n4 Lightning Bolt\n\x1b[31m\n"), "a control character (code 27) on line 3"},
        {bom("Deck\n\x7f\x02\n"), "a control character (code 2) on line 2"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.says);
        for (const char *file : {"Junk.txt", "Junk.dec", "Junk.deck", "Junk.mwDeck"}) {
            SCOPED_TRACE(file);
            const QString path = f.write(file, c.text);
            TGridDeck grid;
            QString error;
            ASSERT_FALSE(ReadGridDeck(f.game, path, grid, error));
            EXPECT_EQ(error,
                      "The deck \"" + path + "\" was not loaded: it holds " + c.says + ", so it is no text file.");
            TDeckContents table;
            ASSERT_FALSE(LoadDeckFile(f.game, path, table, error));
            EXPECT_EQ(error, QString("it holds ") + c.says + ", so it is no text file");
        }
    }
}
