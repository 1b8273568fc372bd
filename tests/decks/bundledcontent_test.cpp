// The data folders the build lays out beside the executables hold what the
// programs read to start and play.
#include "core/ui/Instance.h"
#include "core/ui/MainUnit.h"
#include "decks/CardDatabase.h"
#include "decks/DeckReaders.h"
#include "platform/ui/ImageControl.h"
#include "platform/ui/LayeredImage.h"
#include "platform/ui/Prompts.h"
#include "settings/PhaseBar.h"
#include "support/TempFolder.h"
#include "tests/support/AppearanceTree.h"

#include <QAction>
#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QImage>
#include <QMenu>
#include <gtest/gtest.h>

namespace {

// The build's bin folder: from the test run's environment, else beside the
// test programs' folder.
QString binFolder() {
    // TESS_BIN_DIR, when set, decides which build is checked; an unset and an empty variable read
    // the same here, so both take the fallback.
    QString bin = qEnvironmentVariable("TESS_BIN_DIR");
    if (bin.isEmpty())
        bin = QCoreApplication::applicationDirPath() + "/../bin";
    // absolutePath() also resolves the ".." of the fallback, and the closing slash lets callers
    // append "Games/..." directly.
    return QDir(bin).absolutePath() + "/";
}

// Folder names without a slash; copyDataFolders adds one on both sides before it hands them to
// copyTree.
const QStringList kDataFolders = {"Games", "Tabletops", "Icons", "Other", "Sounds"};

// Takes the names from the game's own ini, in the order of its buttons, so a phase added there at
// once demands its pictures in the test below.
QStringList phaseNames(const QString &game) {
    const TPhaseBarDefinition def = ReadPhaseBarDefinition(binFolder() + "Games/" + game + "/" + game + ".ini");
    QStringList names;
    for (const TPhaseButtonDef &b : def.Buttons)
        names.append(b.Name);
    return names;
}

// Both paths must end in a slash, because the target is plain concatenation: to "/tmp/t/Games/" a
// file Magic/Magic.ini becomes "/tmp/t/Games/Magic/Magic.ini". QFile::copy does not replace an
// existing file, so the target should start out empty.
void copyTree(const QString &from, const QString &to) {
    QDir().mkpath(to);
    QDirIterator it(from, {"*"}, QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        const QString target = to + QDir(from).relativeFilePath(path);
        // Folders are entries of their own, so one without files still reaches the copy. Files
        // with the execute permission stay behind.
        if (it.fileInfo().isDir())
            QDir().mkpath(target);
        else if (!it.fileInfo().isExecutable())
            QFile::copy(path, target);
    }
}

// Copies the data folders (only they: never a whole tree picked by mistake).
void copyDataFolders(const QString &bin, const QString &to) {
    for (const QString &folder : kDataFolders)
        copyTree(bin + folder + "/", to + folder + "/");
}

} // namespace

