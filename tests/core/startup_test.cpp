/*
 * Builds whole program instances on temporary data folders and checks what a start leaves behind:
 * windows, menus, shortcuts, settings, pictures and an empty table. An instance reads its settings
 * when it is built, resets the table on the first show and saves its size when it is destroyed, so
 * the tests write files first and use scopes to end one run before the next begins. Scripted
 * prompts take the place of message boxes and record what the user would have been told. Several
 * tests depend on when a window is built, and there IfBuilt is used to look without building.
 */
#include "actions/ui/DieRollDialog.h"
#include "connection/PlayerList.h"
#include "core/Protocol.h"
#include "core/ui/CommunicationsWindow.h"
#include "core/ui/Instance.h"
#include "core/ui/MainUnit.h"
#include "gamesetup/ui/NewGameDialog.h"
#include "lobby/ui/LobbyGames.h"
#include "lobby/ui/ircChat.h"
#include "platform/CommandLine.h"
#include "platform/DataFolder.h"
#include "platform/IniFile.h"
#include "platform/SystemUser.h"
#include "platform/ui/FirstFrame.h"
#include "platform/ui/ImageControl.h"
#include "platform/ui/LayeredImage.h"
#include "platform/ui/Prompts.h"
#include "platform/ui/VirtualScreen.h"
#include "support/BundledData.h"
#include "support/TempFolder.h"
#include "tableview/MainLayout.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QTest>
#include <QTextBrowser>
#include <gtest/gtest.h>

namespace {

// Lists a menu as the user reads it, with "-" for a separator, so that one comparison covers
// items, order and grouping.
QStringList captions(const QMenu *menu) {
    QStringList out;
    for (QAction *a : menu->actions())
        out.append(a->isSeparator() ? QString("-") : a->text());
    return out;
}

} // namespace

TEST(Startup, CreatesTheEighteenWindowsInOrder) {
    TempFolder t;
    TScriptedPrompts prompts;
    TInstance app(t.path(), &prompts);
    QStringList names, titles;
    for (QWidget *w : app.Windows()) {
        names.append(w->objectName());
        titles.append(w->windowTitle());
    }
    // The order is relied on elsewhere: other tests take the die roll dialog as number 2 and the
    // lobby as number 16 from this list.
    EXPECT_EQ(names, QStringList({"Form1", "Form2", "Form4", "Form6", "Form8", "Form10", "formGrave", "formExile",
                                  "formSideboard", "formLibrary", "formoHand", "formoLibrary", "formoGrave",
                                  "formoExile", "formoSideboard", "MacroForm", "xmppChatForm", "xmppRawForm"}));
    EXPECT_EQ(titles[1], "New Game");
    EXPECT_EQ(titles[6], "Your Graveyard");
    EXPECT_EQ(titles[10], "Opponent's Hand");
}

