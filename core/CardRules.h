#pragma once
// What a card must be for the table to take it: one rule for what the table
// accepts (typed, from a peer, from a deck file), what it sends, what it
// writes into a saved game and what it reads back, so that nothing on the
// table can make a later save unreadable. Names, set codes and colours also
// end up in file names.
#include "TableRecords.h"

#include <QString>

// The longest texts a card carries, in characters.
inline constexpr int MaxCardNameLength = 200;
inline constexpr int MaxSetCodeLength = 16;
inline constexpr int MaxCardColourLength = 64;
inline constexpr int MaxCardTextLength = 20000;
inline constexpr int MaxCardCostLength = 200;
inline constexpr int MaxCardKindLength = 500;
inline constexpr int MaxCardPointsLength = 500;
inline constexpr int MaxCardCountersLength = 2000;
inline constexpr int MaxCardTransformLength = 500;
inline constexpr int MaxCardNoteLength = 20000;

// The free texts of a card.
enum class TCardText { Text, Cost, Kind, Points, Counters, Transform, Note };

// A text of at most limit characters with no control character (line
// breaks and tabs allowed where asked).
bool BoundedText(const QString &text, int limit, bool allowLineBreaks);

// Why the name cannot be a card's, or an empty text when it can: at most 200
// characters, no control character, no "\" and no "." or ".." between "/".
QString CardNameProblem(const QString &name);

// Why the set code cannot be a card's, or an empty text: at most 16 letters,
// digits, "_" and "-" (it names a picture folder); empty is allowed.
QString SetCodeProblem(const QString &set);

// Why the colour cannot be a card's, or an empty text: at most 64
// characters, no control character, no "/", "\" or ".." (it names a default
// picture).
QString CardColourProblem(const QString &colour);

// The field in words, as messages name it: "the counters text", ...
QString CardTextName(TCardText field);

// Why the text cannot be that field of a card, or an empty text: within the
// field's length, no control character (line breaks and tabs allowed in the
// card text, power and toughness, counters and note).
QString CardTextProblem(TCardText field, const QString &text);

// Why the card cannot be on the table, or an empty text when it can: its
// name, set code, colour and texts within bounds, owner and controller seats
// of the two players.
QString CardRecordProblem(const TCard &card);

// The transform name a card holds: empty for a card with no other face.
// Card files without the line, older copies and older saves give a single
// blank for it; read as none, so that both tables hold the same text.
QString TransformName(const QString &text);

// The fields of a card received from the other table that the rule above
// looks at; a controller out of a seat's range stays out of it.
TCard ReceivedCardFields(const QString &name, const QString &set, const QString &color, const QString &points,
                         const QString &counters, const QString &transform, const QString &note, qint32 owner,
                         qint32 controller);
