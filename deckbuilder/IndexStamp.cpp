/*
 * Describes the database folders as text and compares that text with the copy kept beside the
 * index. DatabaseStamp makes one line for each folder in list order, so the same folders in
 * another order give another stamp. The caller hands the stamp to WriteIndexStamp to store, and to
 * IndexOutOfDate to compare with what ReadIndexStamp returns.
 */
#include "IndexStamp.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <algorithm>
#include <sys/stat.h>

namespace quillmarch {

namespace {

// The nanoseconds are not padded, so 5 s and 7 ns give "5.7"; the text serves for comparing, not
// as a decimal number.
QByteArray nanoseconds(const struct timespec &t) {
    return QByteArray::number(qint64(t.tv_sec)) + '.' + QByteArray::number(qint64(t.tv_nsec));
}

} // namespace

QByteArray DatabaseStamp(const QStringList &databaseFolders) {
    QByteArray stamp;
    for (const QString &folder : databaseFolders) {
        // Encoding turns a line feed in a path into "%0A", so each folder keeps to one line.
        stamp += folder.toUtf8().toPercentEncoding("/ ");
        struct stat st;
        if (::stat(QFile::encodeName(folder).constData(), &st) != 0 || !S_ISDIR(st.st_mode)) {
            // A missing folder still gets its line, so creating it later changes the stamp.
            stamp += " absent\n";
            continue;
        }
        // The change time as well: a program may set a modification time
        // back, but nothing can set the change time, which every new,
        // removed or renamed entry moves on.
        stamp += ' ' + QByteArray::number(quint64(st.st_ino)) + ' ' + nanoseconds(st.st_mtim) + ' ' +
                 nanoseconds(st.st_ctim) + '\n';
    }
    return stamp;
}

QByteArray ReadIndexStamp(const QString &indexFolder) {
    QFile f(indexFolder + IndexStampFile);
    return f.open(QIODevice::ReadOnly) ? f.read(64 * 1024) : QByteArray();
}

bool WriteIndexStamp(const QString &indexFolder, const QByteArray &stamp) {
    // QSaveFile replaces the old stamp only on commit, which a short write never reaches.
    QSaveFile f(indexFolder + IndexStampFile);
    return f.open(QIODevice::WriteOnly) && f.write(stamp) == stamp.size() && f.commit();
}

bool IndexOutOfDate(const QString &indexFolder, const QStringList &databaseFolders, const QByteArray &stamp) {
    const bool anyDatabase = std::any_of(databaseFolders.begin(), databaseFolders.end(),
                                         [](const QString &folder) { return QFileInfo(folder).isDir(); });
    // A missing stamp reads as empty and so differs from that of any folder list, which forces a
    // build.
    return anyDatabase && ReadIndexStamp(indexFolder) != stamp;
}

} // namespace quillmarch
