#pragma once
#include <QByteArray>
#include <QString>
#include <QTemporaryDir>

#include "QtPrint.h"

// A temporary folder that tests use as a program's data folder.
class TempFolder {
public:
    TempFolder();
    // Path with a trailing "/".
    QString path() const;
    // Writes a file below the folder, creating its parent folders.
    QString write(const QString &relative, const QByteArray &content) const;
    QByteArray read(const QString &relative) const;
    bool exists(const QString &relative) const;

private:
    QTemporaryDir dir_;
};
