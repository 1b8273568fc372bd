// The last game of a table that was started again: read back from the
// autosave and the journal beside it, put back on the table with every move
// the journal holds (the other table's replayed as they came, this table's
// own from the other seat, as the other table took them), and, at the start,
// the journal's moves put into the autosave, so that every load of it finds
// them.
#include "saves/JournalledGame.h"
#include "core/Protocol.h"
#include "core/ui/Instance.h"
#include "core/ui/MainUnit.h"
#include "gamesetup/ui/NewGameDialog.h"
#include "lobby/ui/ircChat.h"
#include "session/GameJournal.h"
#include "session/ui/GameLinkWatch.h"

#include <QAction>
#include <QFileInfo>
#include <QMenu>
#include <QTextEdit>

TAutosavedGameReport TForm1::ReportAutosavedGame() {
    TAutosavedGameReport report;
    TJournalledGame last;
    QString error;
    if (!ReadJournalledGame(AutosaveFileName(), JournalFileName(AutosaveFileName()), Passphrases.SaveStreamPassphrase,
                            Passphrases.SaveLinePassphrase, last, error))
        return report;
    report.Readable = true;
    report.Whole = last.Whole;
    report.Progress = JournalledGameProgress(last);
    report.Seat = last.Game.SaverNumber;
    report.Turn = last.Game.Turn;
    return report;
}

int TForm1::ReplayMoves(const QList<TJournalEntry> &moves) {
    // Nothing goes out, into the log, the journal or the autosave, no sound
    // plays and no question opens while the moves are put back; what
    // arrives meanwhile waits.
    struct TReplaying {
        TForm1 &f;
        bool sound;
        explicit TReplaying(TForm1 &form) : f(form), sound(form.SoundEnabled) {
            f.ReplayingJournal = true;
            f.SoundEnabled = false;
            ++f.DispatchDepth;
        }
        ~TReplaying() {
            --f.DispatchDepth;
            f.SoundEnabled = sound;
            f.ReplayingJournal = false;
        }
    } replaying(*this);
    // The table as the other seat holds it: the two records' tables change
    // places, as when a game is sent to the other table.
    const auto takeOtherSeat = [this] {
        TSavedGame game = CurrentSavedGame();
        game.ChatLines.clear();
        game.GameIdentity.clear();
        game.SeatSecret.clear();
        TakeOtherSeat(game);
        RebuildTable(game);
    };
    int refused = 0;
    for (qsizetype i = 0; i < moves.size();) {
        const bool own = moves[i].Kind == TJournalEntry::TKind::Sent;
        qsizetype end = i;
        while (end < moves.size() && (moves[end].Kind == TJournalEntry::TKind::Sent) == own)
            ++end;
        if (own)
            takeOtherSeat();
        for (qsizetype k = i; k < end; ++k) {
            if (IsConversationCommand(moves[k].Command))
                continue;
            QStringList F;
            for (const QByteArray &field : SplitFields(moves[k].Command))
                F.append(QString::fromUtf8(field));
            if (!RunPeerCommand(F, false))
                ++refused;
        }
        if (own)
            takeOtherSeat();
        i = end;
    }
    ShowRestoredCounts();
    ShowOpponentPileCounts();
    UpdateDeckLabels();
    return refused;
}

bool TForm1::PutBackAutosavedGame(TSessionState &numbering) {
    TJournalledGame last;
    QString error;
    if (!ReadJournalledGame(AutosaveFileName(), JournalFileName(AutosaveFileName()), Passphrases.SaveStreamPassphrase,
                            Passphrases.SaveLinePassphrase, last, error)) {
        ReportUnloadableGame(AutosaveFileName(), error);
        return false;
    }
    NewTableGame(true);
    ViewingLoadedGame = false;
    RebuildTable(last.Game);
    const int refused = ReplayMoves(last.Moves);
    if (refused > 0)
        AddChatLine(
            QString("%1 of the moves kept since the last autosave could not be put back on the table.").arg(refused),
            "Status");
    numbering = last.Numbering;
    PlayerList = {Player.value(0).Name, Player.value(1).Name};
    FreshGameOffered = false;
    AwaitingPlayerList = false;
    for (QMenu *menu : {Action1, View1, Show1, Connection1})
        menu->menuAction()->setVisible(true);
    if (App.Form2.IfBuilt())
        App.Form2->hide();
    if (App.xmppChatForm.IfBuilt())
        App.xmppChatForm->hide();
    return true;
}

bool TForm1::FoldJournal(const QString &file) {
    // A journal that holds only its autosave's mark has nothing to add, and
    // the journal of the game being played is that game's own.
    const QString journalFile = JournalFileName(file);
    if (QFileInfo(journalFile).size() < 100 || LinkWatch->WritesJournal(journalFile))
        return false;
    TJournalledGame last;
    QString error;
    if (!ReadJournalledGame(file, journalFile, Passphrases.SaveStreamPassphrase, Passphrases.SaveLinePassphrase, last,
                            error) ||
        !last.Whole || last.Moves.isEmpty())
        return false;
    // The table is put back and played forward unseen: the pane stays as it
    // is, and the load that follows shows the game.
    const QString pane = reChat->toHtml();
    const qsizetype lines = reChat->document()->blockCount();
    TSavedGame start = last.Game;
    start.ChatLines.clear();
    RebuildTable(start);
    const int refused = ReplayMoves(last.Moves);
    QStringList said;
    for (const QString &line : last.Game.ChatLines)
        if (line != BlankChatLine)
            said.append(line);
    said += reChat->toPlainText().split('\n').mid(lines);
    reChat->setHtml(pane);
    TSavedGame folded = CurrentSavedGame();
    folded.ChatLines = SavedChatLines(said);
    folded.GameIdentity = last.Game.GameIdentity;
    folded.SeatSecret = last.Game.SeatSecret;
    folded.Numbering = last.Numbering;
    folded.JournalMark = RandomHex(8);
    // As every autosave: the mark in the journal, the file, then the journal
    // cut at the mark. A program that ends on the way finds the moves either
    // in the journal or in the file.
    TGameJournal journal;
    if (!journal.Open(journalFile, Passphrases.SaveLinePassphrase) || !journal.Mark(folded.JournalMark) ||
        !WriteSavedGame(file, folded))
        return false;
    journal.Saved(folded.JournalMark);
    AddChatLine("The moves made after the last autosave of " + QFileInfo(file).fileName() + " are in it again." +
                    (refused > 0 ? QString("  %1 of them could not be put back.").arg(refused) : QString()),
                "Status");
    return true;
}