TEST(Startup, MenuBarHasEveryMenuAndShortcut) {
    TempFolder t;
    TScriptedPrompts prompts;
    TInstance app(t.path(), &prompts);
    TForm1 &f = *app.Form1;
    QStringList menus;
    for (QAction *a : f.menuBar()->actions())
        menus.append(a->text());
    // The menu bar lists hidden menus as well: Action, Connection and Debug are in it although
    // they are invisible at the start, as checked further down.
    EXPECT_EQ(menus, QStringList({"Play", "Game", "Action", "View", "Show to Opponent", "Macros", "Social", "Options",
                                  "Connection", "Debug", "About"}));
    // The doubled ampersand shows as a single one; Qt would take one alone as the mark of a
    // keyboard mnemonic.
    EXPECT_EQ(captions(f.Play1).first(), "Find && List Games...");
    // Only the last two entries are compared, so items can be added in the middle of the menu
    // without touching this line.
    EXPECT_EQ(captions(f.Play1).mid(captions(f.Play1).size() - 2), QStringList({"-", "Quit"}));
    // Each item says once what it does: what the player looks at, and what
    // the other player is shown.
    EXPECT_EQ(captions(f.View1),
              QStringList({"Opponent's Graveyard", "Opponent's Exile", "My Sideboard", "My Exile", "My Graveyard",
                           "My Library", "Top Card of My Library", "Top Cards of My Library..."}));
    const QStringList view = captions(f.View1), show = captions(f.Show1);
    for (const QString &caption : view)
        EXPECT_EQ(view.count(caption), 1) << caption.toStdString();
    for (const QString &caption : show)
        EXPECT_EQ(show.count(caption), 1) << caption.toStdString();
    EXPECT_EQ(captions(f.Action1), QStringList({"Shuffle Library",
                                                "Draw 7 Cards",
                                                "Draw X Cards",
                                                "Mulligan",
                                                "-",
                                                "Draw a Card",
                                                "Undo Draw",
                                                "Untap My Cards",
                                                "Tap or Untap Card",
                                                "-",
                                                "Flip a Coin",
                                                "Roll a Die",
                                                "-",
                                                "Life",
                                                "Poison",
                                                "Discard Random Card From Hand",
                                                "Create a Card",
                                                "Create a Token",
                                                "-",
                                                "Advance Phase",
                                                "Advance Phase Only",
                                                "Take Turn and Untap Phase",
                                                "End Phase and End Turn"}));
    EXPECT_EQ(captions(f.Options1),
              QStringList({"Set Name...", "Wallpaper", "Icons", "Buttons", "Snap to Grid", "Automatically Arrange Hand",
                           "Mute Sounds", "Use Custom Pictures", "Use Magic Workstation Pictures",
                           "Change Pictures Directory", "Card Gloss...", "Clear Log File", "Debug Mode"}));
    EXPECT_EQ(captions(f.Macros1).mid(2, 2), QStringList({"First Macro", "Second Macro"}));
    EXPECT_FALSE(f.Action1->menuAction()->isVisible());
    EXPECT_FALSE(f.Connection1->menuAction()->isVisible());
    EXPECT_FALSE(f.miDebugMenu->menuAction()->isVisible());

    struct Row {
        QAction *a;
        const char *keys;
    };
    // An empty text means the item has no shortcut at all.
    const Row rows[] = {{f.miNewGame, "Ctrl+N"},
                        {f.miQuillmarch, "Ctrl+E"},
                        {f.miUntap, "Ctrl+U"},
                        {f.miTapUntapCard, "Ctrl+Shift+T"},
                        {f.miTakeTurnAndUntap, ""},
                        {f.miEndPhaseAndTurn, "Ctrl+Return"},
                        {f.miSetPoison, "Ctrl+Shift+L"},
                        {f.miUndoDraw, "Ctrl+R"},
                        {f.miQuit, "Ctrl+Q"},
                        {f.OpponentsGraveyard1, "Alt+Shift+G"},
                        {f.M9, "Alt+9"},
                        {f.miAdvancePhaseOnly, "Ctrl+Alt+Space"}};
    for (const Row &r : rows)
        EXPECT_EQ(r.a->shortcut().toString(), r.keys) << r.a->text().toStdString();
}

TEST(Startup, CtrlUReachesUntapMyCardsOnly) {
    TempFolder t;
    TScriptedPrompts prompts;
    TInstance app(t.path(), &prompts);
    TForm1 &f = *app.Form1;
    f.show();
    f.activateWindow();
    // Qt delivers window shortcuts to the active window, so the key press below would do nothing
    // before this.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&f));
    int untap = 0, takeTurn = 0;
    QObject::connect(f.miUntap, &QAction::triggered, [&] { ++untap; });
    QObject::connect(f.miTakeTurnAndUntap, &QAction::triggered, [&] { ++takeTurn; });
    // The Action menu is hidden on a fresh table, and Qt does not match the shortcuts of items
    // that sit in a hidden menu.
    f.Action1->menuAction()->setVisible(true);
    // The key goes to a control inside the window, so this also shows that the control lets the
    // shortcut through. Were two items to claim Ctrl+U, Qt would find it ambiguous and trigger
    // neither.
    QTest::keyClick(f.Edit1, Qt::Key_U, Qt::ControlModifier);
    EXPECT_EQ(untap, 1);
    EXPECT_EQ(takeTurn, 0);
    f.miTakeTurnAndUntap->trigger(); // still reachable from the menu
    EXPECT_EQ(takeTurn, 1);
}

