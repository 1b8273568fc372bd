#pragma once
// The journal beside the autosave: every game command this table sends and
// every one it applies from the other table, numbered as the game session
// numbers them, one enciphered line each, written before the command leaves
// or takes effect. An autosave puts a mark in it; once that autosave is on
// disk, what came before the mark goes. A table that was killed between two
// autosaves puts back its autosave and the moves after its mark, and knows
// how far its numbering got. It is its own file, apart from the game log,
// which keeps everything and is cut by its own rules.
#include <QByteArray>
#include <QFile>
#include <QHash>
#include <QList>
#include <QString>

// The journal of a game grows past this only if no autosave comes for a very
// long time: its owner then takes one, which empties it.
inline constexpr qint64 MaxJournalBytes = 32 * 1024 * 1024;

struct TJournalEntry {
    enum class TKind { Mark, Sent, Applied, Numbering };
    TKind Kind = TKind::Mark;
    // Mark: the autosave's mark. Sent, Applied: the command and its number.
    QByteArray Mark;
    qint32 Number = 0;
    QByteArray Command;
    // Numbering: the other table's numbering changed (it was started again):
    // the epochs and counts from here on.
    QByteArray Epoch, PeerEpoch;
    qint32 Sent = 0, Applied = 0;
};

class TGameJournal {
public:
    ~TGameJournal() { Close(); }
    // Starts the file at path afresh, holding only the mark of the autosave
    // just taken. False when it cannot be written; the journal is then closed.
    bool Start(const QString &path, const QByteArray &key, const QByteArray &mark);
    // Opens the journal at path to go on writing it (made when missing).
    bool Open(const QString &path, const QByteArray &key);
    // The mark of an autosave taken now, in the open file.
    bool Mark(const QByteArray &mark);
    bool Sent(qint32 number, const QByteArray &command);
    bool Applied(qint32 number, const QByteArray &command);
    bool Numbering(const QByteArray &epoch, const QByteArray &peerEpoch, qint32 sent, qint32 applied);
    // The autosave with this mark is on disk: the lines before the mark go.
    // False when the mark is not in the file (nothing changes).
    bool Saved(const QByteArray &mark);
    // Stops writing; the file stays as it is.
    void Close();
    bool IsOpen() const { return file_.isOpen(); }
    qint64 Size() const { return file_.isOpen() ? file_.size() : 0; }
    QString FileName() const { return file_.fileName(); }

private:
    bool openFile(const QString &path, const QByteArray &key, QIODevice::OpenMode mode);
    bool line(const QByteArray &plain);
    bool command(TJournalEntry::TKind kind, qint32 number, const QByteArray &command);

    QFile file_;
    QByteArray key_;
    // Where each mark written since the file was started lies in it.
    QHash<QByteArray, qint64> marks_;
};

// A command of the two tables' conversation, not of the game on the table
// (a farewell, a request, an offer, a digest, cards shown to the other
// player): a replay passes it over, and after a restart it is not sent again.
bool IsConversationCommand(const QByteArray &command);
// What is sent in its place after a restart, so that the numbering runs on:
// a keyword no copy has a handler for.
inline const QByteArray ExpiredCommand = QByteArrayLiteral("Expired|");

// Every entry of a journal file, in order. A line cut short (the program
// ended while writing it) ends the list; a line that is no entry makes the
// reading fail with the reason, as does a file that cannot be read.
bool ReadGameJournal(const QString &path, const QByteArray &key, QList<TJournalEntry> &entries, QString &error);
// A journal line's text for an entry, and back.
QByteArray JournalLine(const TJournalEntry &entry);
bool ParseJournalLine(const QByteArray &line, TJournalEntry &entry);
