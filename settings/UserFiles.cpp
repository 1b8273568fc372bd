/*
 * Prepares the folders a user writes to and narrows the access to what lies in them. The shared
 * folders and the known settings and log files come first, then each game's folders in turn. When
 * the user and data folders are the same place, no folder is made and no deck copied, but the
 * tightening still runs.
 */
#include "UserFiles.h"

#include "platform/PrivateFiles.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace {

QStringList gameNames(const QString &dataFolder) {
    return QDir(dataFolder + "Games").entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name);
}

void copyBundledDecks(const QString &from, const QString &to) {
    const QStringList decks = QDir(from).entryList(QDir::Files, QDir::Name);
    // QFile::copy takes the permissions over as well, so a deck copied from a read-only file must
    // be made writable for its owner. A file already there is not replaced.
    for (const QString &deck : decks)
        if (!QFileInfo::exists(to + deck) && QFile::copy(from + deck, to + deck))
            QFile::setPermissions(to + deck, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup |
                                                 QFileDevice::ReadOther);
}

// The folder itself and every file directly in it.
void tightenFolder(const QString &folder) {
    if (!QFileInfo(folder).isDir())
        return;
    TightenPrivate(folder);
    for (const QString &file : QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::System))
        TightenPrivate(QDir(folder).filePath(file));
}

} // namespace

void PrepareUserFiles(const TDataPlaces &places) {
    const bool apart = places.User != places.Data;
    if (apart)
        for (const QString &folder : {places.Settings, places.User, places.Cache}) {
            MakePrivateFolder(folder);
            TightenPrivate(folder);
        }
    for (const QString &file : {"Tessarolde.ini", "Quillmarch.ini"})
        TightenPrivate(places.Settings + file);
    for (const QString &file : {"gamelog.txt", "gamelog1.txt", "gamelog.old.txt", "gamelog1.old.txt", "ChatDebug.txt"})
        TightenPrivate(places.User + file);
    // Games found just in the user's folder are added by name, without duplicates.
    QStringList games = gameNames(places.Data);
    if (apart)
        for (const QString &own : gameNames(places.User))
            if (!games.contains(own))
                games.append(own);
    for (const QString &game : std::as_const(games)) {
        const QString mine = places.User + "Games/" + game + "/";
        if (apart) {
            MakePrivateFolder(mine + "Saves");
            MakePrivateFolder(mine + "Pictures");
            // Tested before the folder is made: decks are copied once, and one the user later
            // deletes does not come back.
            if (!QFileInfo::exists(mine + "Decks") && MakePrivateFolder(mine + "Decks"))
                copyBundledDecks(places.Data + "Games/" + game + "/Decks/", mine + "Decks/");
        }
        tightenFolder(mine + "Saves");
        tightenFolder(mine + "Tokens");
    }
}
