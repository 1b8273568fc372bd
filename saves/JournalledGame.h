#pragma once
// The last game of a table that was started again, read back from its
// autosave and the journal beside it, without touching any table: the saved
// game, the moves made or taken after the autosave (to be replayed on it),
// and where the game session's numbering stood when the program ended.
#include "SavedGame.h"
#include "session/GameJournal.h"
#include "session/GameSession.h"

#include <QList>
#include <QString>

struct TJournalledGame {
    TSavedGame Game;
    // The journal's sent and applied commands after the autosave's mark, in
    // the order this table made or took them.
    QList<TJournalEntry> Moves;
    // The numbering after those moves, with every command sent that the
    // other table may not have applied (to be sent again).
    TSessionState Numbering;
    // The autosave kept its numbering and the journal its mark: every move
    // since is here, and the numbering can be taken up with the other table.
    bool Whole = false;
    // Of the moves, the ones this table made.
    qint32 OwnMoves = 0;
};

// Reads the autosave at saveFile and the journal at journalFile. False, with
// the reason, when the autosave cannot be read; a missing or damaged
// journal only leaves the game not Whole.
bool ReadJournalledGame(const QString &saveFile, const QString &journalFile, const QByteArray &streamKey,
                        const QByteArray &lineKey, TJournalledGame &last, QString &error);

// What a table counts of its last game to choose the one further along: the
// commands of both sides it holds (its own sent, the other's applied).
inline qint64 JournalledGameProgress(const TJournalledGame &last) {
    return qint64(last.Numbering.Sent) + last.Numbering.Applied;
}
