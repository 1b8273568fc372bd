#pragma once
// The player list's wire form and its duplicate-name rule.
#include <QString>
#include <QStringList>

// "Red:Blue:" -> Red, Blue. A trailing name without its ":" still counts.
QStringList ParsePlayerList(const QString &wire);
// Red, Blue -> "Red:Blue:".
QString PlayerListWire(const QStringList &names);
// A name taken earlier in the list gets "1"s appended until it is free: name, name1, name11.
void RenameDuplicates(QStringList &names);

// The player's name before one is chosen: the lobby account's user name,
// else the system's user name, else "Player"; a name no table could carry
// is passed over.
QString DefaultPlayerName(const QString &lobbyUser, const QString &systemUser);