TEST(Startup, ShowResetsTheTableAndOpensTheLobbyOnce) {
    TempFolder t;
    t.write("Icons/Magical/iLife.png", QByteArray());
    TScriptedPrompts prompts;
    TInstance app(t.path(), &prompts);
    TForm1 &f = *app.Form1;
    // Building the instance does not create the players yet; the first show does.
    EXPECT_TRUE(f.Player.isEmpty());
    f.show();
    ASSERT_EQ(f.Player.size(), 2);
    EXPECT_TRUE(app.Windows()[16]->isVisible()); // the lobby
    // The lobby is closed by hand, then the table is hidden and shown again: the second show must
    // not bring the lobby back.
    app.Windows()[16]->hide();
    f.hide();
    f.show();
    EXPECT_FALSE(app.Windows()[16]->isVisible());
    // One version wherever it is shown: the one --version gives.
    EXPECT_EQ(f.windowTitle(), "Tessarolde " + ProgramVersion());
    EXPECT_EQ(f.BuildNumber, 1135) << "the lobby's build number stays";
    EXPECT_EQ(f.Phase, TPhase::PassTurn);
    EXPECT_EQ(f.lbiLife->text(), "20");
    EXPECT_FALSE(f.lbiPoison->isVisible());
    EXPECT_EQ(f.iExile->Tag, 4);
    EXPECT_EQ(f.iSideboard->Tag, 5);
    // Self gives the image that draws a zone, by zone number, and null where the player has none
    // there. Image32 and ttNet1 belong to player 0, the local one here.
    EXPECT_EQ(f.Player[0].Tabletop.Self[1], f.Image32);
    EXPECT_EQ(f.Player[0].Tabletop.Self[7], f.ttNet1);
    EXPECT_EQ(f.Player[0].Tabletop.Self[2], nullptr);
    EXPECT_EQ(f.Player[1].Tabletop.Self[1], nullptr);
    // With no name in the settings, the name comes from the system's user name.
    EXPECT_EQ(f.Player[0].Name, DefaultPlayerName(QString(), SystemUserName()));
}

TEST(Startup, DialogsAreBuiltWhenFirstReached) {
    TempFolder t;
    TScriptedPrompts prompts;
    TInstance app(t.path(), &prompts);
    EXPECT_TRUE(app.Form2.IfBuilt());
    EXPECT_TRUE(app.xmppChatForm.IfBuilt());
    // These checks must come before the call to Windows() further down, which builds whatever is
    // still missing.
    EXPECT_FALSE(app.Form4.IfBuilt());
    EXPECT_FALSE(app.Form10.IfBuilt());
    // The menu item opens the die roll dialog as if it had always been there.
    app.Form1->miRoll->trigger();
    ASSERT_TRUE(app.Form4.IfBuilt());
    EXPECT_TRUE(app.Form4->isVisible());
    EXPECT_EQ(app.Form4->windowTitle(), "Die Roll");
    EXPECT_EQ(app.Windows()[2], app.Form4.IfBuilt()) << "the same window, not a second one";
    EXPECT_TRUE(app.Form10.IfBuilt()) << "the list of windows has every window";
}

// Starts read the pictures they show from the cache the first start left:
// the table looks the same.
TEST(Startup, ALaterStartShowsTheTableTheFirstOneShowed) {
    TempFolder t;
    ASSERT_TRUE(CopyBundledData(t.path()));
    TScriptedPrompts prompts;
    // Runs one complete start and collects its pictures. The instance is destroyed when the lambda
    // returns, so the second call begins from what the first left on disk.
    const auto shown = [&](QList<QImage> &pictures) {
        TInstance app(t.path(), &prompts);
        TForm1 &f = *app.Form1;
        f.show();
        // KeepScaledPictures turning false marks the end of the start; pictures taken earlier
        // might not be final.
        ASSERT_TRUE(QTest::qWaitFor([&] { return !f.KeepScaledPictures; }, 5000)) << "the first frame came";
        // Both single pictures and a grab of the whole window are kept: the first show which part
        // differs, the second catches what they don't cover.
        pictures = {f.FlatBitmap,        f.ttNet1->Bitmap, f.Image32->Bitmap,       f.ttHand->Bitmap,
                    f.ButtonBar->Bitmap, f.iLife->Picture, f.PhaseList[1]->Picture, f.grab().toImage()};
        // A later resize stretches the tabletop's own pictures alike.
        const QSize size = f.size();
        f.resize(size + QSize(40, 30));
        QTest::qWait(50);
        pictures.append(f.Image32->Bitmap);
        // The size is saved when the instance ends, so a larger window left here would make the
        // later start draw everything at another size.
        f.resize(size); // the next start has the same size again
        QTest::qWait(50);
    };
    QList<QImage> first, later;
    shown(first);
    // Makes sure the first start did leave a cache, since otherwise the second would prove nothing
    // about reading it.
    ASSERT_FALSE(QDir(t.path() + "PictureCache").isEmpty());
    shown(later);
    ASSERT_EQ(first.size(), later.size());
    for (int i = 0; i < first.size(); ++i) {
        SCOPED_TRACE(i);
        // Two null images would compare equal, so each picture must exist before the comparison
        // means anything.
        EXPECT_FALSE(first[i].isNull());
        EXPECT_EQ(first[i], later[i]);
    }
}

