#pragma once
// The data folders the build lays out in build/bin, copied into a program's
// temporary data folder so it may write beside them.
#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QString>

// The build's bin folder: from the run's environment, else beside the
// folder of the running test or benchmark program.
inline QString BundledBinFolder() {
    QString bin = qEnvironmentVariable("TESS_BIN_DIR");
    if (bin.isEmpty())
        bin = QCoreApplication::applicationDirPath() + "/../bin";
    return QDir(bin).absolutePath() + "/";
}

// Copies Games, Icons, Other, Sounds and Tabletops; false when a file could
// not be copied.
inline bool CopyBundledData(const QString &toFolder) {
    const QDir from(BundledBinFolder());
    for (const char *top : {"Games", "Icons", "Other", "Sounds", "Tabletops"}) {
        QDirIterator it(from.filePath(QLatin1String(top)), QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString file = it.next();
            const QString target = QDir(toFolder).filePath(from.relativeFilePath(file));
            QDir().mkpath(QFileInfo(target).path());
            QFile::remove(target);
            if (!QFile::copy(file, target))
                return false;
        }
    }
    return true;
}