// Gathers paths relative to the bin folder first and checks them in one loop, so a new file needs
// only an entry in the list.
TEST(BundledContent, HoldsEveryFileTheProgramsRead) {
    QStringList required = {"Tabletops/Brushed Metal/Top.jpg",
                            "Tabletops/Brushed Metal/Middle.jpg",
                            "Tabletops/Brushed Metal/Bottom.jpg",
                            "Tabletops/Brushed Metal/Bar.jpg",
                            "Other/Alpha.jpg",
                            "Other/Normal.jpg",
                            "Other/Background.png",
                            "Other/listPassword.png",
                            "Other/listPlayers.png",
                            "Other/listSpectators.png",
                            "Other/op.png",
                            "Other/user.png"};
    for (const char *icon : {"iLife", "iPoison", "oLife", "oHand", "iGrave", "iLibrary", "iExile", "iSideboard"})
        required.append(QString("Icons/Magical/%1.png").arg(icon));
    for (const char *sound :
         {"Arrow", "Draw", "EndTurn", "Phase", "Ping", "Shuffle", "TakeTurn", "Tap", "Transform", "Untap"})
        required.append(QString("Sounds/%1.wav").arg(sound));
    for (const QString game : {"Magic", "Star Trek"}) {
        const QString g = "Games/" + game + "/";
        required += {g + game + ".ini",  g + "Expansions/Expansions.txt",
                     g + "GUI/Logo.png", g + "GUI/WB.png",
                     g + "GUI/BB.png",   g + "GUI/gloss.png"};
        for (const char *colour : {"White", "Blue", "Black", "Red", "Green", "Gold", "Artifact", "Colorless"})
            required += {g + "Defaults/" + colour + ".jpg", g + "GUI/" + colour + ".jpg"};
        // Each phase needs two pictures, with the prefixes "p" and "a": the 13 phases of Magic add
        // 26 files, the 5 of Star Trek add 10.
        for (const QString &phase : phaseNames(game))
            required += {g + "Buttons/Glass Bar/p" + phase + ".png", g + "Buttons/Glass Bar/a" + phase + ".png"};
        // These folders need only exist; nothing is asked of what they hold.
        for (const char *folder : {"Saves", "Decks", "Database", "Pictures"})
            EXPECT_TRUE(QDir(binFolder() + g + folder).exists()) << folder;
    }
    for (const char *land : {"Forest", "Island", "Mountain", "Plains", "Swamp"})
        required.append(QString("Games/Magic/Defaults/%1.jpg").arg(land));
    // The counts guard the list above: an ini that yielded no buttons would add no phase pictures,
    // and their absence would go unnoticed.
    EXPECT_EQ(phaseNames("Magic").size(), 13);
    EXPECT_EQ(phaseNames("Star Trek").size(), 5);

    for (const QString &file : required) {
        const QString path = binFolder() + file;
        // Stops at the first missing file, since the checks below would only repeat the same
        // failure in other words.
        ASSERT_TRUE(QFileInfo::exists(path)) << file.toStdString();
        // Sounds are judged by size alone, which rules out empty files, while pictures must really
        // decode: QImage is null when it cannot read one. The ini and txt files need only be
        // there.
        if (file.endsWith(".wav"))
            EXPECT_GT(QFileInfo(path).size(), 1000) << file.toStdString();
        else if (file.endsWith(".png") || file.endsWith(".jpg"))
            EXPECT_FALSE(QImage(path).isNull()) << file.toStdString();
    }
    // Default art and the masks go unscaled into the small-card list.
    for (const char *file : {"Games/Magic/Defaults/Colorless.jpg", "Games/Magic/Defaults/Forest.jpg", "Other/Alpha.jpg",
                             "Other/Normal.jpg"})
        EXPECT_EQ(QImage(binFolder() + file).size(), QSize(80, 111)) << file;
}

// Loads each demo deck through the real reader and looks up every card row of it in the bundled
// database, sideboard included.
TEST(BundledContent, DemoDecksArePlayableFromTheDatabase) {
    const struct {
        const char *game;
        const char *deck;
        int mainCards;
    } decks[] = {{"Magic", "Red and Green Demo.deck", 40},
                 {"Magic", "White and Blue Demo.deck", 40},
                 {"Star Trek", "Away Team Demo.deck", 26}};
    for (const auto &d : decks) {
        const TGameFolder folder{binFolder(), d.game};
        TDeckContents deck;
        QString error;
        ASSERT_TRUE(LoadTessarolde2Deck(binFolder() + "Games/" + d.game + "/Decks/" + d.deck, deck, error))
            << error.toStdString();
        int main = 0;
        for (const TDeckRow &row : deck.MainRows + deck.SideRows) {
            // CM rows hold comments, so there is no card file to look for.
            if (row.Code == "CM")
                continue;
            EXPECT_TRUE(CardFileExists(folder, row.Name)) << d.deck << ": " << row.Name.toStdString();
            EXPECT_FALSE(GetCardInfo(folder, row.Name, "Type").trimmed().isEmpty()) << row.Name.toStdString();
            // An empty list means that no text in the card's file was refused by the card rule.
            EXPECT_EQ(ReadCardFileTexts(folder, row.Name).Problems, QStringList()) << row.Name.toStdString();
            // Only MD rows count towards mainCards; rows with other codes have their cards checked
            // but do not change the total.
            if (row.Code == "MD")
                main += row.Quantity.toInt();
        }
        EXPECT_EQ(main, d.mainCards) << d.deck;
        // Only the Magic decks must bring a sideboard; the Star Trek deck passes without one.
        EXPECT_FALSE(deck.SideRows.isEmpty() && QString(d.game) == "Magic") << d.deck;
    }
    const TGameFolder trek{binFolder(), "Star Trek"};
    EXPECT_EQ(GetCardInfo(trek, "Doctor Hesk", "Integrity"), "7");
    EXPECT_EQ(GetCardInfo(trek, "Doctor Hesk", "Species"), "Orvani");
    // The name is given with its slash, so this also proves that a split card's file is found
    // under its escaped name.
    EXPECT_EQ(GetCardInfo({binFolder(), "Magic"}, "Hearth/Chimney", "Color"), "Gold");
}

