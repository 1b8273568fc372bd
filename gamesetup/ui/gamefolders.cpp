// Game folders and appearance sets: the folder scans that fill the Game,
// Wallpaper, Icons and Buttons menus, and choosing a game, a tabletop set or
// an icon set.
#include "core/Protocol.h"
#include "core/Strings.h"
#include "core/ui/Instance.h"
#include "core/ui/MainUnit.h"
#include "platform/IniFile.h"
#include "platform/PrivateFiles.h"
#include "platform/ui/ImageControl.h"
#include "platform/ui/LayeredImage.h"
#include "platform/ui/Prompts.h"
#include "session/ui/GameSockets.h"
#include "settings/GameSettings.h"

#include <QAction>
#include <QDir>
#include <QDirIterator>
#include <QLabel>
#include <QMap>
#include <QMenu>

namespace {

// Fills the four appearance menus from folders on disk and applies whichever entry is clicked. A
// scan calls back once per folder, each callback rereads the current choice from the settings
// file, and a checkable menu entry is added whose click runs the matching handler. GameName ties
// it together: tabletop, icon and button choices are stored per game, so it has to be settled
// before those sets are read. Handlers load a whole set first, then swap pictures, lay out and
// save the choice. Tabletop backdrops can also wait as a folder name and be read when first
// needed.
const char *const kTabletopFiles[] = {"Top.jpg", "Middle.jpg", "Bottom.jpg", "Bar.jpg"};

// Calls found for every folder below `sub` of each of the roots (sorted, so
// the menus keep one order on every file system); a folder of the user's own
// hides the bundled one of the same name. Nothing for a missing folder.
void scan(const QStringList &roots, const QString &sub, bool descend,
          const std::function<void(const QString &)> &found) {
    // Keyed by the path below the scanned folder, so "Magic" under two roots is one key. QMap
    // keeps keys sorted by character code, which puts "Zebra" before "alpha".
    QMap<QString, QString> folders;
    for (const QString &root : roots) {
        const QString folder = root + LinSafe(sub);
        if (!QDir(folder).exists())
            continue;
        // With descend set, nested folders are reported as well as their parents; without it only
        // the first level is.
        QDirIterator it(folder, QDir::Dirs | QDir::NoDotAndDotDot,
                        descend ? QDirIterator::Subdirectories : QDirIterator::NoIteratorFlags);
        while (it.hasNext()) {
            const QString path = QDir::cleanPath(it.next());
            const QString relative = QDir(folder).relativeFilePath(path);
            // The first root to supply a key keeps it, so the order of `roots` decides which copy
            // wins.
            if (!folders.contains(relative))
                folders.insert(relative, path);
        }
    }
    // The callbacks run only after all roots are merged; calling them inside the loop above would
    // give root order instead of sorted order.
    for (const QString &f : std::as_const(folders))
        found(f);
}

QString lastPart(const QString &path) {
    // The paths come from cleanPath, which leaves no trailing slash, so "/a/Games/Magic" gives
    // "Magic" and not an empty part.
    return path.section('/', -1);
}

// Exact, case-sensitive match on the caption. The result is null when nothing matches, so callers
// test it before running a handler with it.
QAction *entry(QMenu *menu, const QString &caption) {
    for (QAction *a : menu->actions())
        if (a->text() == caption)
            return a;
    return nullptr;
}

// A null `chosen` unchecks everything. setChecked does not emit triggered, so no handler runs from
// here.
void checkOnly(QMenu *menu, QAction *chosen) {
    for (QAction *a : menu->actions())
        a->setChecked(a == chosen);
}

// Loads every file of a set before anything changes, so a broken set leaves
// the current one in place. Empty error when all loaded.
QList<QImage> loadSet(const QString &folder, const QStringList &files, QString &error) {
    QList<QImage> images;
    for (const QString &file : files) {
        // The names are simply joined, so `folder` must end with its separator.
        QImage image(folder + file);
        if (image.isNull()) {
            error = "The picture \"" + folder + file + "\" is missing or unreadable.";
            return {};
        }
        images.append(image);
    }
    // Images come back in the order of `files`; callers pick them out by that index.
    return images;
}

} // namespace

