/*
 * Writes one sample deck in five file formats, loads each through LoadDeckFile and compares the
 * result with rows built straight from the sample. The main rows, side rows and security code must
 * agree across all formats; only the deck name may be absent, as two of the formats do not give
 * one.
 */
#include "decks/CardDatabase.h"
#include "decks/DeckReaders.h"
#include "support/DeckFileWriters.h"
#include "tests/support/CardFolder.h"

#include <gtest/gtest.h>

namespace {

// One deck of 60 cards and a sideboard of 15 gives the same rows and the
// same security code through every format that can hold it.
TEST(DeckFormats, SameDeckSameRowsAndCode) {
    CardFolder db;
    const QStringList sets = {"M10", "ZEN", "WWK"};
    // Gives the lines "M10 x", "ZEN x" and "WWK x". The last number of each sample card is the
    // line of its set here, so the two must be changed together.
    db.write("Games/Magic/Expansions/Expansions.txt", (sets.join(" x\n") + " x\n").toUtf8());
    const QList<SampleDeckCard> cards = {
        {4, "Lightning Bolt", "M10", false, 1}, {4, "Circle of Protection: Red", "ZEN", false, 2},
        {3, "Fire/Ice", "WWK", false, 3},       {1, QString::fromUtf8("Æther Vial"), "M10", false, 1},
        {4, "Ask Why?", "ZEN", false, 2},       {20, "Mountain", "M10", false, 1},
        {24, "Island", "WWK", false, 3},        {3, "Pyroblast", "ZEN", true, 2},
        {12, "Say \"No\"!", "M10", true, 1},
    };
    // Card files are stored under the escaped name, while the decks use the plain one.
    for (const SampleDeckCard &c : cards)
        db.cardWithSets(CardLookupName(c.Name), c.SetCode.toUtf8().constData());

    QList<TDeckRow> main, side;
    for (const SampleDeckCard &c : cards)
        (c.Sideboard ? side : main).append({c.Sideboard ? "SB" : "MD", QString::number(c.Quantity), c.Name, c.SetCode});

    const struct {
        const char *file;
        QByteArray content;
        bool named;
    } formats[] = {
        {"deck.deck", SampleDeckFile(cards), false},
        {"deck.mwDeck", SampleMagicWorkstationDeck("Sixty", cards), false},
        {"deck.cod", SampleCockatriceDeck("Sixty", cards), true},
        {"text.dec", SampleOldTextDeck("Sixty", cards), true},
        {"records.dec", SampleOldRecordDeck("Sixty", cards), true},
    };
    qint32 firstCode = 0;
    for (const auto &f : formats) {
        TDeckContents deck;
        QString error;
        ASSERT_TRUE(LoadDeckFile(db.game, db.write(QString("Decks/") + f.file, f.content), deck, error))
            << f.file << ": " << error.toStdString();
        QList<TDeckRow> mainCards = deck.MainRows;
        // The expected rows hold no comments, so CM rows are dropped before comparing.
        mainCards.removeIf([](const TDeckRow &row) { return row.Code == "CM"; });
        EXPECT_EQ(mainCards, main) << f.file;
        EXPECT_EQ(deck.SideRows, side) << f.file;
        EXPECT_EQ(deck.HasDeckName, f.named) << f.file;
        if (f.named)
            EXPECT_EQ(deck.DeckName, "Sixty") << f.file;
        // True only for the first format, whose code the later ones must match.
        if (&f == formats)
            firstCode = deck.SecurityCode;
        EXPECT_EQ(deck.SecurityCode, firstCode) << f.file;
        EXPECT_TRUE(deck.Messages.isEmpty()) << f.file;
    }
}

} // namespace
