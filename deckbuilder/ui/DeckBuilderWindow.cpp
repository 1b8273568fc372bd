/*
 * Builds the main window and ties it to the settings file: controls and menus first, then the
 * stored choices, the games, the search mode, the slot size and the window's place. The current
 * game lives in GameName, and switching it reloads the pictures folder and the indexes. Most
 * choices are written as they are made, the window's place on closing and the search mode on
 * destruction.
 */
#include "DeckBuilderWindow.h"

#include "CardSlot.h"
#include "DatabaseList.h"
#include "Indexing.h"
#include "core/Strings.h"
#include "deckbuilder/QuillmarchSettings.h"
#include "platform/DataFolder.h"
#include "platform/PictureCache.h"
#include "platform/ui/FirstFrame.h"
#include "platform/ui/Prompts.h"

#include <QAction>
#include <QCloseEvent>
#include <QDir>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMap>
#include <QMenuBar>
#include <QProgressBar>
#include <QPushButton>
#include <QTableView>
#include <QTableWidget>
#include <QVBoxLayout>

namespace quillmarch {

namespace {

// The client area reports its size changes as the window's resize.
class TClientArea : public QWidget {
public:
    TClientArea(TForm1 *form) : QWidget(form), form_(form) {}

protected:
    // The client area is watched and not the window, because the layout's coordinates start below
    // the menu bar.
    void resizeEvent(QResizeEvent *) override { form_->FormResize(); }

private:
    TForm1 *form_;
};

// The box owns its buttons, stacked in the order of the captions. No pointers to them are handed
// back, so a caller has to find them among the box's children.
QGroupBox *buttonBox(QWidget *parent, const QStringList &captions) {
    auto *box = new QGroupBox(parent);
    auto *layout = new QVBoxLayout(box);
    layout->setContentsMargins(6, 4, 6, 4);
    layout->setSpacing(2);
    for (const QString &caption : captions)
        layout->addWidget(new QPushButton(caption, box));
    return box;
}

} // namespace

TForm1::TForm1(const QString &dataFolder, TPrompts *prompts) : TForm1(PlacesIn(dataFolder), prompts) {}

TForm1::TForm1(const TDataPlaces &places, TPrompts *prompts)
    : QMainWindow(nullptr, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                               Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint),
      Places(places), DataFolder(places.Data), GameName(InitialGameName), prompts_(prompts) {
    painter_.PictureCache = PictureCacheFolder(Places.Cache);
    // Holds only for the start: the callback below switches it off again after the first frame.
    painter_.KeepResampled = true;
    AfterFirstFrame(this, [this] { painter_.KeepResampled = false; });
    // The order matters: the later steps use what the earlier ones made, and createCardPanel
    // connects to controls that must already exist.
    createControls();
    createMenus();
    createDeckControls();
    UpdateTitle();
    createSearchControls();
    createCardPanel();

    // The index is loaded or built once the event loop runs, when the
    // indexing window exists too; in a window already shown, right after its
    // first frame, which then does not wait for it.
    QMetaObject::invokeMethod(
        this,
        [this] {
            if (isVisible())
                AfterFirstFrame(this, [this] { InitIndexes(); });
            else
                InitIndexes();
        },
        Qt::QueuedConnection);

    TIniFile ini(SettingsFile());
    // setChecked does not emit triggered, so reading the setting does not write it back.
    cbLoadPictures->setChecked(ReadCustomPicturesDisabled(ini));
    CustomPicturesDirectory = ReadCustomPicturesDirectory(ini, Places.User, GameName);

    // Sorted, so the menu does not depend on the file system's order; a game
    // of the user's own is listed beside the bundled ones.
    QMap<QString, QString> games;
    // The first folder that holds a game of a given name wins; the same name in a later folder is
    // passed over, so each game is listed once.
    for (const QString &root : Places.ReadFolders())
        for (const QString &folder : QDir(root + "Games/").entryList(QDir::Dirs | QDir::NoDotAndDotDot))
            if (!games.contains(folder))
                games.insert(folder, root + "Games/" + folder);
    for (const QString &path : std::as_const(games))
        GameDirectoryFound(path);
    // The search mode is chosen once the game is known, so the simple panel
    // offers that game's lists.
    if (ReadSimpleMode(ini))
        mSimpleClick();
    else
        mAdvancedClick();

    // The stored slot size is replayed as a drag from the design size.
    const int w = ReadDisplayCardWidth(ini, Layout.Slot1.width());
    const int h = ReadDisplayCardHeight(ini, Layout.Slot1.height());
    // Raised for this one call, since no press or release of the mouse comes with it. A stored
    // width of 300 against the design's 233 is replayed as a move by 67.
    Splitting = true;
    vSplitterMouseMove(w - Layout.Slot1.width(), h - Layout.Slot1.height());
    Splitting = false;
    applyLayout();
    restorePlace(ReadWindowPlace(ini));
}

// The search mode is read from the check marks here, so a change of mode during the session
// reaches the settings only when the window is destroyed.
TForm1::~TForm1() {
    TIniFile ini(SettingsFile());
    if (mSimple->isChecked())
        WriteMode(ini, true);
    if (mAdvanced->isChecked())
        WriteMode(ini, false);
}

QString TForm1::SettingsFile() const {
    return SettingsFileName(Places.Settings);
}

// Put together at each call, so it follows a change of GameName; a kept copy would go on naming
// the old game.
TGameFolder TForm1::Game() const {
    TGameFolder game{DataFolder, GameName};
    game.UserFolder = Places.User;
    return game;
}

void TForm1::createControls() {
    auto *client = new TClientArea(this);
    setCentralWidget(client);
    listModel_ = new TDatabaseListModel(this);

    sbAdvanced = new QFrame(client);
    sbSimple = new QFrame(client);
    // Both search panels start hidden, because the mode is not known until the constructor has
    // read the settings.
    sbAdvanced->hide();
    sbSimple->hide();

    edDatabase = new QLineEdit(client);
    DatabaseGrid = new QTableView(client);
    DatabaseGrid->setModel(listModel_);
    DatabaseGrid->horizontalHeader()->hide();
    DatabaseGrid->horizontalHeader()->setStretchLastSection(true);
    DatabaseGrid->verticalHeader()->hide();
    DatabaseGrid->verticalHeader()->setDefaultSectionSize(15);
    DatabaseGrid->setSelectionBehavior(QAbstractItemView::SelectRows);
    DatabaseGrid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // Starts without rows; createCardPanel gives it its size and font.
    SetsGrid = new QTableWidget(0, 1, client);
    SetsGrid->horizontalHeader()->hide();
    SetsGrid->verticalHeader()->hide();
    DeckGrid = new QTableView(client);

    BGRAVirtualScreen = new TCardSlot(client);
    BGRAVirtualScreen2 = new TCardSlot(client);
    BGRAVirtualScreen3 = new TCardSlot(client);
    // Matches TWindowLayout, where slots 2 and 3 start as not visible and FormResize decides
    // whether there is room for them.
    BGRAVirtualScreen2->hide();
    BGRAVirtualScreen3->hide();
    // Each strip is a child of its slot, so it moves with the slot and its coordinates count from
    // the slot's corner.
    vSplitter = new TSplitterImage(BGRAVirtualScreen);
    vSplitter2 = new TSplitterImage(BGRAVirtualScreen2);
    vSplitter3 = new TSplitterImage(BGRAVirtualScreen3);
    // All three strips share the same handlers, and the signals carry only a position, not which
    // strip was dragged.
    for (TSplitterImage *s : {vSplitter, vSplitter2, vSplitter3}) {
        connect(s, &TSplitterImage::Pressed, this, &TForm1::vSplitterMouseDown);
        connect(s, &TSplitterImage::Moved, this, &TForm1::vSplitterMouseMove);
        connect(s, &TSplitterImage::Released, this, &TForm1::vSplitterMouseUp);
    }

    edDeck = new QLineEdit(client);
    lbDatabase = new QLabel(client);
    lbDeck = new QLabel(QStringLiteral("Deck: 0, Sideboard: 0"), client);
    GroupBox1 = buttonBox(client, {"Add", "Add Four", "Sideboard"});
    GroupBox2 = buttonBox(client, {"Remove", "Remove All", "Comment", "Clear"});
    bAll = new QPushButton(QStringLiteral("All"), client);
    bSearch = new QPushButton(QStringLiteral("Search"), client);
    bSearch->setDefault(true);
    connect(bAll, &QPushButton::clicked, this, &TForm1::bAllClick);
}

void TForm1::createMenus() {
    Load1 = menuBar()->addMenu(QStringLiteral("File"));
    miGame = menuBar()->addMenu(QStringLiteral("Game"));
    Mode1 = menuBar()->addMenu(QStringLiteral("Search"));
    mSimple = Mode1->addAction(QStringLiteral("Simple"), this, &TForm1::mSimpleClick);
    mAdvanced = Mode1->addAction(QStringLiteral("Advanced"), this, &TForm1::mAdvancedClick);
    mSimple->setCheckable(true);
    mAdvanced->setCheckable(true);
    // Only sets the mark; mAdvancedClick is tied to triggered and does not run here.
    mAdvanced->setChecked(true);
    // Hides the menu's title only. Its actions remain, and their marks still carry the mode the
    // destructor saves.
    Mode1->menuAction()->setVisible(false);
    Card1 = menuBar()->addMenu(QStringLiteral("Card"));
    Options1 = menuBar()->addMenu(QStringLiteral("Options"));
    cbLoadPictures = Options1->addAction(QStringLiteral("Disable Custom Pictures"));
    cbLoadPictures->setCheckable(true);
    // A checkable action has already toggled its mark when triggered.
    connect(cbLoadPictures, &QAction::triggered, this, [this](bool disabled) {
        TIniFile ini(SettingsFile());
        WriteCustomPicturesDisabled(ini, disabled);
    });
    miPicturesDirectory =
        Options1->addAction(QStringLiteral("Change Pictures Directory"), this, &TForm1::miPicturesDirectoryClick);
}

// Adds one game to the menu, labelled with the last part of its path. The stored game name is read
// again on each call, so after the first one GameName is the stored choice and no longer the
// initial one.
void TForm1::GameDirectoryFound(const QString &path) {
    TIniFile ini(SettingsFile());
    GameName = ReadGameName(ini);
    CustomPicturesDirectory = ReadCustomPicturesDirectory(ini, Places.User, GameName);
    QAction *item = miGame->addAction(path.mid(path.lastIndexOf('/') + 1));
    item->setCheckable(true);
    item->setChecked(item->text() == GameName);
    connect(item, &QAction::triggered, this, [this, item] { GameItemClick(item); });
}

// GameName changes first, because the pictures folder and the indexes loaded afterwards depend on
// it.
void TForm1::GameItemClick(QAction *item) {
    TIniFile ini(SettingsFile());
    GameName = item->text();
    // The clicked entry has already toggled itself. Clearing all marks and setting this one leaves
    // exactly one, even when the current game is chosen again and its own mark had just gone off.
    for (QAction *entry : miGame->actions())
        entry->setChecked(false);
    item->setChecked(true);
    WriteGameName(ini, GameName);
    CustomPicturesDirectory = ReadCustomPicturesDirectory(ini, Places.User, GameName);
    // The indexing window may not exist yet; when it does, its bar starts again from zero.
    if (fmIndexing)
        fmIndexing->pbIndexing->setValue(0);
    InitIndexes();
}

void TForm1::cbLoadPicturesClick() {
    // trigger() toggles the mark and emits triggered, so the setting is stored just as after a
    // click in the menu.
    cbLoadPictures->trigger();
}

void TForm1::miPicturesDirectoryClick() {
    QString chosen =
        prompts_->FolderName(this, "Change Pictures Directory", NearestExistingFolder(CustomPicturesDirectory));
    // An empty name means that no folder was chosen, and both the setting and the folder in use
    // stay as they were.
    if (chosen.isEmpty())
        return;
    // Stored as the dialog gives it, without a trailing separator.
    while (chosen.size() > 1 && chosen.endsWith('/'))
        chosen.chop(1);
    TIniFile ini(SettingsFile());
    WriteCustomPicturesDirectory(ini, GameName, chosen);
    // In memory the folder ends in a slash, unlike the stored form.
    CustomPicturesDirectory = chosen + "/";
}

void TForm1::report(const QString &message) {
    prompts_->ShowMessage(this, message);
}

// Runs before anything is given up: if ChangesKept says no, the event is ignored, the window stays
// open and nothing has been written or cancelled.
void TForm1::closeEvent(QCloseEvent *event) {
    if (!ChangesKept(QStringLiteral("closing Quillmarch"))) {
        event->ignore();
        return;
    }
    TIniFile ini(SettingsFile());
    // pos() is the corner of the frame while size() leaves the frame out, the pair that move and
    // resize take.
    WriteWindowPlace(ini, QRect(pos(), size()));
    // A running build stops at its next entry and writes nothing.
    closing_ = true;
    cancelIndexing_ = true;
    if (fmIndexing)
        fmIndexing->hide();
    QMainWindow::closeEvent(event);
}

} // namespace quillmarch
