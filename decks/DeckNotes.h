#pragma once
// What a player is told about a deck that loaded: cards the game's database
// lacks, cards of no deck zone, a deck that holds no card. Both programs'
// readers use the same words.
#include "DeckRows.h"
#include "GameFolder.h"

#include <QString>
#include <QStringList>

// A text from a file as a message may quote it: control characters shown as
// "?", cut after 60 characters ("..." then follows).
QString ShownDeckText(const QString &text);

// Whether a row holds a card: not a comment, a card name given.
bool IsCardRow(const TDeckRow &row);

// The names of the card rows whose card the game's database lacks, each
// once, in row order.
QStringList UnknownCards(const TGameFolder &folder, const QList<TDeckRow> &rows);

// What becomes of a card the database lacks.
enum class TUnknownCardFate { BlankOnTable, CommentRow };

// "Burn.deck: 2 cards are not in the Magic card database ("A", "B"); they
// will show as blank cards on the table." "" when names is empty.
QString UnknownCardsNote(const QString &path, const QString &gameName, const QStringList &names, TUnknownCardFate fate);

// "Burn.cod: 1 card of the zone "tokens" is not part of the deck ("Goblin");
// it was kept as a comment row." "" when names is empty.
QString OtherZoneNote(const QString &path, const QString &zone, const QStringList &names);

// "Burn.deck holds no cards: the deck is empty." when no row holds a card,
// else "".
QString EmptyDeckNote(const QString &path, const QList<TDeckRow> &rows);

// The notes as one message: one a line, the first dozen, then how many more.
QString DeckNotesText(const QStringList &notes);
