/*
 * Maps each setting to a section and key of the ini file and turns its text into a typed value.
 * Most keys lie in the shared settings section, while the picture folder is kept in a section
 * named after the game. Each read and write pair must agree on the key and on the texts used for
 * its values. Nothing is cached here: every call goes to the TIniFile it is given.
 */
#include "QuillmarchSettings.h"

#include "core/Strings.h"
#include "platform/Compat.h"

namespace quillmarch {

namespace {
// The fallback serves twice: as text when the key is absent, and as the result when the stored
// text is no integer.
int readInteger(const TIniFile &ini, const QString &key, int fallback) {
    return StrToIntDef(ini.ReadString(SettingsSection, key, IntToStr(fallback)), fallback);
}
} // namespace

QString SettingsFileName(const QString &dataFolder) {
    return dataFolder + "Quillmarch.ini";
}

bool ReadSimpleMode(const TIniFile &ini) {
    return ini.ReadString(SettingsSection, "Mode", "Advanced") == "Simple";
}

void WriteMode(TIniFile &ini, bool simple) {
    ini.WriteString(SettingsSection, "Mode", simple ? "Simple" : "Advanced");
}

bool ReadCustomPicturesDisabled(const TIniFile &ini) {
    return ini.ReadString(SettingsSection, "LoadCustomPictures", "1") == "0";
}

void WriteCustomPicturesDisabled(TIniFile &ini, bool disabled) {
    ini.WriteString(SettingsSection, "LoadCustomPictures", disabled ? "0" : "1");
}

QString ReadGameName(const TIniFile &ini) {
    // This default is separate from InitialGameName, which is "Star Trek".
    return ini.ReadString(SettingsSection, "GameName", "Magic");
}

void WriteGameName(TIniFile &ini, const QString &gameName) {
    ini.WriteString(SettingsSection, "GameName", gameName);
}

QString ReadCustomPicturesDirectory(const TIniFile &ini, const QString &dataFolder, const QString &gameName) {
    // With data folder "/d/" and game "Magic", the default comes out as
    // "/d/Games/Magic/Pictures/".
    const QString fallback = dataFolder + "Games\\" + gameName + "\\Pictures";
    return LinSafe(ini.ReadString(gameName, "CustomPicturesDirectory", fallback) + "\\");
}

void WriteCustomPicturesDirectory(TIniFile &ini, const QString &gameName, const QString &folder) {
    // Pass the folder without a closing separator, since reading adds one each time.
    ini.WriteString(gameName, "CustomPicturesDirectory", folder);
}

int ReadDisplayCardWidth(const TIniFile &ini, int fallback) {
    return readInteger(ini, "DisplayCardWidth", fallback);
}

int ReadDisplayCardHeight(const TIniFile &ini, int fallback) {
    return readInteger(ini, "DisplayCardHeight", fallback);
}

void WriteDisplayCardSize(TIniFile &ini, int width, int height) {
    ini.WriteInteger(SettingsSection, "DisplayCardWidth", width);
    ini.WriteInteger(SettingsSection, "DisplayCardHeight", height);
}

} // namespace quillmarch

namespace quillmarch {

QRect ReadWindowPlace(const TIniFile &ini) {
    // All four numbers are taken from one snapshot, so they belong to the same state of the
    // settings.
    const TIniFile read = ini.Snapshot();
    int values[4];
    // The order must match the QRect constructor below: left, top, width, height. One missing or
    // unreadable value discards the whole place.
    const char *const keys[] = {"WindowLeft", "WindowTop", "WindowWidth", "WindowHeight"};
    for (int i = 0; i < 4; ++i)
        if (!TryStrToInt(read.ReadString(SettingsSection, keys[i], QString()), values[i]))
            return {};
    return {values[0], values[1], values[2], values[3]};
}

void WriteWindowPlace(TIniFile &ini, const QRect &place) {
    ini.WriteInteger(SettingsSection, "WindowLeft", place.x());
    ini.WriteInteger(SettingsSection, "WindowTop", place.y());
    // Width is stored rather than the right edge, which QRect counts inclusively: left 10 and
    // width 800 give right 809.
    ini.WriteInteger(SettingsSection, "WindowWidth", place.width());
    ini.WriteInteger(SettingsSection, "WindowHeight", place.height());
}

void WriteLastDeck(TIniFile &ini, const QString &path) {
    ini.WriteString(SettingsSection, "LastDeck", path);
}

// Empty when no deck has been recorded.
QString ReadLastDeck(const TIniFile &ini) {
    return ini.ReadString(SettingsSection, "LastDeck", QString());
}

} // namespace quillmarch
