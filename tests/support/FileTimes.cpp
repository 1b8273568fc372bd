/*
 * Rewrites a small probe file until its time passes the newest one among the given paths, which
 * are read once at the start. A probe that cannot be opened ends the wait at once.
 */
#include "FileTimes.h"

#include <QFile>
#include <sys/stat.h>

namespace {

qint64 nanoseconds(const struct timespec &t) {
    // Whole nanoseconds compare exactly: 2 s and 5 ns become 2000000005.
    return qint64(t.tv_sec) * 1000000000 + t.tv_nsec;
}

// The later of a path's modification and change times; 0 when it is not there.
qint64 latestTime(const QString &path) {
    struct stat st;
    if (::stat(QFile::encodeName(path).constData(), &st) != 0)
        return 0;
    return qMax(nanoseconds(st.st_mtim), nanoseconds(st.st_ctim));
}

} // namespace

void WaitForLaterFileTimes(const QString &probeFolder, const QStringList &paths) {
    qint64 latest = 0;
    for (const QString &path : paths)
        latest = qMax(latest, latestTime(path));
    const QString probe = probeFolder + "/.file-time-probe";
    for (;;) {
        QFile f(probe);
        if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
            return;
        f.write("x");
        f.close();
        const bool later = latestTime(probe) > latest;
        QFile::remove(probe);
        if (later)
            return;
    }
}
