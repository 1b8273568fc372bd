#pragma once
// The per-game keys of Tessarolde.ini (a section named after the game's
// folder) and the small rules the appearance sets share.
#include <QString>

class TIniFile;

inline const char *const kTabletopSetKey = "TabletopSet";
inline const char *const kIconSetKey = "IconSet";
inline const char *const kButtonSetKey = "ButtonSet";
inline const char *const kPicturesKey = "CustomPicturesDirectory";

// "Brushed Metal", "Magical" or "Glass Bar" for the three set keys.
QString GameSetDefault(const QString &key);
// [game] key with its default.
QString ReadGameSet(const TIniFile &ini, const QString &game, const QString &key);
// [game] CustomPicturesDirectory (default the game's Pictures folder), made
// safe and ending in "/".
QString ReadCustomPicturesDirectory(const TIniFile &ini, const QString &dataFolder, const QString &game);

// 0.7 of a width, to the nearest integer with halves to the even neighbour
// (exact in integers: 0.7 * 5 is not 3.5 in binary).
int SevenTenths(int value);
