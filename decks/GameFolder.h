#pragma once
// Where one program instance finds the current game's data. Held by the
// instance, handed to every reader, so two instances can read two folders.
#include <QString>

struct TGameFolder {
    QString DataFolder; // the executable's folder (or a test's), ends in "/"
    QString GameName;   // folder under Games/ and settings section
};

// The folder Games\<GameName>\<sub>\ in platform form, ending in "/".
QString GameSubfolder(const TGameFolder &folder, const QString &sub);
