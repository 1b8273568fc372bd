#pragma once
// What a card must be for the table to take it: one rule for what the table
// accepts (typed, from a peer), what it sends, what it writes into a saved
// game and what it reads back, so that nothing on the table can make a later
// save unreadable. Names, set codes and colours also end up in file names.
#include "Unit1.h"

#include <QString>

inline constexpr int MaxCardNameLength = 200;

// A text of at most limit characters with no control character (line
// breaks and tabs allowed where asked).
bool BoundedText(const QString &text, int limit, bool allowLineBreaks);

// Why the name cannot be a card's, or an empty text when it can: at most 200
// characters, no control character, no "\" and no "." or ".." between "/".
QString CardNameProblem(const QString &name);

// Why the card cannot be on the table, or an empty text when it can: its
// name, set code, colour and texts within bounds, owner and controller seats
// of the two players.
QString CardRecordProblem(const TCard &card);

// The fields of a card received from the other table that the rule above
// looks at; a controller out of a seat's range stays out of it.
TCard ReceivedCardFields(const QString &name, const QString &set, const QString &color, const QString &points,
                         const QString &counters, const QString &transform, const QString &note, qint32 owner,
                         qint32 controller);
