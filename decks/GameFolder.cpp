#include "GameFolder.h"

#include "core/Strings.h"
#include "platform/DataFolder.h"

QString GameSubfolder(const TGameFolder &folder, const QString &sub) {
    return LinSafe(WithTrailingSlash(folder.DataFolder) + "Games\\" + folder.GameName + "\\" + sub + "\\");
}

bool IsPlainName(const QString &name) {
    return !name.contains(QLatin1Char('/')) && !name.contains(QLatin1Char('\\')) && !name.contains(QChar(0)) &&
           name != QLatin1String("..") && name != QLatin1String(".");
}
