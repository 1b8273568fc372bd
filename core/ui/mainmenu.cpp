// The main window's menu bar: every menu and item in order, with shortcuts.
#include "CommunicationsWindow.h"
#include "Instance.h"
#include "MainUnit.h"

#include <QAction>
#include <QMenu>
#include <QMenuBar>

namespace {

// Appends to the end of the menu, so the order of calls is the order on screen, separators
// included. The QMenu owns the new action; callers keep the pointer but must not delete it. The
// name is copied into the object name, so a short-lived buffer will do. An item meant to carry a
// check mark has to pass true for checkable, since an action that is not checkable never reports
// itself as checked.
QAction *item(QMenu *menu, const char *name, const QString &caption, bool checkable = false) {
    auto *a = menu->addAction(caption);
    a->setObjectName(QLatin1String(name));
    a->setCheckable(checkable);
    return a;
}

// The bar creates and owns the menu, so the returned pointer is good for as long as the bar lives.
// Menus stand from left to right in the order they are added.
QMenu *menu(QMenuBar *bar, const char *name, const QString &caption) {
    QMenu *m = bar->addMenu(caption);
    m->setObjectName(QLatin1String(name));
    return m;
}

// Works like menu() but hangs the new menu inside another one. The result is a QMenu that item()
// can fill in turn, and it disappears from reach when its parent's title is hidden.
QMenu *submenu(QMenu *parent, const char *name, const QString &caption) {
    QMenu *m = parent->addMenu(caption);
    m->setObjectName(QLatin1String(name));
    return m;
}

} // namespace

