// The stamp an index keeps of the card database folders it was built from:
// which changes to the folders it sees, and which it rightly ignores.
#include "deckbuilder/IndexFiles.h"
#include "deckbuilder/IndexStamp.h"
#include "support/FileTimes.h"
#include "support/TempFolder.h"

#include <QDir>
#include <QFile>
#include <functional>
#include <gtest/gtest.h>

using namespace quillmarch;

namespace {

// A user's own card database beside the bundled one, as an installed copy has them.
struct StampedDatabases {
    TempFolder t;
    QString own = t.path() + "home/Games/Magic/Database/";
    QString bundled = t.path() + "share/Games/Magic/Database/";
    QStringList folders() const { return {own, bundled}; }
    StampedDatabases() {
        t.write("share/Games/Magic/Database/Forest.card", "Name: Forest\n");
        t.write("share/Games/Magic/Database/Island.card", "Name: Island\n");
        t.write("share/Games/Magic/Decks/Demo.deck", "MD,1,Forest\n");
        t.write("home/Games/Magic/Database/Own Elf.card", "Name: Own Elf\n");
        // A change made in the same step of the file clock as the stamp
        // would not show.
        WaitForLaterFileTimes(t.path(), folders());
    }
};

struct FolderChange {
    const char *what;
    std::function<void(StampedDatabases &)> make;
    bool seen;
};

} // namespace

TEST(IndexStamp, ChangesToTheCardFoldersAreSeenOthersAreNot) {
    const FolderChange changes[] = {
        {"a card file added by the user",
         [](StampedDatabases &d) { d.t.write("home/Games/Magic/Database/Mine.card", "x"); }, true},
        {"a bundled card file removed", [](StampedDatabases &d) { QFile::remove(d.bundled + "Island.card"); }, true},
        {"a bundled card file replaced as a package upgrade does (written beside, renamed over)",
         [](StampedDatabases &d) {
             d.t.write("share/Games/Magic/Database/Forest.card.dpkg-new", "Name: Forest\nText: new\n");
             QFile::remove(d.bundled + "Forest.card");
             QFile::rename(d.bundled + "Forest.card.dpkg-new", d.bundled + "Forest.card");
         },
         true},
        {"a card file renamed",
         [](StampedDatabases &d) { QFile::rename(d.own + "Own Elf.card", d.own + "Own Elf Warrior.card"); }, true},
        {"the user's database folder removed", [](StampedDatabases &d) { QDir(d.own).removeRecursively(); }, true},
        {"the bundled database folder made anew",
         [](StampedDatabases &d) {
             QDir(d.bundled).removeRecursively();
             d.t.write("share/Games/Magic/Database/Forest.card", "Name: Forest\n");
             d.t.write("share/Games/Magic/Database/Island.card", "Name: Island\n");
         },
         true},
        {"nothing", [](StampedDatabases &) {}, false},
        {"card files read", [](StampedDatabases &d) { (void)d.t.read("share/Games/Magic/Database/Forest.card"); },
         false},
        {"a deck saved beside the database",
         [](StampedDatabases &d) { d.t.write("share/Games/Magic/Decks/New.deck", "x"); }, false},
        {"the index written",
         [](StampedDatabases &d) {
             TIndexColumns columns;
             ASSERT_EQ(BuildIndex(d.folders(), false, columns).status, TIndexResult::Done);
             ASSERT_EQ(WriteIndex(IndexFolder(d.t.path() + "cache/", "Magic"), columns).status, TIndexResult::Done);
         },
         false},
    };
    for (const FolderChange &change : changes) {
        SCOPED_TRACE(change.what);
        StampedDatabases d;
        const QByteArray before = DatabaseStamp(d.folders());
        EXPECT_EQ(DatabaseStamp(d.folders()), before) << "taken twice alike";
        change.make(d);
        EXPECT_EQ(DatabaseStamp(d.folders()) != before, change.seen);
    }
}

// A folder made where there was none (the user's first own card file).
TEST(IndexStamp, AFolderThatAppearsIsAChange) {
    TempFolder t;
    t.write("share/Games/Magic/Database/Forest.card", "Name: Forest\n");
    const QStringList folders = {t.path() + "home/Games/Magic/Database/", t.path() + "share/Games/Magic/Database/"};
    const QByteArray before = DatabaseStamp(folders);
    t.write("home/Games/Magic/Database/Mine.card", "Name: Mine\n");
    EXPECT_NE(DatabaseStamp(folders), before);
}

// Only a complete index carries the stamp it was written with; writing an
// index again takes the old stamp away until the new one is written.
TEST(IndexStamp, OnlyACompleteIndexIsUpToDate) {
    StampedDatabases d;
    const QString index = IndexFolder(d.t.path() + "cache/", "Magic");
    const QByteArray stamp = DatabaseStamp(d.folders());
    EXPECT_TRUE(IndexOutOfDate(index, d.folders(), stamp)) << "no index yet";

    TIndexColumns columns;
    ASSERT_EQ(BuildIndex(d.folders(), false, columns).status, TIndexResult::Done);
    ASSERT_EQ(WriteIndex(index, columns, stamp).status, TIndexResult::Done);
    EXPECT_EQ(ReadIndexStamp(index), stamp);
    EXPECT_FALSE(IndexOutOfDate(index, d.folders(), stamp));

    // Written without one (as an older copy did): out of date.
    ASSERT_EQ(WriteIndex(index, columns).status, TIndexResult::Done);
    EXPECT_FALSE(QFile::exists(index + IndexStampFile));
    EXPECT_TRUE(IndexOutOfDate(index, d.folders(), stamp));

    // With no card database at all the index stays, whatever its stamp.
    QDir(d.own).removeRecursively();
    QDir(d.bundled).removeRecursively();
    EXPECT_FALSE(IndexOutOfDate(index, d.folders(), DatabaseStamp(d.folders())));
}

// A stamp that cannot be written fails the write, named like any index file.
TEST(IndexStamp, AStampThatCannotBeWrittenIsReported) {
    StampedDatabases d;
    const QString index = IndexFolder(d.t.path() + "cache/", "Magic");
    ASSERT_TRUE(QDir().mkpath(index + IndexStampFile)); // a folder where the file belongs
    TIndexColumns columns;
    ASSERT_EQ(BuildIndex(d.folders(), false, columns).status, TIndexResult::Done);
    const TIndexResult written = WriteIndex(index, columns, DatabaseStamp(d.folders()));
    EXPECT_EQ(written.status, TIndexResult::Failed);
    EXPECT_TRUE(written.error.contains(IndexStampFile)) << written.error.toStdString();
}
