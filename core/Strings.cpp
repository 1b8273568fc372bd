#include "Strings.h"

QString Replace(const QString &find, const QString &replacement, const QString &source) {
    if (find.isEmpty())
        return source;
    // The loop would never end when the replacement brings the needle back.
    if (replacement.contains(find)) {
        QString s = source;
        return s.replace(find, replacement);
    }
    QString s = source;
    qsizetype at = s.indexOf(find);
    while (at >= 0) {
        s.replace(at, find.size(), replacement);
        // A new occurrence can only start up to find.size()-1 characters before
        // the spot just changed; everything earlier was free of it already.
        at = s.indexOf(find, qMax<qsizetype>(0, at - find.size() + 1));
    }
    return s;
}

QString LinSafe(const QString &path) {
    return Replace("\\", "/", path);
}

QString CountOf(qint64 n, const QString &noun, const QString &plural) {
    return QString::number(n) + ' ' + (n == 1 || n == -1 ? noun : plural.isEmpty() ? noun + 's' : plural);
}
