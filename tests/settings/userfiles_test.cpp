/*
 * These tests check where the game keeps a user's files when bundled data and home are separate
 * folders, and that such files end up closed to group and others. Each test lays out files in a
 * temporary folder, runs one of the production calls on it, then looks at contents, existence and
 * permission bits. PrepareUserFiles is covered for a first and a repeated start, the card
 * functions for lookup order and tokens, and WriteSavedGameFile for new and overwritten saves.
 */
#include "deckbuilder/CardReader.h"
#include "deckbuilder/IndexFiles.h"
#include "decks/CardDatabase.h"
#include "saves/SavedGame.h"
#include "settings/UserFiles.h"
#include "support/QtPrint.h"
#include "support/TempFolder.h"

#include <QDir>
#include <QFileInfo>
#include <gtest/gtest.h>

namespace {

// The owner's own bits are left out on purpose: a single bit from this set is enough to make
// ownersOnly false.
constexpr QFileDevice::Permissions OthersMay = QFileDevice::ReadGroup | QFileDevice::WriteGroup |
                                               QFileDevice::ExeGroup | QFileDevice::ReadOther |
                                               QFileDevice::WriteOther | QFileDevice::ExeOther;
// Shares ReadGroup and ReadOther with OthersMay, so a file set to this fails ownersOnly until
// something tightens it.
constexpr QFileDevice::Permissions Readable =
    QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup | QFileDevice::ReadOther;

// A missing path gives false, so a true result also proves that the file or folder exists. A false
// result alone does not tell a readable file from an absent one.
bool ownersOnly(const QString &path) {
    const QFileInfo info(path);
    return info.exists() && !(info.permissions() & OthersMay);
}

// Bundled data in share/ and the user's files in home/, as an installed copy has them.
struct ApartFolders {
    // Must stay above places, whose initializer calls t.path(): members are initialized in the
    // order they are declared.
    TempFolder t;
    TDataPlaces places{t.path() + "share/", t.path() + "home/", t.path() + "config/", t.path() + "cache/", true};
    // Lookups through this see both roots, the bundled one given at construction and the user's
    // one set afterwards.
    TGameFolder game() const {
        TGameFolder g{places.Data, "Magic"};
        g.UserFolder = places.User;
        return g;
    }
};

} // namespace

TEST(UserFiles, FirstStartMakesTheUsersFoldersAndCopiesTheBundledDecksOnce) {
    ApartFolders f;
    f.t.write("share/Games/Magic/Decks/Demo.deck", "bundled");
    f.t.write("share/Games/Magic/Decks/Other.deck", "bundled");
    f.t.write("share/Games/Star Trek/Database/Ship.card", "Name: Ship\n");
    // This file makes the user's Decks folder exist before the first start, while Magic has none
    // yet, so one call meets both cases.
    f.t.write("home/Games/Star Trek/Decks/Mine.deck", "own");
    PrepareUserFiles(f.places);
    // Star Trek's Saves is in the list although home only had its Decks folder: an existing game
    // folder must still be completed.
    for (const QString &folder : {f.places.User, f.places.Settings, f.places.Cache, f.places.User + "Games/Magic/Saves",
                                  f.places.User + "Games/Magic/Decks", f.places.User + "Games/Star Trek/Saves"})
        EXPECT_TRUE(ownersOnly(folder)) << folder.toStdString();
    EXPECT_EQ(f.t.read("home/Games/Magic/Decks/Demo.deck"), "bundled");
    // A Decks folder the user already has gets nothing.
    EXPECT_FALSE(f.t.exists("home/Games/Star Trek/Decks/Demo.deck"));

    // A deck the user changed or removed stays so on the next start.
    f.t.write("home/Games/Magic/Decks/Demo.deck", "changed");
    // Demo.deck remains, so the Decks folder itself still exists at the second start and only the
    // single file is gone.
    QFile::remove(f.places.User + "Games/Magic/Decks/Other.deck");
    PrepareUserFiles(f.places);
    EXPECT_EQ(f.t.read("home/Games/Magic/Decks/Demo.deck"), "changed");
    EXPECT_FALSE(f.t.exists("home/Games/Magic/Decks/Other.deck"));
    // Nothing was written below the bundled data.
    EXPECT_EQ(QDir(f.places.Data + "Games/Magic").entryList(QDir::AllEntries | QDir::NoDotAndDotDot),
              QStringList({"Decks"}));
}

TEST(UserFiles, FilesAnEarlierCopyLeftReadableAreTightenedOnStart) {
    // Each round builds its own ApartFolders, so files tightened in the first cannot make the
    // second pass.
    for (const bool apart : {false, true}) {
        SCOPED_TRACE(apart ? "installed" : "one folder");
        ApartFolders f;
        const TDataPlaces places = apart ? f.places : PlacesIn(f.t.path() + "share/");
        const QStringList own = {places.Settings + "Tessarolde.ini",
                                 places.Settings + "Quillmarch.ini",
                                 places.User + "gamelog.txt",
                                 places.User + "Games/Magic/Saves/lastturn.sav",
                                 places.User + "Games/Magic/Saves/evening.sav",
                                 places.User + "Games/Magic/Tokens/Elf.card"};
        f.t.write("share/Games/Magic/Magic.ini", "[Phases]\n");
        for (const QString &path : own) {
            // write() takes a path relative to the temporary folder, so the root is cut off again:
            // in the installed round, root + "home/gamelog.txt" becomes "home/gamelog.txt".
            f.t.write(path.mid(f.t.path().size()), "x");
            // Set explicitly, so that the starting permissions do not depend on the umask of the
            // test run.
            QFile::setPermissions(path, Readable);
        }
        // A bundled card file is no file of the user's.
        f.t.write("share/Games/Magic/Database/Forest.card", "Name: Forest\n");
        QFile::setPermissions(f.t.path() + "share/Games/Magic/Database/Forest.card", Readable);
        PrepareUserFiles(places);
        for (const QString &path : own)
            EXPECT_TRUE(ownersOnly(path)) << path.toStdString();
        EXPECT_TRUE(ownersOnly(places.User + "Games/Magic/Saves"));
        EXPECT_TRUE(ownersOnly(places.User + "Games/Magic/Tokens"));
        // The file was written above, so false here means that its read bits for others were left
        // alone.
        EXPECT_FALSE(ownersOnly(f.t.path() + "share/Games/Magic/Database/Forest.card"));
    }
}