// The program's own start: the table's first frame comes before the New Game
// dialog and the lobby are built; the lobby then opens, wired as always.
TEST(Startup, TheProgramOpensTheLobbyRightAfterTheTablesFirstFrame) {
    TempFolder t;
    TScriptedPrompts prompts;
    TInstance app(t.path(), &prompts, TInstance::TStart::TableFirst);
    TForm1 &f = *app.Form1;
    EXPECT_FALSE(app.Form2.IfBuilt());
    EXPECT_FALSE(app.xmppChatForm.IfBuilt());
    // Starts as true, so the test also fails if the callback is never called.
    bool lobbyAtFirstFrame = true;
    AfterFirstFrame(&f, [&] { lobbyAtFirstFrame = app.xmppChatForm.IfBuilt() != nullptr; });
    f.show();
    // No events have run since show(), so what holds here was done by show() itself: the players
    // exist, the lobby does not.
    ASSERT_EQ(f.Player.size(), 2) << "the table is reset at once";
    EXPECT_FALSE(app.xmppChatForm.IfBuilt());
    // The wait runs the event loop, which lets the first frame be drawn and the lobby be built
    // after it.
    ASSERT_TRUE(QTest::qWaitFor([&] { return app.xmppChatForm.IfBuilt() && app.xmppChatForm->isVisible(); }, 5000));
    EXPECT_FALSE(lobbyAtFirstFrame);
    EXPECT_TRUE(app.Form2.IfBuilt());

    // Beside the table where the screen has room, else behind it: the table
    // keeps the focus either way.
    TxmppChatForm &lobby = *app.xmppChatForm;
    // Which branch runs depends on the screen of the machine. Where the two windows overlap, the
    // focus can take a moment to settle, hence the wait.
    if (!lobby.frameGeometry().intersects(f.frameGeometry()))
        EXPECT_TRUE(lobby.Placed);
    else
        EXPECT_TRUE(QTest::qWaitFor([&] { return QApplication::activeWindow() == &f; }, 5000))
            << "the table, not the lobby, is in front";
    EXPECT_FALSE(lobby.windowFlags() & Qt::WindowStaysOnTopHint);

    // Wired into the main window as when built with it; its title says what
    // the menu item opened.
    lobby.hide();
    // The lobby was built later than the main window, so these menu items show that the connection
    // between the two was still made.
    f.miNewGameWithSideboard->trigger();
    EXPECT_EQ(lobby.windowTitle(), "New Game with Sideboard");
    f.miNewSoloGame->trigger();
    EXPECT_TRUE(lobby.isVisible());
    EXPECT_EQ(lobby.PageControl->currentWidget(), lobby.tsDeck);
    EXPECT_TRUE(lobby.rbSolo->isChecked());
    EXPECT_EQ(lobby.windowTitle(), "New Solo Game");
    // Changing the page by hand drops the title the menu item had set, so an old "New Solo Game"
    // does not stay over the chat page.
    lobby.PageControl->setCurrentWidget(lobby.tsChat);
    EXPECT_EQ(lobby.windowTitle(), "Lobby");
    f.miFindGames->trigger();
    EXPECT_EQ(lobby.windowTitle(), "Lobby");
    // The main window points at the socket inside the lobby instead of having one of its own, so
    // the pointer is valid only as long as the lobby exists.
    EXPECT_EQ(f.CentralServerSocket, &lobby.Lobby->CentralServerSocket);

    // Opened once only.
    lobby.hide();
    f.hide();
    f.show();
    // The lobby opens from the event loop, so a second opening would come a little after show()
    // and not at once.
    QTest::qWait(50);
    EXPECT_FALSE(lobby.isVisible());
}