// Games come first because the later scans read their sets under GameName. Nothing here empties
// miGame, miWallpaper or miIcons, so a second run without clearing them would list every folder
// twice.
void TForm1::ScanGameFolders() {
    const QStringList roots = ReadFolders();
    scan(roots, "Games\\", false, [this](const QString &f) { GameDirectoryFound(f); });
    // A game named in the settings whose folder is gone: play the first one found.
    const QList<QAction *> games = miGame->actions();
    if (!games.isEmpty() && !entry(miGame, GameName)) {
        // This replaces GameName in memory only; the settings file keeps the old name until a game
        // is chosen through GameItemClick.
        GameName = games.first()->text();
        games.first()->setChecked(true);
        // The directory read during the scan belonged to the game that was not found, so it is
        // read again for the new name.
        CustomPicturesDirectory = ReadCustomPicturesDirectory(TIniFile(SettingsFileName()), UserFolder, GameName);
    }
    if (!games.isEmpty())
        MakePrivateFolder(SavesFolder());
    scan(roots, "Tabletops\\", true, [this](const QString &f) { WallpaperDirectoryFound(f); });
    scan(roots, "Icons\\", true, [this](const QString &f) { IconDirectoryFound(f); });
    ScanButtonSets();
}

void TForm1::ScanButtonSets() {
    // actions() returns a copy of the list, so deleting while looping is sound, and a deleted
    // QAction takes itself out of the menu.
    for (QAction *a : miButtons->actions())
        delete a;
    scan(ReadFolders(), "Games\\" + GameName + "\\Buttons\\", true,
         [this](const QString &f) { ButtonDirectoryFound(f); });
}

// One entry of a set menu: captioned with the folder's own name, checked when
// it is the current choice, its click running the kind's handler.
void TForm1::AddFolderEntry(QMenu *menu, const QString &folder, const QString &current,
                            void (TForm1::*handler)(QAction *)) {
    QAction *a = menu->addAction(lastPart(folder));
    a->setCheckable(true);
    a->setChecked(a->text() == current);
    // Connected to triggered and not to toggled, so that checkOnly can change the marks without
    // starting a handler.
    connect(a, &QAction::triggered, this, [this, a, handler] { Guarded([this, a, handler] { (this->*handler)(a); }); });
}

// Sets GameName as a side effect, again for each folder found, with "Magic" when the settings name
// no game. It must therefore not run after the fallback in ScanGameFolders, which it would undo.
void TForm1::GameDirectoryFound(const QString &folder) {
    const TIniFile ini(SettingsFileName());
    GameName = ini.ReadString("Settings", "GameName", "Magic");
    CustomPicturesDirectory = ReadCustomPicturesDirectory(ini, UserFolder, GameName);
    AddFolderEntry(miGame, folder, GameName, &TForm1::GameMenuClick);
}

void TForm1::WallpaperDirectoryFound(const QString &folder) {
    // Read inside the callback, so TabletopSet stays as it was when the scan finds no folder.
    TabletopSet = ReadGameSet(TIniFile(SettingsFileName()), GameName, kTabletopSetKey);
    AddFolderEntry(miWallpaper, folder, TabletopSet, &TForm1::WallpaperItemClick);
}

void TForm1::IconDirectoryFound(const QString &folder) {
    IconSet = ReadGameSet(TIniFile(SettingsFileName()), GameName, kIconSetKey);
    AddFolderEntry(miIcons, folder, IconSet, &TForm1::IconItemClick);
}

void TForm1::ButtonDirectoryFound(const QString &folder) {
    ButtonSet = ReadGameSet(TIniFile(SettingsFileName()), GameName, kButtonSetKey);
    AddFolderEntry(miButtons, folder, ButtonSet, &TForm1::ButtonItemClick);
}

