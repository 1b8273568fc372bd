#pragma once
// Where one program instance finds the current game's data. Held by the
// instance, handed to every reader, so two instances can read two folders.
#include <QHash>
#include <QString>
#include <QStringList>

#include <optional>

// What the disk answered during work that lets nothing else run (a table
// rebuilt from a saved game): a card file read, or a file looked for, once is
// taken as it was for the rest of that work instead of once per card.
struct TDiskAnswers {
    QHash<QString, bool> Files;                           // by path: it is a file
    QHash<QString, std::optional<QStringList>> CardLines; // by card name; empty when it has no card file
    void Clear() {
        Files.clear();
        CardLines.clear();
    }
};

struct TGameFolder {
    QString DataFolder; // the bundled data: the executable's folder (or a test's), ends in "/"
    QString GameName;   // folder under Games/ and settings section
    // The card files of the tokens made in this game, by lowered lookup name,
    // read before the database: only a token's maker has its file on disk,
    // and both tables must know the token alike. Null when there are none.
    const QHash<QString, QStringList> *TokenCards = nullptr;
    // Null unless such work is under way.
    TDiskAnswers *Answers = nullptr;
    // The user's own files in the same layout (TDataPlaces::User); empty when
    // they live in DataFolder.
    QString UserFolder;

    const QString &OwnFolder() const { return UserFolder.isEmpty() ? DataFolder : UserFolder; }
};

// Whether path names a file, asked of the disk once while answers are kept.
bool IsFile(const QString &path, TDiskAnswers *answers);

// The folder Games\<GameName>\<sub>\ of the bundled data in platform form,
// ending in "/".
QString GameSubfolder(const TGameFolder &folder, const QString &sub);
// The same folder among the user's own files, where the programs write.
QString UserGameSubfolder(const TGameFolder &folder, const QString &sub);
// Where created tokens' card files are kept: beside the user's files, not in
// the card database, so the deck builder never lists them as cards.
QString TokensFolder(const TGameFolder &folder);

// Whether a name read from the data (a field, a value, a set code, a colour)
// can name a file or folder without leading out of its folder: no slash or
// backslash, no NUL, not "." or "..".
bool IsPlainName(const QString &name);