TEST(Startup, ResetEmptiesEveryZoneAndImageAndKeepsTheDefaultName) {
    TempFolder t;
    TScriptedPrompts prompts;
    TInstance app(t.path(), &prompts);
    TForm1 &f = *app.Form1;
    // The local player is number 1 here, which makes the opponent number 0. The checks below would
    // not notice mixed-up numbers if both sides were left at their defaults.
    f.PlayerNumber = 1;
    f.InitializeAll();
    // Kept to show that a second reset gives the same name and neither empties nor changes it.
    const QString firstName = f.Player[1].Name;
    f.Player[1].Poison = 3;
    for (int p = 0; p < 2; ++p)
        for (int z = 0; z < 8; ++z) {
            TCard c;
            c.UniqueID = 200000 + z;
            f.AddCard(f.Player[p].Tabletop.Deck[z], c);
        }
    // Layers are added to the images directly, apart from the cards, so the reset has to empty
    // both by itself.
    for (TLayeredImage *image : f.ZoneImages())
        image->AddLayer(TLayer());
    // Asks for a morph number so that the reset has an entry in MorphList to remove.
    f.GetMorphNumber(200001);
    f.InitializeAll();
    for (int p = 0; p < 2; ++p)
        for (int z = 0; z < 8; ++z)
            EXPECT_TRUE(f.Player[p].Tabletop.Deck[z].Self.isEmpty());
    for (TLayeredImage *image : f.ZoneImages())
        EXPECT_EQ(image->LayerCount(), 0) << image->objectName().toStdString();
    EXPECT_TRUE(f.MorphList.isEmpty());
    EXPECT_EQ(f.Player[1].Poison, 0);
    EXPECT_EQ(f.Player[1].Tabletop.Deck[7].Owner, 1);
    EXPECT_EQ(f.OpponentNumber, 0);
    // HelpKeyword carries the number of the player a pile belongs to, as text: "0" for the
    // opponent and "1" for the local player in this setup.
    EXPECT_EQ(f.oGraveyard->HelpKeyword, "0");
    EXPECT_EQ(f.iGrave->HelpKeyword, "1");
    EXPECT_EQ(f.Player[1].Name, firstName);
}

TEST(Startup, CutCardRemovesTheCardAndItsLayer) {
    TempFolder t;
    TScriptedPrompts prompts;
    TInstance app(t.path(), &prompts);
    TForm1 &f = *app.Form1;
    f.InitializeAll();
    for (int i = 0; i < 3; ++i) {
        TCard c;
        c.UniqueID = 100000 + i;
        f.AddCard(f.Player[0].Tabletop.Deck[1], c);
        f.Image32->AddLayer(TLayer());
        // Each layer gets its own index as position, so the layer that remains can be recognised
        // after the cut.
        f.Image32->Layer(i).Position = QPointF(i, i);
    }
    // The arguments are player, zone and index. Cards and layers share their index, so both lists
    // must lose entry 1: the cards left are 100000 and 100002, the layers left are at (0, 0) and
    // (2, 2).
    f.CutCard(0, 1, 1);
    ASSERT_EQ(f.Player[0].Tabletop.Deck[1].Self.size(), 2);
    EXPECT_EQ(f.Player[0].Tabletop.Deck[1].Self[1].UniqueID, 100002);
    ASSERT_EQ(f.Image32->LayerCount(), 2);
    EXPECT_EQ(f.Image32->Layer(1).Position, QPointF(2, 2));
    f.CutCard(0, 1, 9); // out of range: nothing happens
    EXPECT_EQ(f.Image32->LayerCount(), 2);
}