// Works in phases: create every menu and action, set the initial check marks, hide the menus that
// need a game, then assign keys and connect handlers. The later phases dereference the pointers
// set by the first, so a new item must be created before it is used below. Run it once per window,
// because a second call would append a second set of menus. MacroItems and SetShortcuts read the
// same pointers and must come afterwards. Most items get no handler here.
void TForm1::BuildMenus() {
    QMenuBar *bar = menuBar();
    // Menus stay in the window on every desktop, as the tests and the layout expect.
    bar->setNativeMenuBar(false);

    Play1 = menu(bar, "Play1", "Play");
    // Qt reads a single ampersand in a caption as the marker of a keyboard mnemonic; the doubled
    // one shows as one plain "&".
    miFindGames = item(Play1, "miFindGames", "Find && List Games...");
    miNewGameWithSideboard = item(Play1, "miNewGameWithSideboard", "New Game with Sideboard...");
    miNewGameNoSideboard = item(Play1, "miNewGameNoSideboard", "New Game without Sideboard");
    miNewSoloGame = item(Play1, "miNewSoloGame", "New Solo Game...");
    miNewGame = item(Play1, "miNewGame", "Direct Connect...");
    miQuillmarch = item(Play1, "miQuillmarch", "Quillmarch...");
    SaveGame1 = item(Play1, "SaveGame1", "Save Game...");
    LoadGame1 = item(Play1, "LoadGame1", "Load Game...");
    miResumeGame = item(Play1, "miResumeGame", "Load Game from Autosave");
    Play1->addSeparator();
    miQuit = item(Play1, "miQuit", "Quit");
    miQuit->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Q));
    // The role counts only in a native macOS menu bar, where it moves the item to the application
    // menu. With the bar kept in the window, the item stays at the end of Play.
    miQuit->setMenuRole(QAction::QuitRole);

    miGame = menu(bar, "miGame", "Game");

    Action1 = menu(bar, "Action1", "Action");
    miShuffle = item(Action1, "miShuffle", "Shuffle Library");
    miDrawSeven = item(Action1, "miDrawSeven", "Draw 7 Cards");
    miDrawX = item(Action1, "miDrawX", "Draw X Cards");
    miMulligan = item(Action1, "miMulligan", "Mulligan");
    Action1->addSeparator();
    miDraw = item(Action1, "miDraw", "Draw a Card");
    miUndoDraw = item(Action1, "miUndoDraw", "Undo Draw");
    miUntap = item(Action1, "miUntap", "Untap My Cards");
    miTapUntapCard = item(Action1, "miTapUntapCard", "Tap or Untap Card");
    Action1->addSeparator();
    miFlip = item(Action1, "miFlip", "Flip a Coin");
    miRoll = item(Action1, "miRoll", "Roll a Die");
    Action1->addSeparator();
    // The items that follow take miLifeMenu as their parent, not Action1; passing Action1 would
    // put them flat in the Action menu.
    miLifeMenu = submenu(Action1, "miLifeMenu", "Life");
    miLife = item(miLifeMenu, "miLife", "Set Life");
    miLifeDown = item(miLifeMenu, "miLifeDown", "Decrement Life");
    miLifeUp = item(miLifeMenu, "miLifeUp", "Increment Life");
    miPoisonMenu = submenu(Action1, "miPoisonMenu", "Poison");
    miSetPoison = item(miPoisonMenu, "miSetPoison", "Set Poison");
    miDecrementPoison = item(miPoisonMenu, "miDecrementPoison", "Decrement Poison");
    miIncrementPoison = item(miPoisonMenu, "miIncrementPoison", "Increment Poison");
    BuryRandomCardsFromHand1 = item(Action1, "BuryRandomCardsFromHand1", "Discard Random Card From Hand");
    miCreate = item(Action1, "miCreate", "Create a Card");
    miToken = item(Action1, "miToken", "Create a Token");
    Action1->addSeparator();
    miAdvancePhase = item(Action1, "miAdvancePhase", "Advance Phase");
    miAdvancePhaseOnly = item(Action1, "miAdvancePhaseOnly", "Advance Phase Only");
    miTakeTurnAndUntap = item(Action1, "miTakeTurnAndUntap", "Take Turn and Untap Phase");
    miEndPhaseAndTurn = item(Action1, "miEndPhaseAndTurn", "End Phase and End Turn");

    View1 = menu(bar, "View1", "View");
    OpponentsGraveyard1 = item(View1, "OpponentsGraveyard1", "Opponent's Graveyard");
    OpponentsRemovedCards1 = item(View1, "OpponentsRemovedCards1", "Opponent's Exile");
    MySideboard = item(View1, "MySideboard", "My Sideboard");
    miMyExile = item(View1, "miMyExile", "My Exile");
    miMyGraveyard = item(View1, "miMyGraveyard", "My Graveyard");
    miMyLibrary = item(View1, "miMyLibrary", "My Library");
    miTopCard = item(View1, "miTopCard", "Top Card of My Library");
    miLibraryTopCards = item(View1, "miLibraryTopCards", "Top Cards of My Library...");

    // What this menu shows goes to the other player; "View" is for the player's own eyes.
    Show1 = menu(bar, "Show1", "Show to Opponent");
    MyHand1 = item(Show1, "MyHand1", "My Hand");
    // Several captions here, such as "My Library" and "My Sideboard", also stand in the View menu.
    // Only the member and the object name tell the two apart, so never look up an action by its
    // caption.
    MyLibrary1 = item(Show1, "MyLibrary1", "My Library");
    miShowTopCard = item(Show1, "miShowTopCard", "Top Card of My Library");
    miShowTopX = item(Show1, "miShowTopX", "Top Cards of My Library...");
    MySideboard1 = item(Show1, "MySideboard1", "My Sideboard");
    RandomCardFromHand1 = item(Show1, "RandomCardFromHand1", "Random Card From Hand");

    Macros1 = menu(bar, "Macros1", "Macros");
    SetMacros1 = item(Macros1, "SetMacros1", "Set Macros");
    Macros1->addSeparator();
    // Holds the addresses of the members, not their values, so the loop can store each new action
    // in the member itself. The order must match MacroItems, or a macro's position and its key
    // would disagree.
    QAction **macros[] = {&M1, &M2, &M3, &M4, &M5, &M6, &M7, &M8, &M9};
    // Qt's digit key codes are consecutive, so adding i to Key_1 walks along the number row: i = 0
    // gives M1 with Alt+1, and i = 8 gives M9 with Alt+9. A tenth macro would run past Key_9. The
    // captions start empty.
    for (int i = 0; i < 9; ++i) {
        // The array must outlive the call to item(), which receives only a pointer into it; a
        // local of the loop body does.
        const QByteArray name = "M" + QByteArray::number(i + 1);
        *macros[i] = item(Macros1, name.constData(), QString());
        (*macros[i])->setShortcut(QKeySequence(Qt::ALT | Qt::Key(Qt::Key_1 + i)));
    }

    miSocial = menu(bar, "miSocial", "Social");
    miChat = item(miSocial, "miChat", "Chat...");

    Options1 = menu(bar, "Options1", "Options");
    miSetName = item(Options1, "miSetName", "Set Name...");
    // This method puts no entries into the three submenus. Code that fills them must run after the
    // pointers are set here.
    miWallpaper = submenu(Options1, "miWallpaper", "Wallpaper");
    miIcons = submenu(Options1, "miIcons", "Icons");
    miButtons = submenu(Options1, "miButtons", "Buttons");
    SnaptoGrid = item(Options1, "SnaptoGrid", "Snap to Grid", true);
    miAutoarrangeHand = item(Options1, "miAutoarrangeHand", "Automatically Arrange Hand", true);
    miMuteSounds = item(Options1, "miMuteSounds", "Mute Sounds", true);
    cbLoadPictures = item(Options1, "cbLoadPictures", "Use Custom Pictures", true);
    miWorkstationPictures = item(Options1, "miWorkstationPictures", "Use Magic Workstation Pictures", true);
    miPicturesDirectory = item(Options1, "miPicturesDirectory", "Change Pictures Directory");
    miCardGloss = item(Options1, "miCardGloss", "Card Gloss...");
    miClearLog = item(Options1, "miClearLog", "Clear Log File");
    DebugMode = item(Options1, "DebugMode", "Debug Mode", true);
    // Check marks of the stored window description.
    SnaptoGrid->setChecked(true);
    // The checkable items not named in this block, such as Mute Sounds, start unchecked.
    miAutoarrangeHand->setChecked(true);
    cbLoadPictures->setChecked(true);
    // setChecked emits toggled but not triggered, and the handler below listens to triggered. So
    // Debug Mode starts switched on without opening the Communications window or writing an echo
    // line.
    DebugMode->setChecked(true);

    Connection1 = menu(bar, "Connection1", "Connection");
    miPing = item(Connection1, "miPing", "Ping");
    Disconnect1 = item(Connection1, "Disconnect1", "Disconnect");
    // After a lost link: try again now, or give the game up.
    miReconnect = item(Connection1, "miReconnect", "Reconnect");
    miLeaveGame = item(Connection1, "miLeaveGame", "Leave Game");
    miCompareTables = item(Connection1, "miCompareTables", "Compare Tables");
    miResynchronise = item(Connection1, "miResynchronise", "Resynchronise Tables");

    miDebugMenu = menu(bar, "miDebugMenu", "Debug");
    miShowDebugCommunications = item(miDebugMenu, "miShowDebugCommunications", "Show Debug Communications");
    miShowUID = item(miDebugMenu, "miShowUID", "Show UIDs on Cards", true);
    miShowCardPosition = item(miDebugMenu, "miShowCardPosition", "Show Position Information on Cards", true);
    miShowLayers = item(miDebugMenu, "miShowLayers", "Show Layer Number on Cards", true);
    miShowDataStructures = item(miDebugMenu, "miShowDataStructures", "Show Play Area Data Structures");

    About1 = menu(bar, "About1", "About");
    miReadme = item(About1, "miReadme", "View Readme");

    // Shown by the game set-up, the saved-game loader and received commands.
    Action1->menuAction()->setVisible(false);
    // A menu's title in the bar is shown or hidden through its menuAction. Calling setVisible on
    // the QMenu itself would open or close the popup instead.
    View1->menuAction()->setVisible(false);
    Show1->menuAction()->setVisible(false);
    Connection1->menuAction()->setVisible(false);

    // Shortcuts kept from the stored window description.
    miUndoDraw->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_R));
    // None of the actions given a key in this block appears in the table of SetShortcuts, so that
    // later call leaves these keys alone. A key added here must not be in that table either.
    miCreate->setShortcut(QKeySequence(Qt::ALT | Qt::Key_C));
    miAdvancePhase->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Space));
    miAdvancePhaseOnly->setShortcut(QKeySequence(Qt::CTRL | Qt::ALT | Qt::Key_Space));
    // Shift marks the opponent's side: Alt+G opens the player's own graveyard and Shift+Alt+G the
    // opponent's, and Alt+E and Shift+Alt+E do the same for exile.
    OpponentsGraveyard1->setShortcut(QKeySequence(Qt::SHIFT | Qt::ALT | Qt::Key_G));
    OpponentsRemovedCards1->setShortcut(QKeySequence(Qt::SHIFT | Qt::ALT | Qt::Key_E));
    MySideboard->setShortcut(QKeySequence(Qt::ALT | Qt::Key_S));
    miMyExile->setShortcut(QKeySequence(Qt::ALT | Qt::Key_E));
    miMyGraveyard->setShortcut(QKeySequence(Qt::ALT | Qt::Key_G));
    miMyLibrary->setShortcut(QKeySequence(Qt::ALT | Qt::Key_L));

    // As the window's close button: asks first with a game on the table.
    connect(miQuit, &QAction::triggered, this, &QWidget::close);
    // Passing this as the context object ends the connection when the window is destroyed, so the
    // captured pointer is not used after that. The click method runs inside Guarded rather than
    // directly from the signal.
    connect(miQuillmarch, &QAction::triggered, this, [this] { Guarded([this] { miQuillmarchClick(); }); });
    connect(miReadme, &QAction::triggered, this, [this] { Guarded([this] { miReadmeClick(); }); });
    connect(miShowLayers, &QAction::triggered, this, [this] { Guarded([this] { miShowLayersClick(); }); });
    // Form8 is looked up at each click, not while the menus are built, so it need not exist yet at
    // this point. For a window that is already open, show changes nothing and raise brings it to
    // the front.
    connect(miShowDebugCommunications, &QAction::triggered, this, [this] {
        App.Form8->show();
        App.Form8->raise();
    });
    // Debug Mode echoes received commands in the Communications window: turned
    // on, it opens that window; either way the echo marks where it starts or stops.
    connect(DebugMode, &QAction::triggered, this, [this](bool on) {
        // The argument is the state after the click. The echo comes first and in both cases, so
        // the line is already in the window when it opens.
        App.Form8->Echo(on ? QStringLiteral("Debug Mode on: every received command is shown here.")
                           : QStringLiteral("Debug Mode off: received commands are no longer shown here."));
        // Turning the mode off leaves the window as it is, so what was echoed before can still be
        // read.
        if (on) {
            App.Form8->show();
            App.Form8->raise();
        }
    });
}

