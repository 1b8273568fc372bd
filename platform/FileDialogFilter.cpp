#include "FileDialogFilter.h"

#include <QStringList>

QString DialogFilter(const QString &filter) {
    const QStringList parts = filter.split(QLatin1Char('|'));
    QStringList entries;
    for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
        QString name = parts[i];
        // Qt reads the patterns from the parentheses, so the name's own list
        // of patterns gives way to the entry's.
        const qsizetype open = name.lastIndexOf(QLatin1String(" ("));
        if (open >= 0 && name.endsWith(QLatin1Char(')')))
            name.truncate(open);
        entries.append(name + QStringLiteral(" (") + parts[i + 1].split(QLatin1Char(';')).join(QLatin1Char(' ')) +
                       QLatin1Char(')'));
    }
    return entries.join(QStringLiteral(";;"));
}