// A card's file: the user's own first, then the bundled one, then a token made here.
TEST(UserFiles, TheUsersCardFilesWinAndTokensLiveApart) {
    // Forest exists only in the bundled database and Island in both, with different Sets values,
    // so the value returned tells which file was read.
    ApartFolders f;
    f.t.write("share/Games/Magic/Database/Forest.card", "Name: Forest\nSets: BAS\n");
    f.t.write("share/Games/Magic/Database/Island.card", "Name: Island\nSets: BAS\n");
    f.t.write("home/Games/Magic/Database/Island.card", "Name: Island\nSets: OWN\n");
    const TGameFolder game = f.game();
    EXPECT_EQ(GetCardInfo(game, "Forest", "Sets"), "BAS");
    EXPECT_EQ(GetCardInfo(game, "Island", "Sets"), "OWN");

    // Later checks look at the file this call makes, so the test ends here if the call fails.
    ASSERT_TRUE(WriteTokenCardFile(game, "Elf Warrior", "Green", "0", "Creature", "1/1", "Token."));
    const QString token = f.places.User + "Games/Magic/Tokens/Elf Warrior.card";
    EXPECT_EQ(CardFilePath(game, "Elf Warrior"), token);
    EXPECT_TRUE(ownersOnly(token));
    EXPECT_TRUE(ownersOnly(f.places.User + "Games/Magic/Tokens"));
    EXPECT_FALSE(f.t.exists("share/Games/Magic/Database/Elf Warrior.card"));
    EXPECT_FALSE(f.t.exists("home/Games/Magic/Database/Elf Warrior.card"));

    // The deck builder reads the same card files but lists no token.
    EXPECT_EQ(quillmarch::DatabaseFolderFor(game, "Island"), f.places.User + "Games/Magic/Database/");
    EXPECT_EQ(quillmarch::DatabaseFolderFor(game, "Forest"), f.places.Data + "Games/Magic/Database/");
    quillmarch::TIndexColumns columns;
    ASSERT_EQ(quillmarch::BuildIndex(quillmarch::DatabaseFolders(game), false, columns).status,
              quillmarch::TIndexResult::Done);
    // Three card files lie in the two databases and a token beside them. Island counts once, the
    // token not at all, which leaves two.
    ASSERT_EQ(columns.Count(), 2);
    // The columns run in parallel: entry 1 is Island in cName and OWN in cSets, so the user's copy
    // supplied the row.
    EXPECT_EQ(columns.cName, QList<QByteArray>({"Forest", "Island"}));
    EXPECT_EQ(columns.cSets, QList<QByteArray>({"BAS", "OWN"}));
}

// An earlier copy wrote tokens into the card database; a new token's file
// of that name replaces it from the tokens folder, a real card's file stays.
TEST(UserFiles, ATokenFileLeftInTheDatabaseMakesWay) {
    TempFolder t;
    // No UserFolder is set here, unlike in ApartFolders::game(), so this covers a game whose files
    // share one folder.
    const TGameFolder game{t.path(), "Magic"};
    t.write("Games/Magic/Database/Saproling.card", "Name: Saproling\nSets: TK\nText: old\n");
    ASSERT_TRUE(WriteTokenCardFile(game, "Saproling", "Green", "0", "Creature", "1/1", "new"));
    EXPECT_FALSE(t.exists("Games/Magic/Database/Saproling.card"));
    // The old file said "old", so this shows that the lookup now reaches the new one. The text
    // comes back with a line break at its end.
    EXPECT_EQ(GetCardText(game, "Saproling"), "new\n");
}

TEST(UserFiles, SavedGamesAreTheirUsersOnly) {
    TempFolder t;
    QString error;
    // Saves/new does not exist yet, so the call has to make the folders too, and the innermost
    // must be closed to others.
    ASSERT_TRUE(WriteSavedGameFile(t.path() + "Saves/new/evening.sav", "bytes", error)) << error.toStdString();
    EXPECT_TRUE(ownersOnly(t.path() + "Saves/new/evening.sav"));
    EXPECT_TRUE(ownersOnly(t.path() + "Saves/new"));
    // Loosens the existing save, so that the second write shows overwriting does not keep the old
    // file's permissions.
    QFile::setPermissions(t.path() + "Saves/new/evening.sav", Readable);
    ASSERT_TRUE(WriteSavedGameFile(t.path() + "Saves/new/evening.sav", "again", error));
    EXPECT_TRUE(ownersOnly(t.path() + "Saves/new/evening.sav"));
}
