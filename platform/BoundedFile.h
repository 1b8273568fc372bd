#pragma once
// Files that others hand a player (decks, card packs, saved games, pictures,
// sounds) are read only up to a limit their kind sets: a file larger than any
// real one is refused before a byte of it is read, and a file that grows
// while it is read, or a pipe or device that never ends, stops at the limit.
#include <QByteArray>
#include <QString>

// The bytes of a regular file of at most limit bytes. False and the reason in
// plain words otherwise: "Cannot open ...", "it is no file but a folder, a
// pipe or a device", "it is 16.0 MB, larger than any <what> (at most 4.0 MB)".
// what names the kind of file without an article ("deck file").
bool ReadBoundedFile(const QString &path, qint64 limit, const QString &what, QByteArray &bytes, QString &error);

// Why the file cannot be read as one of at most limit bytes, from its size
// alone (nothing is read), or "" when it can: the reasons above.
QString BoundedFileProblem(const QString &path, qint64 limit, const QString &what);

// A size as messages give it: "900 bytes", "1.5 KB", "16.0 MB", "2.3 GB".
QString SizeText(qint64 bytes);