TEST(Startup, SettingsAndWindowSizeRoundTrip) {
    TempFolder t;
    TScriptedPrompts prompts;
    {
        // The inner scope ends this instance, and with it the first run, before its settings are
        // read back below.
        TInstance app(t.path(), &prompts);
        // A first start is sized for the screen (tableview/firstwindow_test.cpp).
        const TFirstWindow first = app.Form1->FirstWindow();
        EXPECT_EQ(app.Form1->Client->size(), first.Client);
        EXPECT_EQ(app.Form1->GlossLevel, 20);
        app.Form1->Client->resize(700, 500);
        // The preview width is already in the file while the program runs, unlike the window size,
        // which is read only after the instance has ended.
        EXPECT_EQ(TIniFile(t.path() + "Tessarolde.ini").ReadString("Settings", "DisplayCardWidth", ""),
                  QString::number(first.PreviewWidth));
        // Plays a drag of the splitter from the first width to 208. The button must go down before
        // the move and up after it, as with a real mouse.
        app.Form1->SplitterMouseDown(first.PreviewWidth, 0);
        app.Form1->SplitterMouseMove(208, 0);
        app.Form1->SplitterMouseUp(208, 0);
    }
    TIniFile ini(t.path() + "Tessarolde.ini");
    EXPECT_EQ(ini.ReadString("Settings", "Width", ""), "700");
    EXPECT_EQ(ini.ReadString("Settings", "Height", ""), "500");
    EXPECT_EQ(ini.ReadString("Settings", "DisplayCardWidth", ""), "208");
    // Changed in the file between the two runs, so the second instance has to pick the values up
    // from there.
    ini.WriteString("Macros", "M3", "Good game");
    ini.WriteString("Settings", "DisplayCardWidth", "400");
    ini.WriteString("Settings", "Name", "Alice");
    TInstance again(t.path(), &prompts);
    EXPECT_EQ(again.Form1->M3->text(), "Good game");
    // 400 is beyond the window width / 2.5 (= 280): the preview stops there.
    EXPECT_EQ(again.Form1->BGRAVirtualScreen->width(), 280);
    // The tabletop picture starts where the preview ends, so the limited width has to reach both.
    EXPECT_EQ(again.Form1->ttNet1->x(), 280);
    again.Form1->InitializeAll();
    EXPECT_EQ(again.Form1->Player[0].Name, "Alice");
}

TEST(Startup, NarrowerStoredPreviewShrinksItAndDebugMarkerShowsTheMenu) {
    TempFolder t;
    t.write("Tessarolde.ini", "[Settings]\nDisplayCardWidth=150\n");
    // The file is empty: that it exists is enough to show the debug menu.
    t.write("ChatDebug.txt", "");
    TScriptedPrompts prompts;
    TInstance app(t.path(), &prompts);
    EXPECT_EQ(app.Form1->BGRAVirtualScreen->width(), 150);
    // 150 is 58 less than 208, and the height shrinks in proportion: -58 * 1.40888 is about -81.7,
    // rounded to -82, so 288 becomes 206.
    EXPECT_EQ(app.Form1->BGRAVirtualScreen->height(), 288 + qRound(-58 * 1.40888));
    EXPECT_TRUE(app.Form1->miDebugMenu->menuAction()->isVisible());
}

TEST(Startup, TwoInstancesKeepSeparateState) {
    TempFolder a, b;
    a.write("Tessarolde.ini", "[Settings]\nName=Alice\n");
    b.write("Tessarolde.ini", "[Settings]\nName=Bob\nBuild=2000\n");
    TScriptedPrompts prompts;
    TInstance one(a.path(), &prompts), two(b.path(), &prompts);
    one.Form1->InitializeAll();
    // The stored name goes to the seat the instance plays, so Bob is expected at index 1 while
    // Alice stays at index 0.
    two.Form1->PlayerNumber = 1;
    two.Form1->InitializeAll();
    TCard c;
    c.UniqueID = 100001;
    one.Form1->AddCard(one.Form1->Player[0].Tabletop.Deck[0], c);
    // Both instances live in one process, so zones kept in a global or static variable would show
    // this card in the second one too.
    EXPECT_TRUE(two.Form1->Player[0].Tabletop.Deck[0].Self.isEmpty());
    EXPECT_EQ(one.Form1->Player[0].Name, "Alice");
    EXPECT_EQ(two.Form1->Player[1].Name, "Bob");
    EXPECT_EQ(two.Form1->BuildNumber, 2000);
    // Without a Build entry in the settings the default of 1135 applies; the 2000 read by the
    // other instance must not leak into this one.
    EXPECT_EQ(one.Form1->BuildNumber, 1135);
    EXPECT_NE(one.Form1->DataFolder, two.Form1->DataFolder);
}