TEST(BundledContent, TheTableStartsWithMagicAndSwitchesToStarTrekAndBack) {
    // Ends the test before anything is copied when the bin folder is wrong.
    ASSERT_TRUE(QFileInfo::exists(binFolder() + "Games/Magic/Magic.ini")) << binFolder().toStdString();
    // The program runs on a copy, so whatever it writes while starting and switching stays out of
    // the build's folders.
    TempFolder t;
    copyDataFolders(binFolder(), t.path());
    TScriptedPrompts prompts;
    TInstance app(t.path(), &prompts);
    TForm1 &f = *app.Form1;
    f.InitializeAll();
    // The star stands before the entry that is ticked; the other game must be listed without one.
    EXPECT_EQ(markedCaptions(f.miGame), QStringList({"*Magic", "Star Trek"}));
    EXPECT_EQ(markedCaptions(f.miWallpaper), QStringList({"*Brushed Metal"}));
    EXPECT_EQ(markedCaptions(f.miIcons), QStringList({"*Magical"}));
    EXPECT_EQ(markedCaptions(f.miButtons), QStringList({"*Glass Bar"}));
    EXPECT_EQ(f.PhaseList.size(), 13);
    EXPECT_FALSE(f.iLife->Picture.isNull());
    EXPECT_FALSE(f.BANormal.isNull());
    f.FormResize();
    // The tabletop's pictures, stretched, whether kept or read now.
    for (TLayeredImage *table : {f.ttNet1, f.Image32, f.ttHand, f.ButtonBar})
        EXPECT_EQ(table->Bitmap.size(), table->size()) << table->objectName().toStdString();
    f.ReadTabletopTemplates();
    EXPECT_FALSE(f.imgHiddenTop.isNull());
    // QImage shares its data until one side changes, so this keeps the Magic logo while FlatBitmap
    // is drawn anew.
    const QImage magicLogo = f.FlatBitmap;

    f.GameItemClick(menuEntry(f.miGame, "Star Trek"));
    EXPECT_EQ(f.GameName, "Star Trek");
    // The preview's logo names the game now chosen.
    const QImage trekLogo = f.FlatBitmap;
    EXPECT_NE(trekLogo, magicLogo);
    // A resize draws the preview again and must not bring back the logo of the game before.
    f.FormResize();
    EXPECT_EQ(f.FlatBitmap, trekLogo);
    EXPECT_EQ(f.PhaseList.size(), 5);
    EXPECT_EQ(f.PhaseList[1]->objectName(), "biPlayCards");
    f.GameItemClick(menuEntry(f.miGame, "Magic"));
    EXPECT_EQ(f.PhaseList.size(), 13);
    // PhaseList and PhaseDraw share their index: entry 3 is the draw button, and its flag is kept
    // as the text "true".
    EXPECT_EQ(f.PhaseList[3]->objectName(), "biDraw");
    EXPECT_EQ(f.PhaseDraw[3], "true");
    // Covers the start and both switches: a message shown at any of these steps would still be in
    // the list.
    EXPECT_TRUE(prompts.Messages.isEmpty()) << prompts.Messages.join("\n").toStdString();
}