// Applies a game without asking; GameMenuClick does the asking. GameName changes first because
// every set read below is looked up under it.
void TForm1::GameItemClick(QAction *sender) {
    GameName = sender->text();
    checkOnly(miGame, sender);
    TIniFile ini(SettingsFileName());
    ini.WriteString("Settings", "GameName", GameName);
    CustomPicturesDirectory = ReadCustomPicturesDirectory(ini, UserFolder, GameName);
    MakePrivateFolder(SavesFolder());

    TabletopSet = ReadGameSet(ini, GameName, kTabletopSetKey);
    // The click handler is run directly, so the set is loaded, laid out and saved just as if the
    // user had picked it. Without a matching entry the current pictures stay.
    if (QAction *a = entry(miWallpaper, TabletopSet))
        WallpaperItemClick(a);
    IconSet = ReadGameSet(ini, GameName, kIconSetKey);
    if (QAction *a = entry(miIcons, IconSet))
        IconItemClick(a);

    // Button sets belong to the game: list the new game's own, or the old
    // game's bar would stay and its pictures be looked up in the new folder.
    ButtonSet = ReadGameSet(ini, GameName, kButtonSetKey);
    // ButtonSet is read before this call because a game without button folders never reaches
    // ButtonDirectoryFound, which would otherwise read it.
    ScanButtonSets();
    QAction *buttons = entry(miButtons, ButtonSet);
    // A saved set that is not in the menu gives way to the first one listed.
    if (!buttons && !miButtons->actions().isEmpty())
        buttons = miButtons->actions().first();
    if (buttons) {
        ButtonItemClick(buttons);
    } else {
        for (TImageControl *b : PhaseList)
            delete b;
        // The list holds plain pointers to the controls just deleted, so it must be emptied before
        // anything walks it again.
        PhaseList.clear();
        for (QStringList *list : {&PhaseAnnounce, &PhaseShape, &PhaseTurn, &PhaseDraw, &PhaseRotate, &PhaseCombat})
            list->clear();
        TurnShape->hide();
        AddChatLine("The game " + GameName + " has no phase buttons.", "Status");
    }

    DisplayLogo();
    // Before a game is set up there may be no player records, and indexing the empty list would be
    // out of range.
    const QString name = Player.isEmpty() ? MyName : Player[PlayerNumber].Name;
    AddChatLine(name + " has changed the game to " + GameName + ".", "Status");
    SendData(ChatCommand("Game", name + " has changed the game to " + GameName + "."));
}

// Decides whether the change may go ahead: at once with an empty table or the same game, not at
// all while linked to an opponent, and otherwise after a yes.
void TForm1::GameMenuClick(QAction *sender) {
    const QString chosen = sender->text();
    bool cardsOnTable = false;
    // Any card in any zone of either record counts, so a filled library is enough even when
    // nothing has been played.
    for (const TPlayer &player : std::as_const(Player))
        for (const TDeck &zone : player.Tabletop.Deck)
            cardsOnTable = cardsOnTable || !zone.Self.isEmpty();
    if (chosen == GameName || !cardsOnTable) {
        GameItemClick(sender);
        return;
    }
    // The menu entry checked itself when clicked.
    checkOnly(miGame, entry(miGame, GameName));
    if (GameLinkUp(*this)) {
        // value() gives an empty record when the index is out of range, and the message then
        // leaves the opponent out.
        const QString opponent = Player.value(OpponentNumber).Name;
        App.Prompts.ShowMessage(this, "A game of " + GameName + (opponent.isEmpty() ? "" : " with " + opponent) +
                                          " is on the table, so the game cannot be changed to " + chosen +
                                          ": both tables play it. Leave the game first (Connection menu).");
        return;
    }
    if (App.Prompts.AskYesNo(this, "Change Game",
                             "A game of " + GameName + " is on the table. Changing the game to " + chosen +
                                 " clears the table. Change the game?") != TPrompts::Answer::Yes)
        return;
    // Runs only after a yes, so a refusal leaves both the game and the cards as they were.
    GameItemClick(sender);
    InitializeAll();
    UpdateDeckLabels();
}

