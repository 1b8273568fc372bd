#pragma once
// The resident memory of this process, for tests that check it stays flat.
#include <QByteArray>
#include <QFile>
#include <QList>

// Resident memory of this process, in bytes (0 where /proc is missing).
inline qint64 ResidentBytes() {
    QFile statm("/proc/self/statm");
    if (!statm.open(QIODevice::ReadOnly))
        return 0;
    const QList<QByteArray> fields = statm.readAll().split(' ');
    return fields.size() > 1 ? fields[1].toLongLong() * 4096 : 0;
}
