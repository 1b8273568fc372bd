/*
 * Limits files and folders to their owner. Folders made here get the narrow mode as they are
 * created, while things that already exist are changed in place. Failure is returned to the
 * caller, except by TightenPrivate, which tries and says nothing.
 */
#include "PrivateFiles.h"

#include <QDir>
#include <QFile>
#include <QFileDevice>
#include <QFileInfo>
#include <QStringList>

namespace {
constexpr QFileDevice::Permissions OwnerFile = QFileDevice::ReadOwner | QFileDevice::WriteOwner;
constexpr QFileDevice::Permissions OwnerFolder = OwnerFile | QFileDevice::ExeOwner;
} // namespace

bool MakePrivateFolder(const QString &folder) {
    const QString target = QDir::cleanPath(QDir(folder).absolutePath());
    QStringList missing;
    // Climbs to the nearest existing ancestor, putting parents in front: if only /a exists, /a/b/c
    // gives /a/b, then /a/b/c.
    for (QString at = target; !QFileInfo::exists(at); at = QFileInfo(at).path()) {
        missing.prepend(at);
        if (at == QFileInfo(at).path())
            break;
    }
    for (const QString &path : std::as_const(missing))
        if (!QDir().mkdir(path, OwnerFolder) && !QFileInfo(path).isDir())
            return false;
    return QFileInfo(target).isDir();
}

bool MakePrivate(QFileDevice &file) {
    return file.setPermissions(OwnerFile);
}

bool MakePrivate(const QString &path) {
    return QFile::setPermissions(path, OwnerFile);
}

void TightenPrivate(const QString &path) {
    const QFileInfo info(path);
    // Setting permissions follows a link and would change its target.
    if (info.isSymLink())
        return;
    if (info.isDir())
        QFile::setPermissions(path, OwnerFolder);
    else if (info.isFile())
        QFile::setPermissions(path, OwnerFile);
}
