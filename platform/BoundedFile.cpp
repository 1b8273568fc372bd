#include "BoundedFile.h"

#include <QFile>
#include <QFileInfo>

namespace {

QString tooLarge(qint64 size, qint64 limit, const QString &what) {
    return QStringLiteral("it is %1, larger than any %2 (at most %3)").arg(SizeText(size), what, SizeText(limit));
}

} // namespace

QString SizeText(qint64 bytes) {
    if (bytes < 1024)
        return QStringLiteral("%1 bytes").arg(bytes);
    static const char *const units[] = {"KB", "MB", "GB", "TB"};
    double value = double(bytes) / 1024;
    int unit = 0;
    while (value >= 1024 && unit < 3) {
        value /= 1024;
        ++unit;
    }
    return QStringLiteral("%1 %2").arg(value, 0, 'f', 1).arg(QLatin1String(units[unit]));
}

QString BoundedFileProblem(const QString &path, qint64 limit, const QString &what) {
    const QFileInfo info(path);
    if (!info.exists())
        return QStringLiteral("Cannot open \"%1\": the file does not exist").arg(path);
    // A pipe or a device has no size to check and may never end.
    if (!info.isFile())
        return QStringLiteral("it is no file but a folder, a pipe or a device");
    if (info.size() > limit)
        return tooLarge(info.size(), limit, what);
    return {};
}

bool ReadBoundedFile(const QString &path, qint64 limit, const QString &what, QByteArray &bytes, QString &error) {
    error = BoundedFileProblem(path, limit, what);
    if (!error.isEmpty())
        return false;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        error = QStringLiteral("Cannot open \"%1\": %2").arg(path, file.errorString());
        return false;
    }
    // Room for the size the file had and one byte more, which tells a file
    // that grew since; one that did is read on in steps up to the limit.
    constexpr qint64 Step = 64 * 1024;
    QByteArray read(qsizetype(qMin(file.size(), limit) + 1), Qt::Uninitialized);
    qsizetype got = 0;
    for (;;) {
        if (got == read.size()) {
            if (got > limit)
                break;
            read.resize(qsizetype(qMin<qint64>(limit + 1, got + Step)));
        }
        const qint64 n = file.read(read.data() + got, read.size() - got);
        if (n < 0) {
            error = QStringLiteral("Cannot read \"%1\": %2").arg(path, file.errorString());
            return false;
        }
        if (n == 0)
            break;
        got += qsizetype(n);
    }
    if (got > limit) {
        error = tooLarge(qMax<qint64>(file.size(), got), limit, what);
        return false;
    }
    read.truncate(got);
    bytes = read;
    return true;
}
