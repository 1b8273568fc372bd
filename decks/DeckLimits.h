#pragma once
// What a deck file may hold, the same in both programs: what reading one may
// cost, and the cards its deck may put on a table (the table's own bounds). A
// file past a limit is refused whole, before anything is built from it, with
// the reason in plain words.
#include "DeckRows.h"
#include "core/CardRules.h"

#include <QByteArray>
#include <QString>

#include <algorithm>

// Larger than any real deck: a few hundred lines of a few dozen bytes.
inline constexpr qint64 MaxDeckFileBytes = 4 * 1024 * 1024;
// The lines, records or card elements of one deck file.
inline constexpr int MaxDeckRows = 10000;
// How deep the elements of a .cod deck nest: a deck itself is three deep.
inline constexpr int MaxDeckXmlDepth = 16;
// The cards one player's deck puts on the table: half of what a table holds,
// the other player's deck taking the other half, and so within what any one
// zone holds on either table.
inline constexpr int MaxCardsPerDeck = std::min(MaxCardsOnTable / 2, MaxCardsPerZone);

// The bytes of a deck file of at most MaxDeckFileBytes; false and the reason
// otherwise.
bool ReadDeckFileBytes(const QString &path, QByteArray &bytes, QString &error);

// Why the file cannot be a deck by the limits above, or "" when it may be
// one: larger than MaxDeckFileBytes (refused before it is read), no regular
// file, more than MaxDeckRows lines or records; for an XML deck (xml) also
// more card elements than that, or elements nested deeper than
// MaxDeckXmlDepth (the line is named).
QString DeckFileProblem(const QString &path, bool xml);

// Why a deck list given as text (pasted, not read from a file) cannot be a
// deck by the limits above, or "": more characters than a deck file's bytes,
// or more than MaxDeckRows lines.
QString DeckListProblem(const QString &text);

// The reasons the XML readers give, with the line where they stopped: "its
// elements nest deeper than any deck's (at most 16 deep, line 4)", "it holds
// more than 10000 rows, more than any deck (line 4)".
QString DeckNestingProblem(qint64 line);
QString DeckRowsProblem(qint64 line);

// The copies of a row a table's set-up lays out: "MD" rows in the library,
// "SB" and "MI" rows in the sideboard, "DI" rows in exile, each as many as its
// quantity when that is a whole number above 0; none for any other row.
qint64 DeckRowCopies(const TDeckRow &row);

// Why the deck's rows cannot be laid out on a table, or "": a row, or all of
// them together, asking for more than MaxCardsPerDeck cards.
QString DeckCardsProblem(const QList<TDeckRow> &rows);
