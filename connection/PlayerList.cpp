/*
 * Converts player names to and from one colon-separated text, makes repeated names distinct and
 * picks a first name for a player.
 */
#include "PlayerList.h"

#include "core/CardRules.h"

#include <QSet>

// Empty names are kept, so positions hold: "Red::Blue" gives Red, an empty name and Blue.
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
    // A name already taken earlier in the list gets "1" appended until it is free.
    QSet<QString> taken;
    taken.reserve(names.size());
    for (QString &name : names) {
        // Checked again after each "1", as the longer name may be taken too: Red, Red1, Red ends
        // as Red, Red1, Red11.
        while (taken.contains(name))
            name += "1";
        taken.insert(name);
    }
}

QString DefaultPlayerName(const QString &lobbyUser, const QString &systemUser) {
    for (const QString &name : {lobbyUser.trimmed(), systemUser.trimmed()})
        if (!name.isEmpty() && PlayerNameProblem(name).isEmpty())
            return name;
    return QStringLiteral("Player");
}
