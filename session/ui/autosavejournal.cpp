// The journal beside the autosave, kept by the link watch: every game
// command this table sends or applies goes in before it leaves or takes
// effect, numbered as the session numbers it; an autosave marks it and, once
// on disk, cuts it. A table killed between two autosaves finds there every
// move it made or took since the last one.
#include "GameLinkWatch.h"
#include "core/ui/MainUnit.h"
#include "session/GameSession.h"

#include <QDir>
#include <QTimer>

bool TGameLinkWatch::journalling() const {
    return journal_.IsOpen() && inGame() && !f_.GameIdentity.isEmpty() && Session.PeerSpeaks() && !f_.ReplayingJournal;
}

QByteArray TGameLinkWatch::AutosaveMark() {
    // A game alone, or with a copy that does not number its commands, has
    // nothing a journal could settle with the other table.
    if (!inGame() || f_.GameIdentity.isEmpty() || !Speaks || !Session.PeerSpeaks() || f_.ReplayingJournal) {
        journal_.Close();
        return QByteArray();
    }
    const QByteArray mark = RandomHex(8);
    const QString path = f_.JournalFileName(f_.AutosaveFileName());
    const bool ok = journal_.IsOpen() && journal_.FileName() == path
                        ? journal_.Mark(mark)
                        : journal_.Start(path, f_.Passphrases.SaveLinePassphrase, mark);
    journalWritten(ok);
    return ok ? mark : QByteArray();
}

void TGameLinkWatch::AutosaveWritten(const QByteArray &mark) {
    journalFullAsked_ = false;
    if (!mark.isEmpty())
        journal_.Saved(mark);
}

void TGameLinkWatch::JournalStops() {
    journal_.Close();
}

void TGameLinkWatch::journalWritten(bool ok) {
    if (ok) {
        journalFailSaid_ = false;
        // Far more than any game's moves between two phases: an autosave
        // now empties it.
        if (journal_.Size() > MaxJournalBytes && !journalFullAsked_) {
            journalFullAsked_ = true;
            QTimer::singleShot(0, this, [this] { f_.Guarded([this] { f_.WriteAutosave(); }); });
        }
        return;
    }
    if (journalFailSaid_)
        return;
    journalFailSaid_ = true;
    say("The journal " + QDir::toNativeSeparators(f_.JournalFileName(f_.AutosaveFileName())) +
        " could not be written: should this program end, the moves made since the last autosave are not on this "
        "table when it starts again.");
}

void TGameLinkWatch::journalSent(qint32 number, const QByteArray &command) {
    if (journalling())
        // As sent, to be sent again after a restart: the journal is as
        // private as the autosave that holds the game's secret too.
        journalWritten(journal_.Sent(number, command));
}

void TGameLinkWatch::journalApplied(qint32 number, const QByteArray &command) {
    if (journalling())
        journalWritten(journal_.Applied(number, LoggedCommand(command)));
}

void TGameLinkWatch::journalNumbering() {
    if (!journalling())
        return;
    const TSessionState state = Session.State();
    journalWritten(journal_.Numbering(state.Epoch, state.PeerEpoch, state.Sent, state.Applied));
}
