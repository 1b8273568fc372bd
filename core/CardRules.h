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

// Where a card may lie and how much a table holds: what this table draws,
// takes from the other table, writes into a saved game and reads back.
// A card's centre lies within this many pixels of its image's origin.
inline constexpr qint32 MaxCardCoordinate = 1000000;
// The cards of one zone, pseudo-cards (arrows, markers) among them.
inline constexpr int MaxCardsPerZone = 10000;
// The cards of the whole table, both players and every zone together,
// pseudo-cards among them: what one table holds, draws and saves at most.
// Measured (bench/cardmemory_bench): a card that looks like no other costs
// about 71 KiB (its picture and the picture's painting copy), equal cards
// share theirs; so a full table of cards that all differ stays within about
// 300 MB resident, and repaints in well under a tenth of a second.
inline constexpr int MaxCardsOnTable = 2000;
// The texts the cards of the whole table carry together, in characters:
// a saved game of the fullest table stays within its 32 MiB (a character
// takes at most four bytes there) and the texts within 8 MB of memory.
inline constexpr qint64 MaxCardTextOnTable = 4000000;
// A card moved between zones is put in its new place before it leaves the
// old one: moves may hold this many cards more for a moment.
inline constexpr int MaxCardsInMotion = 100;
// What may wait unsent on the game link to the other table, in bytes (as the
// central server's MaxOutputKiB does for its clients): room for the largest
// table the budget allows to go across whole, and for the session's resend
// of all it keeps (32 MiB of commands, about 43 MiB as frames), so that a
// link that is back is never closed by its own resend. A table that takes
// none of it loses its link as a lost one, resumed when it is back.
inline constexpr qint64 MaxLinkOutputBytes = 48 * 1024 * 1024;
// The widest a pile's window is laid out: what a screen can show.
inline constexpr qint32 MaxPileWidth = 32767;
// The arrows a table shows at once: each holds a picture of every table.
inline constexpr int MaxArrows = 20;
// A player's name and a zone's name and view, in characters.
inline constexpr int MaxPlayerNameLength = 200;
inline constexpr int MaxZoneNameLength = 64;
// One line of the chat pane, in characters, and the lines it keeps.
inline constexpr int MaxChatLineLength = 10000;
inline constexpr int MaxChatPaneLines = 2000;

// Why a card cannot lie at (x, y), or an empty text when it can.
QString CardPlaceProblem(double x, double y);
// Why a card received from the other table cannot carry the identifier:
// every table numbers its cards from 1 up.
QString CardIdProblem(qint64 id);
// Why a zone of held cards cannot take adding more, or an empty text.
QString ZoneRoomProblem(qsizetype held, qsizetype adding);

// What cards take of the table's budget: how many, and the characters of
// their texts (name, set, colour and every free text).
struct TTableLoad {
    qint64 Cards = 0;
    qint64 TextChars = 0;
    TTableLoad &operator+=(const TTableLoad &other) {
        Cards += other.Cards;
        TextChars += other.TextChars;
        return *this;
    }
};
TTableLoad CardLoad(const TCard &card);
// Why a table holding `held` cannot take `adding` more, in plain words, or an
// empty text when it can. moving: cards moved from elsewhere on the table
// (MaxCardsInMotion more, their texts already counted).
QString TableRoomProblem(const TTableLoad &held, const TTableLoad &adding, bool moving = false);
// Why the text cannot be a player's name: at most 200 characters, no
// control character, no "|" or ":" (they end a command's field and a
// player list's entry).
QString PlayerNameProblem(const QString &name);
// A line as the chat pane keeps it: one line, whatever it holds. A line
// break of any kind shows as the mark ChatLineBreakMark (so nothing can
// start a line of its own that reads as another speaker's), other control
// characters but tabs as spaces; at most MaxChatLineLength characters.
inline constexpr char16_t ChatLineBreakMark = u'\u21b5';
QString ChatPaneLine(const QString &line);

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
// name, set code, colour and texts within bounds, its place within
// MaxCardCoordinate, owner and controller seats of the two players.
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
