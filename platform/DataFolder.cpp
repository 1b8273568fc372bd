#include "DataFolder.h"

#include <QCoreApplication>

QString WithTrailingSlash(const QString &folder) {
    if (folder.isEmpty() || folder.endsWith('/'))
        return folder;
    return folder + "/";
}

QString ExecutableFolder() { return WithTrailingSlash(QCoreApplication::applicationDirPath()); }
