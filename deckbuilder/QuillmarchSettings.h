#pragma once
// The keys of "Quillmarch.ini" and how their values are read: defaults are
// given where a value is read and never written back.
#include "platform/IniFile.h"

#include <QRect>
#include <QString>

namespace quillmarch {

inline const QString SettingsSection = QStringLiteral("Settings");
// The game chosen before the scan of the game folders has found any.
inline const QString InitialGameName = QStringLiteral("Star Trek");

QString SettingsFileName(const QString &dataFolder);

// "Mode": only the exact text "Simple" chooses the simple search.
bool ReadSimpleMode(const TIniFile &ini);
void WriteMode(TIniFile &ini, bool simple);

// "LoadCustomPictures": only the exact text "0" disables custom pictures.
bool ReadCustomPicturesDisabled(const TIniFile &ini);
void WriteCustomPicturesDisabled(TIniFile &ini, bool disabled);

// "GameName", "Magic" when absent.
QString ReadGameName(const TIniFile &ini);
void WriteGameName(TIniFile &ini, const QString &gameName);

// [<game>] "CustomPicturesDirectory" with "\" added and every "\" made "/";
// by default the game's "Pictures" folder beside the program.
QString ReadCustomPicturesDirectory(const TIniFile &ini, const QString &dataFolder, const QString &gameName);
void WriteCustomPicturesDirectory(TIniFile &ini, const QString &gameName, const QString &folder);

// "DisplayCardWidth"/"DisplayCardHeight"; text that is no integer gives the default.
int ReadDisplayCardWidth(const TIniFile &ini, int fallback);
int ReadDisplayCardHeight(const TIniFile &ini, int fallback);
void WriteDisplayCardSize(TIniFile &ini, int width, int height);

// "WindowLeft", "WindowTop", "WindowWidth", "WindowHeight": where the main
// window was when it closed (its frame's corner, its size); an empty
// rectangle when they are missing or no numbers.
QRect ReadWindowPlace(const TIniFile &ini);
void WriteWindowPlace(TIniFile &ini, const QRect &place);

// "LastDeck": the path of the deck loaded last.
void WriteLastDeck(TIniFile &ini, const QString &path);
QString ReadLastDeck(const TIniFile &ini);

} // namespace quillmarch
