#include "JournalledGame.h"

#include <QFileInfo>

namespace {

// A farewell, an offer or a request of the programs that ended is not sent
// again to the tables started anew; its number still goes, as a command no
// table acts on.
void expireConversation(TSessionState &n) {
    for (TKeptCommand &c : n.Kept)
        if (IsConversationCommand(c.Command))
            c.Command = ExpiredCommand;
}

} // namespace

bool ReadJournalledGame(const QString &saveFile, const QString &journalFile, const QByteArray &streamKey,
                        const QByteArray &lineKey, TJournalledGame &last, QString &error) {
    last = TJournalledGame();
    QList<QByteArray> lines;
    if (!ReadSavedGameFile(saveFile, streamKey, lineKey, lines, last.Game, error))
        return false;
    TSessionState &n = last.Numbering;
    n = last.Game.Numbering;
    const QByteArray mark = last.Game.JournalMark;
    QList<TJournalEntry> entries;
    QString journalError;
    expireConversation(n);
    if (n.Epoch.isEmpty() || mark.isEmpty() || !QFileInfo::exists(journalFile) ||
        !ReadGameJournal(journalFile, lineKey, entries, journalError))
        return true;
    // The moves after the last place the autosave's mark stands.
    qsizetype from = -1;
    for (qsizetype i = entries.size() - 1; i >= 0 && from < 0; --i)
        if (entries[i].Kind == TJournalEntry::TKind::Mark && entries[i].Mark == mark)
            from = i + 1;
    if (from < 0)
        return true;
    last.Whole = true;
    for (qsizetype i = from; i < entries.size(); ++i) {
        const TJournalEntry &e = entries[i];
        switch (e.Kind) {
        case TJournalEntry::TKind::Mark:
            break;
        case TJournalEntry::TKind::Sent:
            last.Moves.append(e);
            ++last.OwnMoves;
            n.Sent = e.Number;
            n.Kept.append({e.Number, e.Command});
            break;
        case TJournalEntry::TKind::Applied:
            last.Moves.append(e);
            n.Applied = e.Number;
            break;
        case TJournalEntry::TKind::Numbering:
            // The other table started again meanwhile: its numbering from here.
            n.PeerEpoch = e.PeerEpoch;
            n.Applied = e.Applied;
            break;
        }
    }
    expireConversation(n);
    return true;
}
