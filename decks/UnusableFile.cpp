/*
 * Picks one sentence for a file that could not be used, going from the particular reason to the
 * general one; a refusal counts only while the file exists, so a vanished file is reported as not
 * found.
 */
#include "UnusableFile.h"

#include <QDir>
#include <QFileInfo>

QString UnusableFileMessage(const QString &path, const QString &kind, const QString &refusal) {
    const QFileInfo info(path);
    const QString name = QDir::toNativeSeparators(path);
    if (!refusal.isEmpty() && info.exists())
        return QStringLiteral("%1 was not loaded: %2; nothing was changed.").arg(name, refusal);
    if (!info.exists())
        return QStringLiteral("%1 could not be found; nothing was changed.").arg(name);
    if (!info.isFile() || !info.isReadable())
        return QStringLiteral("%1 could not be read; nothing was changed.").arg(name);
    return QStringLiteral("%1 is not %2 of this program, or it is damaged; nothing was changed.").arg(name, kind);
}
