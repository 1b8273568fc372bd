/*
 * Reads a game's own settings with their fallbacks and scales a width in whole numbers.
 */
#include "GameSettings.h"

#include "core/Strings.h"
#include "platform/IniFile.h"

QString GameSetDefault(const QString &key) {
    if (key == QLatin1String(kTabletopSetKey))
        return "Brushed Metal";
    if (key == QLatin1String(kIconSetKey))
        return "Magical";
    if (key == QLatin1String(kButtonSetKey))
        return "Glass Bar";
    return QString();
}

QString ReadGameSet(const TIniFile &ini, const QString &game, const QString &key) {
    return ini.ReadString(game, key, GameSetDefault(key));
}

QString ReadCustomPicturesDirectory(const TIniFile &ini, const QString &dataFolder, const QString &game) {
    const QString folder = ini.ReadString(game, kPicturesKey, dataFolder + "Games\\" + game + "\\Pictures");
    return LinSafe(folder + "\\");
}

int SevenTenths(int value) {
    // Widened before the multiplication, which could overflow an int.
    const qint64 tenths = qint64(value) * 7;
    qint64 q = tenths / 10;
    qint64 r = tenths % 10;
    // Division truncates toward zero, so a negative remainder is brought into 0 to 9: -5 gives
    // -35, then q is -4 and r is 5, and the even -4 stays.
    if (r < 0) {
        r += 10;
        --q;
    }
    if (r > 5 || (r == 5 && (q & 1)))
        ++q;
    return int(q);
}