void TForm1::ReadTabletopTemplates() {
    // An empty folder name means the templates are already in memory, which makes repeated calls
    // cheap.
    if (TabletopTemplatesFolder.isEmpty())
        return;
    // Same order as kTabletopFiles, and the names do not line up: Middle.jpg fills imgHiddenBottom
    // and Bottom.jpg fills imgHiddenHand.
    QImage *const templates[] = {&imgHiddenTop, &imgHiddenBottom, &imgHiddenHand, &imgHiddenButtonBar};
    for (int i = 0; i < 4; ++i)
        *templates[i] = ReadPicture(TabletopTemplatesFolder + QLatin1String(kTabletopFiles[i]));
    TabletopTemplatesFolder.clear();
}

void TForm1::StretchTabletopTemplates() {
    const struct {
        // A reference, because ReadTabletopTemplates may fill the image after this table is built;
        // a copy would still hold the earlier picture.
        const QImage &source;
        TLayeredImage *target;
    } areas[] = {
        {imgHiddenTop, ttNet1}, {imgHiddenBottom, Image32}, {imgHiddenHand, ttHand}, {imgHiddenButtonBar, ButtonBar}};
    for (int i = 0; i < 4; ++i) {
        const auto &area = areas[i];
        // Until the first frame the stretched backdrop is the one kept from
        // the last start, stretched from the same file.
        if (KeepScaledPictures && !TabletopTemplatesFolder.isEmpty() && !area.target->size().isEmpty()) {
            const QImage kept =
                ReadScaledPicture(TabletopTemplatesFolder + QLatin1String(kTabletopFiles[i]), area.target->size());
            // A kept picture of another size is not used; the area falls through to a fresh
            // stretch.
            if (kept.size() == area.target->size()) {
                area.target->Bitmap = kept;
                area.target->update();
                continue;
            }
        }
        // The first area without a kept picture loads all four templates and clears the folder
        // name. If the third area misses, the fourth therefore skips the kept-picture test and is
        // stretched too.
        ReadTabletopTemplates();
        ResampleTableTopBitmap(area.source, area.target);
    }
}

void TForm1::WallpaperItemClick(QAction *sender) {
    const QString set = sender->text();
    QString error;
    const QList<QImage> images =
        loadSet(DataPath("Tabletops\\" + set + "\\"), {std::begin(kTabletopFiles), std::end(kTabletopFiles)}, error);
    if (!error.isEmpty()) {
        App.Prompts.ShowMessage(this, error);
        return;
    }
    TabletopSet = set;
    // Drops a folder still waiting to be read; otherwise the stretch below could take that older
    // set's pictures over the ones just loaded.
    TabletopTemplatesFolder.clear();
    imgHiddenTop = images[0];
    imgHiddenBottom = images[1];
    imgHiddenHand = images[2];
    imgHiddenButtonBar = images[3];
    StretchTabletopTemplates();
    checkOnly(miWallpaper, sender);
    TIniFile(SettingsFileName()).WriteString(GameName, kTabletopSetKey, TabletopSet);
}

