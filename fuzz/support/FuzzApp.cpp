#include "FuzzApp.h"
#include "decks/GameFolder.h"
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <cstdlib>

namespace fuzz {
void ensureApp() {
    if (QCoreApplication::instance())
        return;
    qputenv("QT_QPA_PLATFORM", "offscreen");
    // Message boxes and warnings from bad input are expected; keep the run quiet.
    qputenv("QT_LOGGING_RULES", "*.debug=false;*.warning=false");
    static int argc = 1;
    static char name[] = "fuzz";
    static char *argv[] = {name, nullptr};
    static QApplication *app = new QApplication(argc, argv);
    (void)app;
}

QString scratchFolder() {
    // In memory where the system offers it: the table writes and removes
    // files on every input, and a disk file system's inode allocation took a
    // third of a saved-game transfer input.
    static QTemporaryDir *dir = nullptr;
    if (!dir) {
        const QFileInfo shm(QStringLiteral("/dev/shm"));
        if (shm.isDir() && shm.isWritable())
            dir = new QTemporaryDir(QStringLiteral("/dev/shm/fuzz-XXXXXX"));
        if (!dir || !dir->isValid()) {
            delete dir;
            dir = new QTemporaryDir();
        }
        // Gone with the process when it ends normally (memory, if in memory).
        std::atexit([] { delete dir; });
    }
    return dir->path();
}

QString writeScratch(const QString &name, const uint8_t *data, size_t size) {
    QString path = QDir(scratchFolder()).filePath(name);
    QFile f(path);
    if (f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        f.write(reinterpret_cast<const char *>(data), qint64(size));
    return path;
}
} // namespace fuzz

namespace fuzz {
namespace {
void put(const QString &path, const QByteArray &content) {
    QDir().mkpath(QFileInfo(path).path());
    QFile f(path);
    if (f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        f.write(content);
}
} // namespace

const TGameFolder &gameFolder() {
    static TGameFolder *game = [] {
        auto *g = new TGameFolder{QDir(scratchFolder()).filePath("data") + "/", "Magic"};
        const QString database = GameSubfolder(*g, "Database");
        const QString expansions = GameSubfolder(*g, "Expansions");
        put(expansions + "Expansions.txt", "M10 Magic 2010\nZEN Zendikar\nWWK Worldwake\n");
        const char *cards[][3] = {{"Goblin Guide", "Creature - Goblin", "ZEN"},
                                  {"Lightning Bolt", "Instant", "M10"},
                                  {"Fire ]] Ice", "Instant", "WWK"},
                                  {"Away Team", "Mission", "M10"},
                                  {"Hard Choice", "Dilemma", "ZEN"}};
        for (const auto &c : cards)
            put(database + c[0] + ".card", QByteArray("Name: ") + c[0] + "\nColor: Red\nCost: 1R\nType: " + c[1] +
                                               "\nSets: " + c[2] + "\nPower: 1/1\nText: Haste.\nMore text.\n");
        return g;
    }();
    return *game;
}
} // namespace fuzz
