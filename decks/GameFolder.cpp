#include "GameFolder.h"

#include "platform/DataFolder.h"

QString LinSafePath(const QString &path) {
    QString out = path;
    out.replace(QLatin1Char('\\'), QLatin1Char('/'));
    return out;
}

QString GameSubfolder(const TGameFolder &folder, const QString &sub) {
    return LinSafePath(WithTrailingSlash(folder.DataFolder) + "Games\\" + folder.GameName + "\\" + sub + "\\");
}
