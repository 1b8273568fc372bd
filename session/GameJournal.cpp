/*
 * Keeps a running record of a game as encrypted lines appended to a file, and reads such a file
 * back. Entries become plain text in JournalLine, and line() encrypts and flushes them;
 * ReadGameJournal decrypts each line and passes it to ParseJournalLine, so the writing and parsing
 * halves have to change together. Start or Open must succeed before anything can be written, and
 * after a failed write the journal stays closed until one of them is called again. Each mark's
 * byte offset is remembered, and Saved uses it to cut off everything written earlier.
 */
#include "GameJournal.h"

#include "GameSession.h"
#include "platform/Cipher.h"
#include "platform/Compat.h"
#include "platform/PrivateFiles.h"

#include <QFileInfo>
#include <QSaveFile>

namespace {

bool count(const QByteArray &text, qint32 &out) {
    return TryStrToInt(QString::fromLatin1(text), out) && out >= 0;
}

bool token(const QByteArray &text, bool allowEmpty) {
    return IsHexText(QString::fromLatin1(text), allowEmpty ? 0 : 1, 64);
}

} // namespace

bool IsConversationCommand(const QByteArray &command) {
    static const QList<QByteArray> keywords = {"Ping",
                                               "Pong",
                                               "TerminateConnection",
                                               "ServerBasedGame",
                                               "GameIdentity",
                                               "AddPlayer",
                                               "SetPlayers",
                                               "IWantToLoadAGame",
                                               "SendMeLoadedGamePls",
                                               "ReconnectMePls",
                                               "BeginSaveFileTrasmission",
                                               "SaveFileTransmission",
                                               "EndSaveFileTransmission",
                                               "DontSendMeLoadedGamePls",
                                               "ShouldIKeepTheSaveGame",
                                               "YeahKeepIt",
                                               "LoadGameAnswer",
                                               "NewGameOffer",
                                               "NewGameAnswer",
                                               "NewGameBegins",
                                               "StateDigest",
                                               "ShowDeck",
                                               "ShowTopCards",
                                               "Expired"};
    // The whole text before the first bar has to match: "Ping|" is found, "Pinged|" is not.
    const QByteArray keyword = command.left(command.indexOf('|'));
    return keywords.contains(keyword);
}

QByteArray JournalLine(const TJournalEntry &e) {
    switch (e.Kind) {
    case TJournalEntry::TKind::Mark:
        return "Mark|" + e.Mark + "|";
    case TJournalEntry::TKind::Sent:
        return "Sent|" + QByteArray::number(e.Number) + "|" + e.Command;
    case TJournalEntry::TKind::Applied:
        return "Applied|" + QByteArray::number(e.Number) + "|" + e.Command;
    case TJournalEntry::TKind::Numbering:
        break;
    }
    // The closing bar matters to the parser: "ab|cd|12|9|" after the keyword splits into five
    // fields, the last one empty, and a line cut short of that bar is refused.
    return "Numbering|" + e.Epoch + "|" + e.PeerEpoch + "|" + QByteArray::number(e.Sent) + "|" +
           QByteArray::number(e.Applied) + "|";
}

// The entry may be half filled when this returns false, so use it only after true.
bool ParseJournalLine(const QByteArray &line, TJournalEntry &e) {
    const qsizetype bar = line.indexOf('|');
    if (bar < 0)
        return false;
    const QByteArray kind = line.left(bar);
    const QByteArray rest = line.mid(bar + 1);
    e = TJournalEntry();
    if (kind == "Sent" || kind == "Applied") {
        const qsizetype end = rest.indexOf('|');
        e.Kind = kind == "Sent" ? TJournalEntry::TKind::Sent : TJournalEntry::TKind::Applied;
        // A command has bars of its own, so only the first one ends the number: "Sent|12|Ping|"
        // gives 12 and "Ping|".
        e.Command = rest.mid(end + 1);
        return end > 0 && count(rest.left(end), e.Number) && e.Number > 0 && !e.Command.isEmpty();
    }
    const QList<QByteArray> f = rest.split('|');
    if (kind == "Mark") {
        e.Kind = TJournalEntry::TKind::Mark;
        e.Mark = f.value(0);
        return f.size() == 2 && token(e.Mark, false);
    }
    if (kind == "Numbering") {
        e.Kind = TJournalEntry::TKind::Numbering;
        e.Epoch = f.value(0);
        e.PeerEpoch = f.value(1);
        // The size test comes first because f[2] and f[3] must exist. Only the peer's epoch may be
        // empty.
        return f.size() == 5 && token(e.Epoch, false) && token(e.PeerEpoch, true) && count(f[2], e.Sent) &&
               count(f[3], e.Applied);
    }
    return false;
}

bool TGameJournal::openFile(const QString &path, const QByteArray &key, QIODevice::OpenMode mode) {
    // Any journal still open is closed first, which also forgets its marks; their offsets mean
    // nothing in another file.
    Close();
    key_ = key;
    if (!MakePrivateFolder(QFileInfo(path).absolutePath()))
        return false;
    file_.setFileName(path);
    if (!file_.open(QIODevice::WriteOnly | mode) || !MakePrivate(file_)) {
        Close();
        return false;
    }
    return true;
}

