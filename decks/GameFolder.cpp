#include "GameFolder.h"

#include "core/Strings.h"
#include "platform/DataFolder.h"

QString GameSubfolder(const TGameFolder &folder, const QString &sub) {
    return LinSafe(WithTrailingSlash(folder.DataFolder) + "Games\\" + folder.GameName + "\\" + sub + "\\");
}
