#include "GameLog.h"

#include "platform/Cipher.h"
#include "platform/PrivateFiles.h"

#include <QDateTime>
#include <QLocale>

bool TGameLog::openFile(const QString &path) {
    file_.setFileName(path);
    // Every command of the game, hidden cards among them: the user's eyes only.
    return file_.open(QIODevice::WriteOnly | QIODevice::Append | QIODevice::Text) && MakePrivate(file_);
}

bool TGameLog::Open(const QString &folder, const QByteArray &key) {
    Close();
    key_ = key;
    if (!openFile(folder + "gamelog.txt") && !openFile(folder + "gamelog1.txt"))
        return false;
    file_.write(QByteArray(6, '\n'));
    return WriteStamp();
}

bool TGameLog::OpenEmpty(const QString &folder, const QByteArray &key) {
    Close();
    key_ = key;
    file_.setFileName(folder + "gamelog.txt");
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
    const bool ok = file_.write(line) == line.size();
    file_.flush();
    return ok;
}
