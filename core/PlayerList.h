#pragma once
// The player list's wire form and its duplicate-name rule.
#include <QString>
#include <QStringList>

// "Red:Blue:" -> Red, Blue. A trailing name without its ":" still counts.
QStringList ParsePlayerList(const QString &wire);
// Red, Blue -> "Red:Blue:".
QString PlayerListWire(const QStringList &names);
// Every later equal name gets a "1" appended: name, name1, name11.
void RenameDuplicates(QStringList &names);
