#include "GameFolder.h"

#include "core/Strings.h"
#include "platform/DataFolder.h"

#include <QFileInfo>

QString GameSubfolder(const TGameFolder &folder, const QString &sub) {
    return LinSafe(WithTrailingSlash(folder.DataFolder) + "Games\\" + folder.GameName + "\\" + sub + "\\");
}

bool IsFile(const QString &path, TDiskAnswers *answers) {
    if (!answers)
        return QFileInfo(path).isFile();
    const auto known = answers->Files.constFind(path);
    if (known != answers->Files.cend())
        return *known;
    const bool file = QFileInfo(path).isFile();
    answers->Files.insert(path, file);
    return file;
}

bool IsPlainName(const QString &name) {
    return !name.contains(QLatin1Char('/')) && !name.contains(QLatin1Char('\\')) && !name.contains(QChar(0)) &&
           name != QLatin1String("..") && name != QLatin1String(".");
}
