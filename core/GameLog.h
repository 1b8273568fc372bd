#pragma once
// The game log: every command sent and received, one enciphered line each,
// appended to "gamelog.txt" in the data folder ("gamelog1.txt" when that one
// cannot be opened). Each program start adds a 7-line header.
#include <QByteArray>
#include <QFile>
#include <QString>

class TGameLog {
public:
    // Opens the log in folder (ending in "/") and writes the start header.
    // False when neither file can be opened; writing then does nothing.
    bool Open(const QString &folder, const QByteArray &key);
    // Starts "gamelog.txt" in folder afresh, empty and without a header.
    bool OpenEmpty(const QString &folder, const QByteArray &key);
    // Appends the enciphered current date and time.
    bool WriteStamp();
    void Close();
    bool IsOpen() const { return file_.isOpen(); }
    QString FileName() const { return file_.fileName(); }
    // Appends the enciphered line; false when it could not be written.
    bool WriteLine(const QByteArray &plain);

private:
    bool openFile(const QString &path);

    QFile file_;
    QByteArray key_;
};
