/*
 * Appends enciphered lines to a log file and keeps its size bounded by moving a full file aside.
 * Open or OpenEmpty has to come first, since they set the file and the key; WriteLine then does
 * the size check, the enciphering and the flush, and WriteStamp goes through it. size_ follows the
 * file's length in memory, so the check before each line does not ask the disk.
 */
#include "GameLog.h"

#include "platform/Cipher.h"
#include "platform/PrivateFiles.h"

#include <QDateTime>
#include <QFileInfo>
#include <QLocale>

bool TGameLog::openFile(const QString &path) {
    file_.setFileName(path);
    // Every command of the game, hidden cards among them: the user's eyes only.
    if (!file_.open(QIODevice::WriteOnly | QIODevice::Append | QIODevice::Text) || !MakePrivate(file_))
        return false;
    size_ = file_.size();
    return true;
}

QString TGameLog::OlderFileName() const {
    const QFileInfo info(file_.fileName());
    return info.path() + "/" + info.completeBaseName() + ".old.txt";
}

bool TGameLog::rotate() {
    const QString path = file_.fileName(), older = OlderFileName();
    file_.close();
    // QFile::rename does not overwrite an existing file, so the previous older part has to go
    // first.
    QFile::remove(older);
    // A log that cannot be renamed starts afresh in place rather than grow.
    if (!QFile::rename(path, older))
        QFile::remove(path);
    return openFile(path);
}

bool TGameLog::Open(const QString &folder, const QByteArray &key) {
    Close();
    key_ = key;
    if (!openFile(folder + "gamelog.txt") && !openFile(folder + "gamelog1.txt"))
        return false;
    size_ += file_.write(QByteArray(6, '\n'));
    return WriteStamp();
}

bool TGameLog::OpenEmpty(const QString &folder, const QByteArray &key) {
    Close();
    key_ = key;
    file_.setFileName(folder + "gamelog.txt");
    QFile::remove(OlderFileName());
    size_ = 0;
    return file_.open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Text) && MakePrivate(file_);
}

bool TGameLog::WriteStamp() {
    const QLocale locale = QLocale::system();
    const QDateTime now = QDateTime::currentDateTime();
    const QString stamp =
        locale.toString(now.date(), QLocale::ShortFormat) + "  " + locale.toString(now.time(), QLocale::LongFormat);
    return WriteLine(stamp.toUtf8());
}

void TGameLog::Close() {
    if (file_.isOpen())
        file_.close();
}

bool TGameLog::WriteLine(const QByteArray &plain) {
    if (!file_.isOpen())
        return false;
    const QByteArray line = Encrypt(plain, key_) + '\n';
    // An empty file is not rotated, so a single line longer than half the bound is still written.
    // With the default 32 MiB, rotation comes when the next line would carry the file past 16 MiB.
    if (size_ > 0 && size_ + line.size() > MaxBytes / 2 && !rotate())
        return false;
    const bool ok = file_.write(line) == line.size();
    file_.flush();
    size_ += line.size();
    return ok;
}
