#pragma once
#include <QByteArray>
#include <QString>

// Replace-all that searches again from the start after every replacement, so
// a replacement that forms a new occurrence is replaced as well. An empty
// needle, or a replacement that contains the needle, leaves a single pass.
QString Replace(const QString &find, const QString &replacement, const QString &source);

// A backslash path as the data files and settings write it, with "/".
QString LinSafe(const QString &path);

// A count and its noun as a person says it: "1 card", "7 cards"; plural
// defaults to the noun with an "s".
QString CountOf(qint64 n, const QString &noun, const QString &plural = QString());
