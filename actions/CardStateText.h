#pragma once
// The arithmetic of a card's hand-kept texts and its quarter turn: counters
// counted up and down, power and toughness stepped, typed texts checked
// before they travel in a command. Plain functions; the window actions use them.
#include <QString>
#include <QStringList>

#include <functional>

// Typed counters and power and toughness keep their first 5 characters.
inline constexpr int TypedCardTextLength = 5;
// A note is drawn on an 80 x 111 card and written to saved games.
inline constexpr int NoteLength = 100;

// A whole decimal number with an optional sign that fits 32 bits; false for
// anything else (blanks, "$1A", "1+*", "").
bool ReadWholeNumber(const QString &text, qint32 &value);

// Counter text counted up by one: "" counts as 0. False when the text is not
// a whole number (or would overflow); old and new are the numbers of the
// chat line.
bool CountersUp(const QString &counters, qint32 &oldValue, qint32 &newValue);
// Counted down by one, never below 0; 0 leaves the text empty.
bool CountersDown(const QString &counters, qint32 &oldValue, qint32 &newValue);
// The stored and sent form of a counted value: "" for 0.
QString CountersText(qint32 value);

// Power and toughness stepped by delta: "a/b" splits at the first "/", a
// part "*" counts as 0, a text without "/" as "0/0"; parts that are not
// whole numbers stay as they are.
QString StepPowerToughness(const QString &points, int delta);

// Whether a typed text can travel in a command field: a "|" would end the
// field early on the other table.
bool FitsCommandField(const QString &text);

// The quarter turn of a card layer, direction -1 (tap) or +1 (untap).
// frame(step) turns the layer by direction x step degrees, repaints, lets
// events run and returns the milliseconds it took. Each frame turns as many
// degrees as the frame before took milliseconds, and the turn jumps to its
// end once a frame took longer than the degrees still to go or its 500 ms
// are used up. Returns the degrees of the final jump (the frames and the
// jump add up to 90). Without animate it is one frame of 90 degrees.
int RunQuarterTurn(bool animate, const std::function<qint64(int step)> &frame);
