#pragma once
// What a game's card index was built from, kept beside it, so that an index
// whose card database changed since (a package brought new cards, the user
// added a card file) is built again instead of being loaded.
#include <QByteArray>
#include <QString>
#include <QStringList>

namespace quillmarch {

// The file beside the column files that holds the stamp.
inline constexpr char IndexStampFile[] = "Database.stamp";

// For each database folder: its path, whether it is there, and when its list
// of entries last changed. Adding, removing, renaming or replacing a card file
// (as a package upgrade does) changes it; so does a folder made or removed.
// Only the folders are looked at, never each card file: it costs the same
// for ten cards or ten thousand.
QByteArray DatabaseStamp(const QStringList &databaseFolders);

// The stamp kept beside an index; empty when there is none.
QByteArray ReadIndexStamp(const QString &indexFolder);
// WriteIndex writes it after the column files, so only a complete index
// carries one.
bool WriteIndexStamp(const QString &indexFolder, const QByteArray &stamp);

// Whether the index in indexFolder must be built again before it is used:
// its stamp differs from what the folders are now. With no database folder
// at all there is nothing to build from, and whatever index there is stays.
bool IndexOutOfDate(const QString &indexFolder, const QStringList &databaseFolders, const QByteArray &stamp);

} // namespace quillmarch