bool TGameJournal::Start(const QString &path, const QByteArray &key, const QByteArray &mark) {
    // The first mark lands at offset 0 of the emptied file, so Saved has nothing to cut for it.
    return openFile(path, key, QIODevice::Truncate) && Mark(mark);
}

// Earlier lines are kept but their marks are not read back: Saved returns false for them until
// Mark is called anew.
bool TGameJournal::Open(const QString &path, const QByteArray &key) {
    return openFile(path, key, QIODevice::Append);
}

bool TGameJournal::line(const QByteArray &plain) {
    if (!file_.isOpen())
        return false;
    const QByteArray text = Encrypt(plain, key_) + '\n';
    // Flushed at once: a program that is killed next keeps the line.
    if (file_.write(text) == text.size() && file_.flush())
        return true;
    // A short write can leave a line without its end. Closing keeps that fragment last, where the
    // reader skips it; another line written behind it would join it and make the journal
    // unreadable.
    Close();
    return false;
}

bool TGameJournal::Mark(const QByteArray &mark) {
    if (!file_.isOpen())
        return false;
    // Taken before the write, so the offset points at the start of the mark's own line and Saved
    // keeps that line.
    const qint64 at = file_.size();
    TJournalEntry e;
    e.Mark = mark;
    if (!line(JournalLine(e)))
        return false;
    // A mark written twice counts from its later place.
    marks_.insert(mark, at);
    return true;
}

bool TGameJournal::command(TJournalEntry::TKind kind, qint32 number, const QByteArray &command) {
    TJournalEntry e;
    e.Kind = kind;
    e.Number = number;
    e.Command = command;
    return line(JournalLine(e));
}

bool TGameJournal::Sent(qint32 number, const QByteArray &sent) {
    return command(TJournalEntry::TKind::Sent, number, sent);
}

bool TGameJournal::Applied(qint32 number, const QByteArray &applied) {
    return command(TJournalEntry::TKind::Applied, number, applied);
}

bool TGameJournal::Numbering(const QByteArray &epoch, const QByteArray &peerEpoch, qint32 sent, qint32 applied) {
    TJournalEntry e;
    e.Kind = TJournalEntry::TKind::Numbering;
    e.Epoch = epoch;
    e.PeerEpoch = peerEpoch;
    e.Sent = sent;
    e.Applied = applied;
    return line(JournalLine(e));
}

// Drops what precedes the mark. With marks A at 0, B at 500 and C at 800, Saved(B) leaves a file
// that starts with B's line, B at 0, C at 300 and A forgotten.
bool TGameJournal::Saved(const QByteArray &mark) {
    const auto found = marks_.constFind(mark);
    if (!file_.isOpen() || found == marks_.cend())
        return false;
    const qint64 from = *found;
    if (from == 0)
        return true;
    // The rest is written beside and renamed: a journal is never half cut.
    QFile reader(file_.fileName());
    if (!reader.open(QIODevice::ReadOnly) || !reader.seek(from))
        return false;
    const QByteArray rest = reader.readAll();
    reader.close();
    const QString path = file_.fileName();
    // Closed before the replacement and opened again after it; a handle kept open would go on
    // writing to the replaced file or block the rename.
    file_.close();
    QSaveFile out(path);
    const bool written =
        out.open(QIODevice::WriteOnly) && MakePrivate(out) && out.write(rest) == rest.size() && out.commit();
    file_.setFileName(path);
    if (!file_.open(QIODevice::WriteOnly | QIODevice::Append)) {
        marks_.clear();
        return false;
    }
    // Without a commit the old file is still in place and open for appending, so the marks keep
    // their offsets.
    if (!written)
        return false;
    QHash<QByteArray, qint64> kept;
    for (auto it = marks_.cbegin(); it != marks_.cend(); ++it)
        if (it.value() >= from)
            kept.insert(it.key(), it.value() - from);
    marks_ = kept;
    return true;
}

void TGameJournal::Close() {
    if (file_.isOpen())
        file_.close();
    marks_.clear();
}

// On a damaged line the entries read before it stay in the list although the result is false. An
// empty file gives true and no entries.
bool ReadGameJournal(const QString &path, const QByteArray &key, QList<TJournalEntry> &entries, QString &error) {
    entries.clear();
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        error = file.errorString();
        return false;
    }
    if (file.size() > 2 * MaxJournalBytes) {
        error = "it is larger than any journal can be";
        return false;
    }
    const QByteArray text = file.readAll();
    qsizetype at = 0;
    int number = 0;
    for (;;) {
        const qsizetype end = text.indexOf('\n', at);
        // A last line without its end was being written when the program ended.
        if (end < 0)
            break;
        ++number;
        TJournalEntry e;
        if (!ParseJournalLine(Decrypt(text.mid(at, end - at), key), e)) {
            error = "line " + QString::number(number) + " is damaged";
            return false;
        }
        entries.append(e);
        at = end + 1;
    }
    return true;
}