// The build lays the README out with the program's data, where View Readme
// looks for it; an installed copy finds it among its read-only data.
TEST(Startup, TheReadmeShipsWithTheData) {
    QFile built(BundledBinFolder() + "README.md");
    // The path comes from the environment, so the test needs TESS_SOURCE_DIR set to the source
    // folder.
    QFile source(qEnvironmentVariable("TESS_SOURCE_DIR") + "/README.md");
    ASSERT_TRUE(built.open(QIODevice::ReadOnly)) << built.fileName().toStdString();
    ASSERT_TRUE(source.open(QIODevice::ReadOnly)) << source.fileName().toStdString();
    EXPECT_EQ(built.readAll(), source.readAll());

    TempFolder t;
    // The read-me is put only in the shared folder and not in the user's own, so finding it proves
    // the lookup goes there.
    t.write("share/README.md", "# Installed\n");
    TScriptedPrompts prompts;
    TInstance app(TDataPlaces{t.path() + "share/", t.path() + "home/", t.path() + "config/", t.path() + "cache/", true},
                  &prompts);
    app.Form1->miReadme->trigger();
    const auto *shown = app.Form1->findChild<QTextBrowser *>("ReadmeText");
    // If the window did not open, the recorded messages say why, so they are printed with the
    // failure.
    ASSERT_TRUE(shown) << prompts.Messages.join('\n').toStdString();
    EXPECT_EQ(shown->toPlainText(), "Installed");
}

TEST(Startup, MenuItemsReportTheirOutcome) {
    TempFolder t;
    TScriptedPrompts prompts;
    TInstance app(t.path(), &prompts);
    TForm1 &f = *app.Form1;
    // View Readme shows the README beside the data, in a window of its own,
    // and no web page; without the file the user is told which is missing.
    f.miReadme->trigger();
    // The message both names the full path and gives a reason in parentheses. Only its start is
    // compared, because the reason's wording comes from the system.
    ASSERT_EQ(prompts.Messages.size(), 1);
    EXPECT_TRUE(prompts.Messages[0].startsWith("The read-me file " + QDir::toNativeSeparators(t.path() + "README.md") +
                                               " could not be opened ("))
        << prompts.Messages[0].toStdString();
    EXPECT_FALSE(f.findChild<QTextBrowser *>("ReadmeText"));
    t.write("README.md", "# Playing\n\nDrag a card to **tap** it.\n");
    f.miReadme->trigger();
    // Asked for twice on purpose: the second time must reuse the window and not stack up another
    // one.
    f.miReadme->trigger();
    const QList<QTextBrowser *> shown = f.findChildren<QTextBrowser *>("ReadmeText");
    ASSERT_EQ(shown.size(), 1) << "one window, shown again";
    EXPECT_TRUE(shown[0]->window()->isVisible());
    // The text is found as a descendant of the main window, yet it sits in a top-level window of
    // its own.
    EXPECT_NE(shown[0]->window(), &f);
    EXPECT_EQ(shown[0]->toPlainText(), "Playing\nDrag a card to tap it.") << "Markdown shown as text";
    // Still the one message from the first, failed attempt: the successful ones add none.
    EXPECT_EQ(prompts.Messages.size(), 1);
    EXPECT_TRUE(prompts.OpenedUrls.isEmpty());
    f.miShowLayers->trigger();
    // The item switches with each click and the setting is written at once, with -1 for on and 0
    // for off.
    EXPECT_EQ(TIniFile(t.path() + "Tessarolde.ini").ReadString("Debug", "ShowLayerNumber", ""), "-1");
    f.miShowLayers->trigger();
    EXPECT_EQ(TIniFile(t.path() + "Tessarolde.ini").ReadString("Debug", "ShowLayerNumber", ""), "0");

    // The communications window opens and shows what the dispatcher echoed.
    f.DebugMode->setChecked(true);
    f.TessaroldeCommand(CommandFrame(1, "Chat|Chat|Bob says: hi|", f.Passphrases.PeerCommandPassphrase));
    // The echo alone does not open the window. The text must be kept while it is closed and be
    // there once the menu item shows it.
    EXPECT_FALSE(app.Form8->isVisible());
    f.miShowDebugCommunications->trigger();
    EXPECT_TRUE(app.Form8->isVisible());
    EXPECT_TRUE(app.Form8->reDebug->toPlainText().contains("Chat|Chat|Bob says: hi|")) << "shown with the window";
}
