/*
 * Gives tests a folder that goes away with its object, and reads, writes and looks up files by
 * paths relative to it.
 */
#include "TempFolder.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

TempFolder::TempFolder() {
    dir_.setAutoRemove(true);
}

QString TempFolder::path() const {
    return dir_.path() + "/";
}

QString TempFolder::write(const QString &relative, const QByteArray &content) const {
    const QString full = path() + relative;
    QDir().mkpath(QFileInfo(full).absolutePath());
    QFile f(full);
    if (f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        f.write(content);
    return full;
}

QByteArray TempFolder::read(const QString &relative) const {
    QFile f(path() + relative);
    // A missing file and an empty one both read as empty bytes; exists() tells them apart.
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

bool TempFolder::exists(const QString &relative) const {
    return QFileInfo::exists(path() + relative);
}
