/*
 * Builds the paths of a game's folders under the bundled or the user's data, and answers whether a
 * file exists or a name is plain. The path functions only compose text; IsFile is the one that
 * asks the disk.
 */
#include "GameFolder.h"

#include "core/Strings.h"
#include "platform/DataFolder.h"

#include <QFileInfo>

namespace {
QString gameSubfolderIn(const QString &root, const QString &game, const QString &sub) {
    return LinSafe(WithTrailingSlash(root) + "Games\\" + game + "\\" + sub + "\\");
}
} // namespace

QString GameSubfolder(const TGameFolder &folder, const QString &sub) {
    return gameSubfolderIn(folder.DataFolder, folder.GameName, sub);
}

QString UserGameSubfolder(const TGameFolder &folder, const QString &sub) {
    return gameSubfolderIn(folder.OwnFolder(), folder.GameName, sub);
}

QString TokensFolder(const TGameFolder &folder) {
    return UserGameSubfolder(folder, QStringLiteral("Tokens"));
}

bool IsFile(const QString &path, TDiskAnswers *answers) {
    if (!answers)
        return QFileInfo(path).isFile();
    const auto known = answers->Files.constFind(path);
    if (known != answers->Files.cend())
        return *known;
    const bool file = QFileInfo(path).isFile();
    // A missing file is remembered too, so one created later still counts as missing until the
    // answers are cleared.
    answers->Files.insert(path, file);
    return file;
}

bool IsPlainName(const QString &name) {
    // Dots matter only as the whole name: "a..b" passes.
    return !name.contains(QLatin1Char('/')) && !name.contains(QLatin1Char('\\')) && !name.contains(QChar(0)) &&
           name != QLatin1String("..") && name != QLatin1String(".");
}
