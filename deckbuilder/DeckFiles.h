#pragma once
// The deck builder's deck files: every format the table program reads, placed
// into the one deck grid in file order, and the .deck/.csv writer.
#include "decks/DeckRows.h"
#include "decks/GameFolder.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

namespace quillmarch {

// Export: the .csv export, which this program does not read back.
enum class TGridDeckReader { None, MagicWorkstation, Cockatrice, Tessarolde2, Old, Export };

// The first of ".mwDeck", ".cod", ".deck", ".dec" found anywhere in the path
// (letter case counts), then ".txt" (an old deck in text form, as the table
// program reads it) and ".csv"; None when the path holds none of them.
TGridDeckReader GridDeckReader(const QString &path);

// A deck read for the grid: its rows (at least one) and its name (a .deck
// file's deck-name row, and the export's header row, give no row).
struct TGridDeck {
    QList<TDeckRow> Rows{TDeckRow()};
    QString DeckName;
    QStringList Messages; // for the user, though the deck loaded
};

// Reads the file with the reader its path chooses. False and a message for
// the user when the file cannot be read or no reader takes it. Cards the
// game's database lacks, rows left out and a deck without cards are told in
// Messages.
bool ReadGridDeck(const TGameFolder &folder, const QString &path, TGridDeck &deck, QString &error);

bool ReadTessarolde2GridDeck(const TGameFolder &folder, const QString &path, TGridDeck &deck, QString &error);
bool ReadOldGridDeck(const TGameFolder &folder, const QString &path, TGridDeck &deck, QString &error);
bool ReadMagicWorkstationGridDeck(const TGameFolder &folder, const QString &path, TGridDeck &deck, QString &error);
bool ReadCockatriceGridDeck(const TGameFolder &folder, const QString &path, TGridDeck &deck, QString &error);

// "MI" for a Mission, "DI" for a Dilemma, "MD" for any other card (or none).
QString ZoneOfCard(const TGameFolder &folder, const QString &cardName);

// A .deck file: the deck-name row first when the deck has a name, then one
// line per row: four comma-text cells, LF after each line, UTF-8.
QByteArray DeckFileBytes(const QList<TDeckRow> &rows, const QString &deckName = QString());
// The .csv export: a header row of plain column names, then the rows as a
// .deck file writes them (without the deck's name, which is no column).
QByteArray DeckExportBytes(const QList<TDeckRow> &rows);
// The path with extension (".deck", ".csv") appended unless the path, in
// lower case, already holds it somewhere.
QString DeckPathWithExtension(const QString &path, const QString &extension);
// Where a deck dialog starts: the folder of the deck in hand, else of the
// deck loaded last, else the game's Decks folder (the first that exists),
// ending in "/" and followed by fileName (empty: no name proposed).
QString DeckDialogStart(const QString &deckInHand, const QString &lastDeck, const QString &gameDecks,
                        const QString &fileName);

// Replaces the file at once or not at all. False and a message on failure.
bool WriteDeckFile(const QString &path, const QByteArray &content, QString &error);

// The deck builder's window title: the deck's name, else its file's name,
// else "New Deck", then "[*]" where the unsaved mark goes, then the file's
// name beside a deck name it differs from: "Fire[*] (Burn.cod) - Quillmarch".
QString DeckWindowTitle(const QString &deckName, const QString &path);

} // namespace quillmarch