// Index i holds the macro whose key is Alt+(i + 1), so index 0 is M1. The list is a copy, but its
// pointers are the live actions, still owned by the Macros menu.
QList<QAction *> TForm1::MacroItems() const {
    return {M1, M2, M3, M4, M5, M6, M7, M8, M9};
}

// Needs the actions from BuildMenus, since each row is dereferenced. setShortcut replaces an
// action's previous key instead of adding one, so calling this again gives the same result.
void TForm1::SetShortcuts() {
    // Each key combination may stand in one row only, and must also differ from those given in
    // BuildMenus. Related actions differ by a modifier: Ctrl+L sets life and Ctrl+Shift+L sets
    // poison.
    const struct {
        QAction *action;
        QKeyCombination keys;
    } table[] = {
        {miNewGame, Qt::CTRL | Qt::Key_N},
        {miQuillmarch, Qt::CTRL | Qt::Key_E},
        {miShuffle, Qt::CTRL | Qt::Key_S},
        {miMulligan, Qt::CTRL | Qt::Key_M},
        {miDraw, Qt::CTRL | Qt::Key_D},
        {miUntap, Qt::CTRL | Qt::Key_U},
        {miTapUntapCard, Qt::CTRL | Qt::SHIFT | Qt::Key_T},
        {miFlip, Qt::CTRL | Qt::Key_F},
        {miRoll, Qt::CTRL | Qt::Key_I},
        {miLife, Qt::CTRL | Qt::Key_L},
        {miLifeDown, Qt::CTRL | Qt::Key_Down},
        {miLifeUp, Qt::CTRL | Qt::Key_Up},
        {miToken, Qt::CTRL | Qt::Key_T},
        {miPing, Qt::CTRL | Qt::Key_G},
        {miDrawSeven, Qt::CTRL | Qt::Key_7},
        {miDrawX, Qt::CTRL | Qt::Key_8},
        {miEndPhaseAndTurn, Qt::CTRL | Qt::Key_Return},
        {miDecrementPoison, Qt::CTRL | Qt::SHIFT | Qt::Key_Down},
        {miIncrementPoison, Qt::CTRL | Qt::SHIFT | Qt::Key_Up},
        {miSetPoison, Qt::CTRL | Qt::SHIFT | Qt::Key_L},
    };
    for (const auto &row : table)
        row.action->setShortcut(QKeySequence(row.keys));
    // Ctrl+U belongs to "Untap My Cards" alone: two items on one key fire
    // neither, and a key shown beside an item that does not answer it misleads.
    miTakeTurnAndUntap->setShortcut(QKeySequence());
}
