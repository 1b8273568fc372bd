#pragma once
// The game log: every command sent and received, one enciphered line each,
// appended to "gamelog.txt" in the data folder ("gamelog1.txt" when that one
// cannot be opened). Each program start adds a 7-line header. The log has a
// size bound: once the file holds half of it, it is renamed to its older
// part ("gamelog.old.txt", replacing the one before) and a new file starts,
// so the two together never hold more than the bound. Each line stands on
// its own, so both files read as a log does.
#include <QByteArray>
#include <QFile>
#include <QString>

class TGameLog {
public:
    // The most the log and its older part hold together, in bytes.
    static constexpr qint64 DefaultMaxBytes = 32ll * 1024 * 1024;
    qint64 MaxBytes = DefaultMaxBytes;

    // Opens the log in folder (ending in "/") and writes the start header.
    // False when neither file can be opened; writing then does nothing.
    bool Open(const QString &folder, const QByteArray &key);
    // Starts "gamelog.txt" in folder afresh, empty and without a header; its
    // older part goes.
    bool OpenEmpty(const QString &folder, const QByteArray &key);
    // Appends the enciphered current date and time.
    bool WriteStamp();
    void Close();
    bool IsOpen() const { return file_.isOpen(); }
    QString FileName() const { return file_.fileName(); }
    // Where the older part of the open log goes ("gamelog.old.txt").
    QString OlderFileName() const;
    // Appends the enciphered line; false when it could not be written.
    bool WriteLine(const QByteArray &plain);

private:
    bool openFile(const QString &path);
    // The open file becomes the older part and a new one starts.
    bool rotate();

    QFile file_;
    QByteArray key_;
    qint64 size_ = 0;
};
