/*
 * Converts player names to and from colon-terminated text and makes equal names distinct.
 */
#include "PlayerList.h"

QStringList ParsePlayerList(const QString &wire) {
    QStringList names;
    QString rest = wire;
    while (!rest.isEmpty()) {
        const qsizetype colon = rest.indexOf(':');
        if (colon < 0) {
            names.append(rest);
            break;
        }
        names.append(rest.left(colon));
        rest.remove(0, colon + 1);
    }
    return names;
}

QString PlayerListWire(const QStringList &names) {
    QString out;
    for (const QString &n : names)
        out += n + ":";
    return out;
}

void RenameDuplicates(QStringList &names) {
    // With a, a, a the pass for i = 0 gives a, a1, a1; the pass for i = 1 then gives a, a1, a11.
    for (qsizetype i = 0; i < names.size(); ++i)
        for (qsizetype j = 0; j < names.size(); ++j)
            if (j != i && names[i] == names[j])
                names[j] += "1";
}
