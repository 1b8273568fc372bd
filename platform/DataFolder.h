#pragma once
#include <QString>
#include <QStringList>

// "The folder of the running executable": every data path of a program
// instance starts here. Each instance holds its own copy (tests give every
// instance a temporary folder); this is the default, with a trailing "/".
QString ExecutableFolder();

// A folder path with exactly one trailing "/".
QString WithTrailingSlash(const QString &folder);

// Where a program reads its bundled data and keeps the user's own files.
// Every folder ends in "/". In a build tree, a copy in a writable folder or a
// test's folder all four are one folder, laid out as the build lays it out;
// an installed copy reads Data from share/tessarolde and keeps the rest in the
// user's XDG folders, in the same layout below each.
struct TDataPlaces {
    QString Data;     // games, card files, decks, pictures, sounds: read only once installed
    QString User;     // saves, own decks, tokens, own card files and pictures, the game log
    QString Settings; // Tessarolde.ini and Quillmarch.ini
    QString Cache;    // files made again when missing: the deck builder's indexes
    bool Installed = false;

    // The folders a listing of data reads: User, then Data (once when they are one).
    QStringList ReadFolders() const;
};

// The file the build lays out beside the programs: where it is, the data and
// the user's files stay beside the programs.
inline constexpr const char *PortableMarkerFile = "portable.txt";

// Every place in one folder: a build tree, a portable copy, a test's folder.
TDataPlaces PlacesIn(const QString &folder);
// An installed copy: data in dataFolder, the user's files in the XDG folders
// (QStandardPaths) of the user running it, below a "tessarolde" folder.
TDataPlaces InstalledPlaces(const QString &dataFolder);
// The running program's places, decided from the folder it runs from: the
// marker file there keeps everything beside it; otherwise a share/tessarolde
// folder beside the program's folder makes it an installed copy.
TDataPlaces ProgramPlaces(const QString &programFolder = ExecutableFolder());

// A path below the user's folder when that file or folder is there, else
// below the data folder when it is there, else below the user's folder (where
// a new file is written). path uses "/".
QString PlacePath(const TDataPlaces &places, const QString &path);

// The folder itself when it exists, else the nearest folder above it that
// does (the home folder when none does): where a folder dialog opens.
QString NearestExistingFolder(const QString &folder);
