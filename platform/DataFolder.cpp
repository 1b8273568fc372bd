/*
 * Settles which folders a program instance reads and writes, and resolves relative paths against
 * them. ProgramPlaces chooses between PlacesIn, where all four folders are one, and
 * InstalledPlaces, which spreads them out; PlacePath then looks paths up in the result. Paths are
 * joined by plain concatenation, which relies on the trailing "/" that WithTrailingSlash adds.
 */
#include "DataFolder.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

QString WithTrailingSlash(const QString &folder) {
    // An empty path stays empty: a "/" added to it would name the root of the file system.
    if (folder.isEmpty() || folder.endsWith('/'))
        return folder;
    return folder + "/";
}

QString ExecutableFolder() {
    return WithTrailingSlash(QCoreApplication::applicationDirPath());
}

QStringList TDataPlaces::ReadFolders() const {
    if (User == Data)
        return {Data};
    return {User, Data};
}

TDataPlaces PlacesIn(const QString &folder) {
    const QString one = WithTrailingSlash(folder);
    return {one, one, one, one, false};
}

TDataPlaces InstalledPlaces(const QString &dataFolder) {
    // One folder for both programs: the deck builder's decks are the table's.
    auto below = [](QStandardPaths::StandardLocation kind) {
        return WithTrailingSlash(QStandardPaths::writableLocation(kind)) + "tessarolde/";
    };
    return {WithTrailingSlash(dataFolder), below(QStandardPaths::GenericDataLocation),
            below(QStandardPaths::GenericConfigLocation), below(QStandardPaths::GenericCacheLocation), true};
}

TDataPlaces ProgramPlaces(const QString &programFolder) {
    const QString beside = WithTrailingSlash(programFolder);
    if (QFileInfo::exists(beside + PortableMarkerFile))
        return PlacesIn(beside);
    // cleanPath folds the "..", so "/usr/bin/" leads to "/usr/share/tessarolde".
    const QString shared = QDir::cleanPath(beside + "../share/tessarolde");
    if (QFileInfo(shared).isDir())
        return InstalledPlaces(shared);
    return PlacesIn(beside);
}

QString PlacePath(const TDataPlaces &places, const QString &path) {
    if (places.User == places.Data)
        return places.User + path;
    const QString own = places.User + path;
    if (QFileInfo::exists(own))
        return own;
    const QString bundled = places.Data + path;
    return QFileInfo::exists(bundled) ? bundled : own;
}

QString NearestExistingFolder(const QString &folder) {
    QString at = QDir::cleanPath(QDir(folder).absolutePath());
    while (!QFileInfo(at).isDir()) {
        const QString up = QFileInfo(at).path();
        // The parent of a root is the root itself, so an unchanged path ends the climb instead of
        // looping forever.
        if (up == at)
            return QDir::homePath();
        at = up;
    }
    return at;
}
