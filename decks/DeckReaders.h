#pragma once
// Deck-file readers. Each reads a whole file into TDeckContents, rows and
// security code included, or returns false with a message for the user and
// leaves the caller's deck alone.
#include "DeckRows.h"
#include "GameFolder.h"

#include <QString>

enum class TDeckFileFormat { Tessarolde2, MagicWorkstation, Cockatrice, Old };

// The reader for a path, by the file's extension (letter case ignored):
// .deck and .csv (the deck builder's export, same content), .mwDeck, .cod;
// anything else (.dec, .txt, none) is read as an old deck.
TDeckFileFormat DeckFileFormat(const QString &path);

// Why the row's card could not lie on a table, or an empty text: its name
// and set code under the card rule. A reader leaves such a card out, with a
// message naming the line.
QString DeckRowProblem(const TDeckRow &row);

// The lines of a deck kept as plain text. False with the reason when the
// file cannot be read, is larger than any deck, or holds control bytes other than line ends and tabs
// (a picture, an archive, a saved game): read on, it would fill the grids
// with junk.
bool ReadDeckText(const QString &path, QStringList &lines, QString &error);

// A card the table could not take is left out of a deck: false, and a
// message naming the line ("where": "Line 4", "Record 2") and the reason.
bool AcceptableDeckRow(const TDeckRow &row, const QString &path, const QString &where, QStringList &messages);

// Reads any deck file with the reader its extension chooses. Cards the
// game's database lacks, and a deck without cards, are told in Messages. A
// file past a deck's limits (DeckLimits.h) is refused before it is read
// whole, or, for the cards it asks for, before they are laid out; refusal
// then holds the reason too, in words to show the player.
bool LoadDeckFile(const TGameFolder &folder, const QString &path, TDeckContents &deck, QString &error,
                  QString *refusal = nullptr);

// .deck: comma-text rows; lines starting "SB" go to the sideboard, a deck-name
// row names the deck, and the .csv export's header row is skipped. Nothing is
// looked up in the card database.
bool LoadTessarolde2Deck(const QString &path, TDeckContents &deck, QString &error);
// The four cells of one .deck line.
TDeckRow Tessarolde2Row(const QString &line);

// .mwDeck: "qty [SET] name", "SB: qty [SET] name", "//" comments.
bool LoadMagicWorkstationDeck(const TGameFolder &folder, const QString &path, TDeckContents &deck, QString &error);
// .cod: an XML document of zones and card elements, read with an XML reader.
bool LoadCockatriceDeck(const TGameFolder &folder, const QString &path, TDeckContents &deck, QString &error);
// The .cod rows in file order (sideboard cards as "SB" rows among the others)
// and the deck name ("" when the file has none); a card the table could not
// take is left out with a message, and cards kept as comment rows (unknown to
// the database, or of another zone) are told. error: the reason alone, with
// the line, for the caller to name the file.
bool ReadCockatriceRows(const TGameFolder &folder, const QString &path, QList<TDeckRow> &rows, QString &deckName,
                        QStringList &messages, QString &error);
// .dec (record or text form): card lines take their zone from the card's
// type (Mission, Dilemma) and their set from their expansion number.
bool LoadDeck(const TGameFolder &folder, const QString &path, TDeckContents &deck, QString &error);

// Removes the card-panel labels and leading characters that cannot start a
// card line.
QString ClearField(const QString &line);

// One .mwDeck line taken apart.
struct TMagicWorkstationLine {
    bool Sideboard = false;
    bool Known = false;       // the card has a file in the database
    bool UnknownCard = false; // a card line whose card has no file
    QString Quantity;
    QString Name;
    QString SetCode;
    QString Comment; // comment text ("" for the header line)
    QString Cleaned; // the cleaned line
};
TMagicWorkstationLine ParseMagicWorkstationLine(const TGameFolder &folder, const QString &line);

// The .mwDeck set codes that differ from the database's ("" for sets whose
// cards take their own first set).
QString MagicWorkstationSetCode(const QString &code);
