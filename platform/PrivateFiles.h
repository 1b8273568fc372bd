#pragma once
// Files that hold one user's own data (settings, saved games, logs, tokens'
// card files) are readable by that user only, and so are their folders.
#include <QString>

class QFileDevice;

// Makes the folder and any parent it lacks with mode 0700; an existing folder
// is left as it is. False when the folder is not there afterwards.
bool MakePrivateFolder(const QString &folder);
// Mode 0600 for an open file (a QSaveFile's before its commit) or a path.
bool MakePrivate(QFileDevice &file);
bool MakePrivate(const QString &path);
// Mode 0700 for a folder that exists, 0600 for a file; nothing when it is missing.
void TightenPrivate(const QString &path);
