/*
 * Checks where the program finds and keeps its data, and that what it writes for a user stays
 * closed to everybody else. The layout tests build small folder trees in a temporary folder and
 * compare the places that ProgramPlaces derives from them, then the choice PlacePath makes between
 * a user's copy and a bundled one. The permission test takes folders, the settings file and the
 * game log through one shared temporary folder, loosens permissions on purpose and reads them back
 * from disk after the next write.
 */
#include "core/GameLog.h"
#include "platform/DataFolder.h"
#include "platform/IniFile.h"
#include "platform/PrivateFiles.h"
#include "support/QtPrint.h"
#include "support/TempFolder.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>
#include <gtest/gtest.h>

namespace {

// One of these bits is enough to make ownersOnly fail. The execute bits count too, since on a
// folder they let others enter it.
constexpr QFileDevice::Permissions OthersMay = QFileDevice::ReadGroup | QFileDevice::WriteGroup |
                                               QFileDevice::ExeGroup | QFileDevice::ReadOther |
                                               QFileDevice::WriteOther | QFileDevice::ExeOther;

// A missing path gives false, so a file that was never made cannot pass merely because it has no
// permission bits.
bool ownersOnly(const QString &path) {
    const QFileInfo info(path);
    return info.exists() && !(info.permissions() & OthersMay) && (info.permissions() & QFileDevice::ReadOwner);
}

} // namespace

// Which layout a program finds, from what lies beside its folder.
TEST(DataPlaces, TheProgramFolderDecidesBetweenPortableAndInstalled) {
    TempFolder t;
    // Test mode moves the standard per-user locations away from the real ones. It holds for the
    // whole process, so it is switched off again at the end.
    QStandardPaths::setTestModeEnabled(true);
    struct Row {
        const char *name;
        bool marker, shared, installed;
    } rows[] = {
        {"build tree: the marker beside the programs", true, false, false},
        {"marker wins over a share folder", true, true, false},
        {"installed: share/tessarolde beside bin/", false, true, true},
        {"a bare copy of the programs keeps today's layout", false, false, false},
    };
    int n = 0;
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        // Each row gets its own prefix, 0/, 1/ and so on, so the marker or share folder of one row
        // is not found by the next.
        const QString prefix = t.path() + QString::number(n++) + "/";
        const QString bin = prefix + "bin/";
        QDir().mkpath(bin);
        // write() takes a path relative to the temporary folder, so its part is cut off the front:
        // for the first row bin.mid() leaves "0/bin/".
        if (row.marker)
            t.write(bin.mid(t.path().size()) + PortableMarkerFile, "beside");
        if (row.shared)
            QDir().mkpath(prefix + "share/tessarolde/Games");
        const TDataPlaces places = ProgramPlaces(bin);
        EXPECT_EQ(places.Installed, row.installed);
        if (row.installed) {
            EXPECT_EQ(places.Data, prefix + "share/tessarolde/");
            // What belongs to the user must lie outside the installed tree, which an ordinary user
            // often cannot write to.
            for (const QString &own : {places.User, places.Settings, places.Cache}) {
                EXPECT_TRUE(own.endsWith("/tessarolde/")) << own.toStdString();
                EXPECT_FALSE(own.startsWith(prefix)) << own.toStdString();
            }
            EXPECT_NE(places.User, places.Settings);
            EXPECT_NE(places.User, places.Cache);
            // The order is the search order: the user's folder comes first, so a file there hides
            // the bundled one. In the portable layout both are the same folder, and it is listed
            // once.
            EXPECT_EQ(places.ReadFolders(), QStringList({places.User, places.Data}));
        } else {
            for (const QString &one : {places.Data, places.User, places.Settings, places.Cache})
                EXPECT_EQ(one, bin);
            EXPECT_EQ(places.ReadFolders(), QStringList({bin}));
        }
    }
    QStandardPaths::setTestModeEnabled(false);
}

