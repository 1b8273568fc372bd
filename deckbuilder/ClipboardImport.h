#pragma once
// Deck lists pasted as plain text: each line's digits give the quantity and
// its letters the card name; a line naming a card of the database becomes a
// card row, any other line with words a comment row.
#include "decks/DeckRows.h"
#include "decks/GameFolder.h"

#include <QList>
#include <QString>
#include <functional>
#include <optional>

namespace quillmarch {

// One line taken apart.
struct TClipboardLine {
    QString Quantity; // every digit of the line, in order
    QString Name;     // the name characters, words one blank apart
    bool HadDigit = false;
    bool HadName = false;
    bool operator==(const TClipboardLine &) const = default;
};
TClipboardLine ScanClipboardLine(const QString &line);

enum class TClipboardImport {
    WholeDeck, // zone by card type, "SB" after a sideboard marker
    MainDeck,  // always "MD"
    Sideboard, // always "SB"
};

// A card of the database as the import writes it.
struct TImportedCard {
    QString Name; // as the card file writes it
    QString SetCode;
    QString Zone; // by type: "MI", "DI" or "MD"
};
// Finds the card a built name names, or nothing.
using TImportCardLookup = std::function<std::optional<TImportedCard>(const QString &builtName)>;

// The rows the lines give, in line order.
QList<TDeckRow> ClipboardRows(const QString &text, TClipboardImport kind, const TImportCardLookup &lookup);

// Looks a built name up in the game's database: the file of that name, or
// the one whose name differs only in letter case.
std::optional<TImportedCard> DatabaseCard(const TGameFolder &folder, const QString &builtName);

} // namespace quillmarch