void TForm1::IconItemClick(QAction *sender) {
    const QString set = sender->text();
    const QStringList files = {"iLife.png",  "iPoison.png",  "oLife.png",  "oHand.png",
                               "iGrave.png", "iLibrary.png", "iExile.png", "iSideboard.png"};
    QString error;
    const QList<QImage> images = loadSet(DataPath("Icons\\" + set + "\\"), files, error);
    if (!error.isEmpty()) {
        App.Prompts.ShowMessage(this, error);
        return;
    }
    // Set before LayoutIcons, which chooses the height of the life labels by this name.
    IconSet = set;
    // `file` must be one of `files`: indexOf gives -1 for any other name, which is no valid index.
    auto picture = [&](const char *file) { return images[files.indexOf(QLatin1String(file))]; };
    // Twelve controls share eight files; the poison, graveyard, library and exile pictures each
    // serve both tables.
    const struct {
        TImageControl *control;
        const char *file;
    } controls[] = {{iLife, "iLife.png"},
                    {iPoison, "iPoison.png"},
                    {oLife, "oLife.png"},
                    {oPoison, "iPoison.png"},
                    {oHand, "oHand.png"},
                    {oGraveyard, "iGrave.png"},
                    {oLibraryImage, "iLibrary.png"},
                    {oExileImage, "iExile.png"},
                    {iGrave, "iGrave.png"},
                    {iLibrary, "iLibrary.png"},
                    {iExile, "iExile.png"},
                    {iSideboard, "iSideboard.png"}};
    for (const auto &c : controls) {
        c.control->SetPicture(picture(c.file));
        // The layout below works from the controls' sizes, so they take the new picture's size
        // first.
        c.control->resize(c.control->Picture.size());
    }
    LayoutIcons();
    checkOnly(miIcons, sender);
    TIniFile(SettingsFileName()).WriteString(GameName, kIconSetKey, IconSet);
}

void TForm1::LayoutIcons() {
    // Own table: the four piles in a column, their counts beside them.
    const int h = iLibrary->height();
    // With a table 600 high and icons 60 high, top is (600 - 240) / 2 - 4 = 176, and the icons
    // land at 176, 238, 300 and 362.
    int top = (Image32->height() - 4 * h) / 2 - 4;
    for (auto [icon, label] : {std::pair{iLibrary, lbiLibrary}, std::pair{iGrave, lbiGrave},
                               std::pair{iExile, lbiExile}, std::pair{iSideboard, lbiSideboard}}) {
        icon->move(1, top);
        label->move(SevenTenths(icon->width()), top + icon->height() / 2 + 2);
        top += icon->height() + 2;
    }

    // Life labels sit high on the round icons of the two bundled sets and
    // centred on any other.
    const bool highLabels = IconSet == "Magical" || IconSet == "Monochrome";
    // For an icon at y 100, 60 high, with a label 20 high, the high position is 114 and the
    // centred one 119.
    auto lifeLabelTop = [highLabels](TImageControl *icon, QLabel *label) {
        return highLabels ? icon->y() + icon->height() / 2 - 16
                          : icon->y() + icon->height() / 2 - label->height() / 2 - 1;
    };

    // Hand: life and poison side by side.
    const int handTop = (ttHand->height() - iLife->height()) / 2;
    iLife->move(1, handTop);
    iPoison->move(iLife->x() + iLife->width(), handTop);
    // The added 1 is the icon's own x. An icon 60 wide with a label 20 wide puts the label at 21,
    // so both have their middle at 31.
    lbiLife->move(iLife->width() / 2 - lbiLife->width() / 2 + 1, lifeLabelTop(iLife, lbiLife));
    lbiPoison->move(iPoison->x() + 12, iPoison->y() + iLife->height() / 2 - 5);

    // Opponent's table: a centred column of five icons, six with poison.
    const int k = oPoison->isVisibleTo(ttNet1) ? 6 : 5;
    top = (ttNet1->height() - k * (oHand->height() + 2)) / 2 - 2;
    // oPoison is last and is placed even when hidden, so it never leaves a gap between the other
    // icons.
    for (TImageControl *icon : {oHand, oLibraryImage, oGraveyard, oExileImage, oLife, oPoison}) {
        icon->move(1, top);
        top += icon->height() + 2;
    }
    for (auto [icon, label] : {std::pair{oHand, lboHand}, std::pair{oLibraryImage, lboLibrary},
                               std::pair{oGraveyard, lboGraveyard}, std::pair{oExileImage, lboExile}})
        label->move(SevenTenths(icon->width()), icon->y() + icon->height() / 2 + 2);
    lboLife->move(oLife->width() / 2 - lboLife->width() / 2 + 1, lifeLabelTop(oLife, lboLife));
    lboPoison->move(oPoison->x() + 12, oPoison->y() + oPoison->height() / 2 - 5);
}