// The user's copy wins, the bundled one is read where the user has none, and
// a file nobody has yet goes among the user's files.
TEST(DataPlaces, PlacePathPrefersTheUsersCopy) {
    TempFolder t;
    const TDataPlaces places{t.path() + "share/", t.path() + "home/", t.path() + "config/", t.path() + "cache/", true};
    t.write("share/Sounds/Tap.wav", "bundled");
    t.write("share/Other/op.png", "bundled");
    t.write("home/Other/op.png", "own");
    EXPECT_EQ(PlacePath(places, "Sounds/Tap.wav"), t.path() + "share/Sounds/Tap.wav");
    EXPECT_EQ(PlacePath(places, "Other/op.png"), t.path() + "home/Other/op.png");
    // Neither folder holds this file, so the path returned names one still to be made.
    EXPECT_EQ(PlacePath(places, "Games/Magic/Saves/lastturn.sav"), t.path() + "home/Games/Magic/Saves/lastturn.sav");
    // One folder for all: no disk look-up decides anything.
    EXPECT_EQ(PlacePath(PlacesIn(t.path()), "Other/op.png"), t.path() + "Other/op.png");
}

TEST(PrivateFiles, FoldersAndFilesAreMadeForTheirUserOnly) {
    TempFolder t;
    const QString deep = t.path() + "a/b/c";
    ASSERT_TRUE(MakePrivateFolder(deep));
    // The folders made on the way count as well: a and a/b must be as private as the last one.
    for (const QString &made : {t.path() + "a", t.path() + "a/b", deep})
        EXPECT_TRUE(ownersOnly(made)) << made.toStdString();
    // A file in the way is no folder.
    t.write("file", "x");
    EXPECT_FALSE(MakePrivateFolder(t.path() + "file"));

    // The settings file, new and rewritten over a copy others could read.
    TIniFile ini(t.path() + "config/Tessarolde.ini");
    // The config folder does not exist yet, so this write has to make both the folder and the
    // file.
    ini.WriteString("Settings", "Name", "Red");
    EXPECT_TRUE(ownersOnly(t.path() + "config/Tessarolde.ini"));
    EXPECT_TRUE(ownersOnly(t.path() + "config"));
    QFile::setPermissions(t.path() + "config/Tessarolde.ini", QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                                                  QFileDevice::ReadGroup | QFileDevice::ReadOther);
    // A changed value forces a real rewrite, which must not carry over the wider permissions set
    // just above.
    ini.WriteString("Settings", "Name", "Blue");
    EXPECT_TRUE(ownersOnly(t.path() + "config/Tessarolde.ini"));
    // A new object reads the file from disk, which shows that the new value arrived along with the
    // permissions.
    EXPECT_EQ(TIniFile(t.path() + "config/Tessarolde.ini").ReadString("Settings", "Name", ""), "Blue");

    // The game log, appended to and started afresh.
    TGameLog log;
    ASSERT_TRUE(log.Open(t.path(), "8317"));
    EXPECT_TRUE(ownersOnly(t.path() + "gamelog.txt"));
    QFile::setPermissions(t.path() + "gamelog.txt",
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadOther);
    // The log is still open from Open() here; OpenEmpty() is called without a Close() between.
    ASSERT_TRUE(log.OpenEmpty(t.path(), "8317"));
    EXPECT_TRUE(ownersOnly(t.path() + "gamelog.txt"));
    log.Close();

    // Tightening: a folder and a file; a missing path is no fault.
    t.write("old/save.sav", "x");
    // Qt gives each class of user one hex digit: owner, current user, group, others. 0x7755 is
    // therefore mode 0755, and 0x6644 below is 0644.
    QFile::setPermissions(t.path() + "old", QFileDevice::Permissions(0x7755));
    QFile::setPermissions(t.path() + "old/save.sav", QFileDevice::Permissions(0x6644));
    TightenPrivate(t.path() + "old");
    TightenPrivate(t.path() + "old/save.sav");
    TightenPrivate(t.path() + "missing");
    EXPECT_TRUE(ownersOnly(t.path() + "old"));
    EXPECT_TRUE(ownersOnly(t.path() + "old/save.sav"));
}
