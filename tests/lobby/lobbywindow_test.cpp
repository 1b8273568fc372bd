// The lobby window offscreen: its pages and components, creation from the
// settings, the last deck at every show, the menu items, the search, the
// debug copies and the session's steps fed with parsed stanzas.
#include "core/ui/Instance.h"
#include "core/ui/MainUnit.h"
#include "decks/DeckRowsModel.h"
#include "gamesetup/ui/NewGameDialog.h"
#include "lobby/LobbyText.h"
#include "lobby/PasswordStore.h"
#include "lobby/ui/ircChat.h"
#include "lobby/ui/ircRaw.h"
#include "lobby/xmpp/uxmpp.h"
#include "platform/Cipher.h"
#include "platform/IniFile.h"
#include "support/Ink.h"
#include "support/QtPrint.h"
#include "support/TwoTables.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QHeaderView>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QStackedWidget>
#include <QTabWidget>
#include <QTableView>
#include <QTableWidget>
#include <QTest>
#include <QTextBlock>
#include <QTextDocument>
#include <QTimer>
#include <gtest/gtest.h>

namespace {

// No session bus while it lives: no secret service can answer.
struct NoSessionBus {
    // The constructor body runs after this member is filled, so the address is saved before it is
    // unset. qgetenv gives an empty array for a variable that was not set, and the destructor then
    // leaves it unset.
    QByteArray saved = qgetenv("DBUS_SESSION_BUS_ADDRESS");
    NoSessionBus() { qunsetenv("DBUS_SESSION_BUS_ADDRESS"); }
    ~NoSessionBus() {
        if (!saved.isEmpty())
            qputenv("DBUS_SESSION_BUS_ADDRESS", saved);
    }
};

// The fixture's own lobby is built before a test body runs. A test that needs other settings at
// creation writes them first and builds a second TInstance on a folder, leaving this one as the
// baseline.
struct Lobby : OneTableTest {
    TxmppChatForm &L() { return *app->xmppChatForm; }

    // Empty blocks are skipped because a QTextDocument without text still holds one empty block. A
    // pane nothing was written to therefore gives an empty list.
    QStringList paneLines() {
        QStringList lines;
        for (QTextBlock b = L().RichMemo1->document()->begin(); b.isValid(); b = b.next())
            if (!b.text().isEmpty())
                lines << b.text();
        return lines;
    }
    // The names are in column 1; each row needs an item there, since item() gives null for a cell
    // that was never set.
    QStringList nickList() {
        // The list may follow a room at the end of the turn.
        QCoreApplication::processEvents();
        QStringList names;
        for (int r = 0; r < L().sgNickList->rowCount(); ++r)
            names << L().sgNickList->item(r, 1)->text();
        return names;
    }
    // Parses one stanza and hands it to the session.
    void stanza(const QByteArray &xml) {
        TXMLTagParser parser;
        parser.ParseString(xml, "stream:stream");
        // One tag is taken per call, so the text must hold a single stanza. The tag is owned here
        // and dies when the function returns, while HandleStanza gets a plain pointer to it.
        std::unique_ptr<TXMLTag> tag = parser.PopTag();
        // A fatal assertion in a helper leaves only the helper. The test itself goes on without
        // this stanza, and its later checks may fail as a consequence.
        ASSERT_TRUE(tag) << xml.toStdString();
        L().HandleStanza(tag.get());
    }
    void addRow(QTableWidget *list, const QStringList &cells) {
        // The row count before the insertion is the index of the new last row, so rows keep the
        // order in which they are added. The table takes ownership of the items.
        const int row = list->rowCount();
        list->insertRow(row);
        for (int c = 0; c < cells.size(); ++c)
            list->setItem(row, c, new QTableWidgetItem(cells[c]));
    }
};

// Only the first five columns are read by their text. Columns 5 to 7 are checked by their icons in
// the creation test.
QStringList headings(QTableWidget *list) {
    QStringList h;
    for (int c = 0; c < 5; ++c)
        h << list->horizontalHeaderItem(c)->text();
    return h;
}

} // namespace

// The window is not shown in this test, so isVisible() would be false for each child. isHidden()
// tells whether a widget itself was hidden, which is what can be checked before the first show.
TEST_F(Lobby, PagesComponentsAndTimersAsBuilt) {
    TxmppChatForm &l = L();
    EXPECT_EQ(l.size(), QSize(802, 600));
    // A window beside the table, not one that stays over it.
    EXPECT_FALSE(l.windowFlags() & Qt::WindowStaysOnTopHint);
    EXPECT_EQ(l.windowTitle(), "Lobby");
    ASSERT_EQ(l.PageControl->count(), 4);
    EXPECT_EQ(l.PageControl->tabText(0), "Login");
    EXPECT_EQ(l.PageControl->tabText(1), "Chat");
    EXPECT_EQ(l.PageControl->tabText(2), "Games");
    EXPECT_EQ(l.PageControl->tabText(3), "Deck");
    EXPECT_EQ(l.PageControl->currentWidget(), l.tsLogin);

    // Login page
    EXPECT_EQ(l.bRegister->text(), "Register");
    EXPECT_EQ(l.cbAlreadyRegistered->text(), "I've already created an account in the past.");
    EXPECT_TRUE(l.lbBadPass->isHidden());
    EXPECT_EQ(l.lbBadPass->text(), "The passwords do not match.  Try again.");
    EXPECT_EQ(l.mePassword->echoMode(), QLineEdit::Password);
    EXPECT_EQ(l.meVerify->echoMode(), QLineEdit::Password);

    // Chat page
    EXPECT_TRUE(l.RichMemo1->isReadOnly());
    EXPECT_EQ(l.sgNickList->columnCount(), 2);
    EXPECT_EQ(l.sgNickList->columnWidth(0), 16);
    EXPECT_EQ(l.sgNickList->columnWidth(1), 136);

    // Games page
    EXPECT_FALSE(l.gbFindGame->isEnabled());
    EXPECT_FALSE(l.gbCreateGame->isEnabled());
    // The search copies rows from the first list into the second and the stack swaps them in one
    // place, so both must have the same columns and widths.
    for (QTableWidget *list : {l.sgGamesList, l.sgSearchList}) {
        EXPECT_EQ(list->columnCount(), 8);
        EXPECT_EQ(headings(list), QStringList({"Creator", "Game", "Format", "Type", "Description"}));
        EXPECT_EQ(list->columnWidth(4), 286);
    }
    EXPECT_EQ(l.GamesListStack->currentWidget(), l.sgGamesList);
    EXPECT_EQ(l.cbFormat->count(), 23);
    EXPECT_EQ(l.cbFormat->currentText(), "Standard");
    // With 23 entries the last index is 22, so this pins the end of the list as well as its
    // length.
    EXPECT_EQ(l.cbFormat->itemText(22), "Innistrad Block");
    EXPECT_EQ(l.cbType->count(), 6);
    EXPECT_EQ(l.cbType->currentText(), "Beginner");
    EXPECT_EQ(l.ebPlayers->text(), "2");
    EXPECT_FALSE(l.ebPlayers->isEnabled());
    EXPECT_EQ(l.ebSpectators->text(), "0");
    EXPECT_FALSE(l.ebSpectators->isEnabled());
    EXPECT_EQ(l.lbDeckName->text(), "A deck is not currently loaded.");
    // One entry per game folder, as the Game menu lists them.
    ASSERT_EQ(l.cbGame->count(), f->miGame->actions().size());
    // The count was asserted above, so the index stays within the menu's actions. The order must
    // match too, not just the set of names.
    for (int i = 0; i < l.cbGame->count(); ++i)
        EXPECT_EQ(l.cbGame->itemText(i), f->miGame->actions()[i]->text());

    // Deck page: the New Game dialog's models
    EXPECT_EQ(l.DeckGrid->model(), app->Form2->LoadedDeck->MainRows());
    EXPECT_EQ(l.SBGrid->model(), app->Form2->LoadedDeck->SideRows());
    EXPECT_EQ(l.DeckGrid->columnWidth(2), 232);
    EXPECT_EQ(l.SBGrid->columnWidth(2), 240);
    // Multiplayer is the choice at creation and there is no connection yet, so New Game starts
    // hidden. The menu test shows it appearing with a solo game.
    EXPECT_TRUE(l.bNewGame->isHidden());
    EXPECT_TRUE(l.rbMultiplayer->isChecked());

    // The list's type is spelled out because the pointers are of different widget classes, from
    // which no common type could be deduced.
    for (QWidget *w : std::initializer_list<QWidget *>{l.bConnect, l.bDisconnect, l.cbIRCservers, l.ebIRCport, l.bDebug,
                                                       l.bxConnect, l.bxDisconnect})
        EXPECT_TRUE(w->isHidden()) << w->objectName().toStdString();

    // Intervals are in milliseconds, so 20000 is 20 seconds. They are set at creation, but no
    // timer may run before something starts it.
    const QList<std::pair<QTimer *, int>> timers{{l.CentralServerTimer, 10},   {l.tiCentralServerConnect, 5000},
                                                 {l.GameBroadcast, 20000},     {l.ExampleTimer, 30000},
                                                 {l.DirectConnectTimer, 2000}, {l.ircTimer, 10},
                                                 {l.TopicTimer, 500},          {l.JoinTimer, 2000},
                                                 {l.ReconnectTimer, 20000}};
    for (const auto &[t, interval] : timers) {
        EXPECT_FALSE(t->isActive()) << t->objectName().toStdString();
        EXPECT_EQ(t->interval(), interval) << t->objectName().toStdString();
    }
    EXPECT_EQ(app->xmppRawForm->size(), QSize(688, 432));
}

TEST_F(Lobby, CreationFillsTheLoginFromTheStoredAccount) {
    // The fixture's lobby has no stored account. This is the state the second instance below must
    // differ from.
    EXPECT_FALSE(L().Registered);
    EXPECT_FALSE(L().cbAlreadyRegistered->isChecked());

    const QByteArray stored = Encrypt("s3cret|x", f->Passphrases.SettingsPasswordPassphrase);
    // The settings, game folders and pictures must all be on disk before the second instance is
    // built, because creation reads them.
    folder.write("Tessarolde.ini", "[Settings]\nName=Red\nUsername=redfox\nPassword=" + stored + "\n");
    // Declared before the instance, so it is destroyed after it: the bus address comes back only
    // when that instance is gone.
    const NoSessionBus noStore;
    folder.write("Games/Magic/Magic.ini", "");
    folder.write("Games/Star Trek/Star Trek.ini", "");
    // QImage::save does not create directories, so a placeholder file makes the folder before the
    // pictures are saved into it.
    folder.write("Other/.keep", "");
    QImage dot(16, 16, QImage::Format_ARGB32);
    dot.fill(Qt::yellow);
    // One yellow square serves for all the names, since the checks below ask only that a picture
    // was loaded, not which one.
    for (const QString &picture : {"op", "listPlayers", "listSpectators", "listPassword", "Background"})
        dot.save(folder.path() + "Other/" + picture + ".png");
    TScriptedPrompts p;
    TInstance again(folder.path(), &p);
    TxmppChatForm &l = *again.xmppChatForm;
    EXPECT_FALSE(l.imgLoginBackground->pixmap().isNull());
    EXPECT_FALSE(l.BlueDot.isNull());
    for (int column : {5, 6, 7})
        EXPECT_FALSE(l.sgGamesList->horizontalHeaderItem(column)->icon().isNull()) << column;
    EXPECT_EQ(l.cbGame->count(), 2);
    l.show();
    EXPECT_EQ(l.cbGame->currentText(), "Magic");
    EXPECT_EQ(l.ebUserName->text(), "redfox");
    // With no secret store here the settings' password is not used: the
    // page asks for it (see the password test below).
    EXPECT_TRUE(l.mePassword->text().isEmpty());
    EXPECT_TRUE(l.meVerify->text().isEmpty());
    // The account counts as registered although its password field is empty. The flag, the check
    // box and the button's text must agree, so the button offers Login and not Register.
    EXPECT_TRUE(l.Registered);
    EXPECT_TRUE(l.cbAlreadyRegistered->isChecked());
    EXPECT_EQ(l.bRegister->text(), "Login");
    EXPECT_EQ(l.PageControl->currentWidget(), l.tsLogin);
}

TEST_F(Lobby, EveryShowReloadsTheLastDeckIntoTheSharedGrids) {
    // Cards of the database: an unknown one would be told on every show.
    for (const char *name : {"Mountain", "Island", "Forest"})
        folder.write(QStringLiteral("Games/Magic/Database/%1.card").arg(name), QByteArray("Name: ") + name + "\n");
    folder.write("Games/Magic/Database/Shock.card", "Name: Shock\n");
    // Each line gives the part of the deck, the number of copies, the card and its set. MD goes to
    // the main rows and SB to the side rows; four Mountains make one row, not four.
    const QString deck = folder.write("Games/Magic/Decks/red.deck", "MD,4,Mountain,LEA\nSB,2,Shock,M19\n");
    // The last deck is remembered by its full path in the section named after the game.
    TIniFile(f->SettingsFileName()).WriteString("Magic", "LastDeck", deck);
    L().show();
    // This reference is used across all the shows below, so a reload must refill the same deck
    // object rather than replace it. The grids hold its row models as well.
    TLoadedDeck &loaded = *app->Form2->LoadedDeck;
    ASSERT_EQ(loaded.MainRows()->Rows().size(), 1);
    EXPECT_EQ(loaded.MainRows()->Row(0).Name, "Mountain");
    EXPECT_EQ(loaded.SideRows()->Row(0).Name, "Shock");
    EXPECT_EQ(L().DeckGrid->model()->index(0, 2).data().toString(), "Mountain");
    EXPECT_NE(f->SecurityCode, 0);
    // Selecting a row shows its card in the large preview.
    folder.write("Games/Magic/Database/Shock.card", "Name: Shock\nType: Instant\n");
    L().SBGrid->selectRow(0);
    // The key is the set followed by the card's name: the side row with Shock from M19 gives
    // M19Shock.
    EXPECT_EQ(f->LastCard, "M19Shock");

    // Shown again, the grids show the file as it is now.
    L().hide();
    folder.write("Games/Magic/Decks/red.deck", "MD,3,Island,LEA\nMD,1,Forest,LEA\n");
    L().show();
    // Two rows, not three: the reload replaces the Mountain of the first show instead of adding to
    // it.
    ASSERT_EQ(loaded.MainRows()->Rows().size(), 2);
    EXPECT_EQ(loaded.MainRows()->Row(0).Name, "Island");

    // A remembered file that is gone loads nothing.
    L().hide();
    TIniFile(f->SettingsFileName()).WriteString("Magic", "LastDeck", folder.path() + "gone.deck");
    L().show();
    // The rows of the former load stay as they were, and the missing file brings up no message
    // either.
    EXPECT_EQ(loaded.MainRows()->Row(0).Name, "Island");
    EXPECT_TRUE(prompts.Messages.isEmpty());
}

// The lobby reads the last deck as the New Game dialog does: the reader's
// warnings reach the player and the deck's name shows.
TEST_F(Lobby, TheLastDecksWarningsAndNameShowWhenTheLobbyOpens) {
    // C++ escapes the backslash, so the file holds a single one in the second card's name. That
    // line gives a warning and no row, which leaves only the Mountain row.
    const QString deck = folder.write("Games/Magic/Decks/odd.deck", "MD,4,Mountain,LEA\nMD,1,a\\b,LEA\n");
    TIniFile(f->SettingsFileName()).WriteString("Magic", "LastDeck", deck);
    L().show();
    ASSERT_EQ(app->Form2->LoadedDeck->MainRows()->Rows().size(), 1);
    EXPECT_EQ(L().lbDeckName->text(), "odd.deck");
    // One show gives one message. The assertion also guards the index on the next line.
    ASSERT_EQ(prompts.Messages.size(), 1);
    EXPECT_TRUE(prompts.Messages[0].contains("Line 2 of odd.deck")) << prompts.Messages[0].toStdString();
}

TEST_F(Lobby, MenuItemsOpenTheLobbyOnTheirPage) {
    // trigger() runs the connected slots before it returns, so the page and the buttons can be
    // checked at once.
    f->miNewSoloGame->trigger();
    EXPECT_TRUE(L().isVisible());
    EXPECT_EQ(L().PageControl->currentWidget(), L().tsDeck);
    EXPECT_TRUE(L().rbSolo->isChecked());
    EXPECT_FALSE(L().bNewGame->isHidden());

    // Multiplayer without a connection hides New Game again.
    L().rbMultiplayer->click();
    EXPECT_TRUE(L().bNewGame->isHidden());

    // The window is already open here, so the item only has to change the page.
    f->miChat->trigger();
    EXPECT_EQ(L().PageControl->currentWidget(), L().tsChat);

    // Find & List Games opens where the user can go on: the log-in until the
    // lobby's rooms are joined, then the games; the greyed page says why.
    L().hide();
    f->miFindGames->trigger();
    EXPECT_TRUE(L().isVisible());
    EXPECT_EQ(L().PageControl->currentWidget(), L().tsLogin);
    EXPECT_FALSE(L().gbFindGame->isEnabled());
    EXPECT_FALSE(L().lbLobbyOffline->isHidden());
    EXPECT_EQ(L().lbLobbyOffline->text(), "Log in on the Login tab to see, create and join games.");
    // The answer to the roster request is what opens the games page. Feeding it in directly takes
    // the lobby to its logged-in state without a server.
    stanza("<iq type='result' id='roster1'><query xmlns='jabber:iq:roster'/></iq>");
    EXPECT_TRUE(L().gbFindGame->isEnabled());
    EXPECT_TRUE(L().lbLobbyOffline->isHidden());
    // Leaving the window hidden on another page makes sure that the menu item itself brings up
    // Games, not a page left over from before.
    L().PageControl->setCurrentWidget(L().tsChat);
    L().hide();
    f->miFindGames->trigger();
    EXPECT_EQ(L().PageControl->currentWidget(), L().tsGames);
    // Losing the server greys the page again, with another text than the one shown before the
    // first log-in. Only the start of that text is pinned.
    L().ChatServerLost();
    EXPECT_FALSE(L().gbFindGame->isEnabled());
    EXPECT_FALSE(L().lbLobbyOffline->isHidden());
    EXPECT_TRUE(L().lbLobbyOffline->text().startsWith("The lobby is offline: the chat server was lost."));
    f->miFindGames->trigger();
    EXPECT_EQ(L().PageControl->currentWidget(), L().tsLogin);

    f->miNewGameWithSideboard->trigger();
    EXPECT_EQ(L().PageControl->currentWidget(), L().tsDeck);
    // The Multiplayer click above had hidden this button, so this menu item has to bring it back.
    EXPECT_FALSE(L().bNewGame->isHidden());
}

TEST_F(Lobby, SearchCopiesEachMatchingRowOnce) {
    TxmppChatForm &l = L();
    // click() does nothing on a disabled button, and the search is greyed until the log-in.
    // Enabling the box by hand spares the test a log-in.
    l.gbFindGame->setEnabled(true);
    // The cells follow the columns: creator, game, format, type and description, then the three
    // columns headed by icons.
    addRow(l.sgGamesList, {"anna", "Magic", "Standard", "Casual", "red vs red", "", "1/2", "0"});
    addRow(l.sgGamesList, {"bert", "Magic", "Legacy", "Expert", "quick one", "Y", "1/2", "0"});
    addRow(l.sgGamesList, {"cleo", "Star Trek", "Standard", "Fun", "Red deck", "", "1/2", "0"});
    struct Case {
        QString text;
        QStringList creators;
    };
    // A row is found when one of the words occurs in it, and the results keep the order of the
    // games list, not of the words. For "Red Legacy", bert matches by his format and cleo by "Red
    // deck", while anna's lower-case "red" does not count.
    const QList<Case> cases{
        {"red", {"anna"}}, // in two cells of one row, added once; case counts
        {"Red Legacy", {"bert", "cleo"}},
        {"nothing", {}}, // only the heading stays
        {"Magic", {"anna", "bert"}},
        {"zz  qq", {}}, // the empty word between the blanks matches nothing
    };
    // The searches run one after another on the same window, so each must clear the rows of the
    // one before. "nothing" has to leave the list empty after two rows were found.
    for (const Case &c : cases) {
        l.edSearch->setText(c.text);
        l.bSearch->click();
        EXPECT_EQ(l.GamesListStack->currentWidget(), l.sgSearchList);
        QStringList found;
        for (int r = 0; r < l.sgSearchList->rowCount(); ++r)
            found << l.sgSearchList->item(r, 0)->text();
        // Comparing the whole list of creators also catches a row copied twice or in the wrong
        // order.
        EXPECT_EQ(found, c.creators) << c.text.toStdString();
    }
    l.bReset->click();
    EXPECT_EQ(l.GamesListStack->currentWidget(), l.sgGamesList);
}

// These are plain functions on strings, so no fixture and no window are needed.
TEST(LobbyText, ChatInputSplitsAtTheFirstTwoBlanks) {
    struct Case {
        QString input, command, argument, rest;
        bool hasRest;
    };
    // The first blank ends the command and the second ends the argument; later blanks stay in the
    // rest, as in "hi there". "/msg bob " has a second blank and so a rest, though an empty one,
    // which HasRest tells apart from "/msg bob". Two blanks in a row give an empty argument.
    const QList<Case> cases{{"/msg bob hi there", "/msg", "bob", "hi there", true},
                            {"/msg bob ", "/msg", "bob", "", true},
                            {"/msg bob", "/msg", "bob", "", false},
                            {"hello", "hello", "", "", false},
                            {"/say  x", "/say", "", "x", true}};
    for (const Case &c : cases) {
        const TChatInput r = SplitChatInput(c.input);
        EXPECT_EQ(r.Command, c.command) << c.input.toStdString();
        EXPECT_EQ(r.Argument, c.argument) << c.input.toStdString();
        EXPECT_EQ(r.Rest, c.rest) << c.input.toStdString();
        EXPECT_EQ(r.HasRest, c.hasRest) << c.input.toStdString();
    }
    // A blocked command counts anywhere in the text, not just at its start. It needs its slash, so
    // the word "nickname" passes.
    EXPECT_TRUE(IsBlockedChatCommand("well, /nick is taken"));
    EXPECT_TRUE(IsBlockedChatCommand("/topic x"));
    EXPECT_FALSE(IsBlockedChatCommand("/msg bob nickname"));
}

TEST_F(Lobby, DebugCopiesLeaveOutThePassword) {
    // The file is written when the fixture's instance already exists, so only the second instance
    // finds it at creation and turns the debug copies on.
    folder.write("ChatDebug.txt", "old contents\n");
    TScriptedPrompts p;
    TInstance debug(folder.path(), &p);
    TxmppChatForm &l = *debug.xmppChatForm;
    ASSERT_FALSE(l.bDebug->isHidden());
    EXPECT_EQ(folder.read("ChatDebug.txt"), ""); // emptied at creation
    // Of these four lines the second and third carry log-in data. They are left out whole rather
    // than with the password masked, and both copies must leave them out.
    l.Tulis("RECV: <presence/>");
    l.Tulis("SEND: <iq type='set' id='reg2'><query><username>a</username><password>pw</password></query></iq>");
    l.Tulis("SEND: <auth xmlns=\"urn:ietf:params:xml:ns:xmpp-sasl\" mechanism=\"PLAIN\">AGEAcHc=</auth>");
    l.Tulis("ERROR: Failure: not-authorized");
    EXPECT_EQ(folder.read("ChatDebug.txt"), "RECV: <presence/>\nERROR: Failure: not-authorized\n");
    // The file ends each line with a line break, while the memo has breaks only between its lines,
    // hence the missing one at the end.
    EXPECT_EQ(debug.xmppRawForm->DebugMemo->toPlainText(), "RECV: <presence/>\nERROR: Failure: not-authorized");
    l.bDebug->click();
    EXPECT_TRUE(debug.xmppRawForm->isVisible());

    // Without the debug button nothing is copied.
    L().Tulis("RECV: <presence/>");
    EXPECT_TRUE(app->xmppRawForm->DebugMemo->toPlainText().isEmpty());
}

TEST_F(Lobby, RoomPresencesKeepTheMemberList) {
    TxmppChatForm &l = L();
    l.ebUserName->setText("anna");
    // The room names and their member lists are parallel: entry 0 of each is qtessdata, entry 1
    // tessarolde. They are filled by hand in place of joining, and both must grow together.
    l.Xmpp->FRoomName << "qtessdata@conf.test"
                      << "tessarolde@conf.test";
    l.Xmpp->FNicksInRoom << QList<QByteArray>{"anna"} << QList<QByteArray>{"anna"};
    // Attribute order and quoting are the server's business.
    stanza("<presence to=\"anna@test/Home\" from=\"qtessdata@conf.test/cleo@test\"><x/></presence>");
    stanza("<presence from='tessarolde@conf.test/bert@test' to='anna@test/Home'/>");
    stanza("<presence from='tessarolde@conf.test/cleo@test'/>");
    EXPECT_EQ(nickList(), QStringList({"anna", "bert", "cleo"}));
    stanza("<presence from='tessarolde@conf.test/bert@test' type='unavailable'/>");
    // Bert leaves the tessarolde room and so the list. The part after the slash is his name in the
    // room, shown only up to the at sign.
    EXPECT_EQ(nickList(), QStringList({"anna", "cleo"}));
    // Departures from the game room are not announced; another room's
    // presences are not this lobby's.
    stanza("<presence from='qtessdata@conf.test/cleo@test' type='unavailable'/>");
    stanza("<presence from='elsewhere@conf.test/dora@test'/>");
    // Arrivals are told from the qtessdata room and departures from tessarolde, so a member who is
    // in both is told once each way. Cleo's arrival in qtessdata gives the first line and bert's
    // departure from tessarolde the second; the other presences add none.
    EXPECT_EQ(paneLines(), QStringList({"cleo has joined the room", "bert has left the room"}));
}

TEST_F(Lobby, MessagesShowLinesAndHandOverLobbyCommands) {
    TxmppChatForm &l = L();
    QList<std::pair<QByteArray, QString>> read;
    // The reader is replaced so that commands are recorded instead of carried out. It refers to
    // the local list, so no command may reach the form once the test body has ended.
    l.LobbyCommandReader = [&read](const QByteArray &c, const QString &n, const QStringList &) { read.append({c, n}); };
    // The body is unescaped exactly once: "&amp;lt;" becomes "&lt;" and is shown that way. A
    // second pass would turn it into a bare "<".
    stanza("<message type='groupchat' from='tessarolde@conf.test/bert@test' to='anna@test/Home'>"
           "<body>hi &amp;lt; all</body></message>");
    // A message from the room itself has no member after the slash, so its line gets no name in
    // front. The notice about anonymity that follows is dropped.
    stanza("<message from='tessarolde@conf.test' type='groupchat'><body>Room topic</body></message>");
    stanza("<message from='tessarolde@conf.test' type='groupchat'><body>This room is not anonymous</body></message>");
    stanza("<message to='anna@test/Home' type='chat' from='cleo@test/Home'><body>psst</body></message>");
    // Only the part from BeginCommand to EndCommand is handed over, without the words around it,
    // and the sender loses the "/Home" resource. Nothing of it shows in the pane.
    stanza("<message from='cleo@test/Home' type='chat'><body>xx BeginCommand QUJD EndCommand yy</body></message>");
    // The delay element marks a message replayed from the room's history. Its command is not among
    // those read at the end.
    stanza("<message from='qtessdata@conf.test/bert@test' type='groupchat'><body>BeginCommand REVG EndCommand</body>"
           "<delay xmlns='urn:xmpp:delay' stamp='2020-01-01T00:00:00Z'/></message>");
    // In a room a command's sender is the account the room shows for the
    // member, whatever nickname the member chose; a member whose account the
    // room does not show sends no commands.
    l.Xmpp->FRoomName << "qtessdata@conf.test";
    l.Xmpp->FNicksInRoom << QList<QByteArray>{"anna"};
    stanza("<presence from='qtessdata@conf.test/bert@test'><x xmlns='http://jabber.org/protocol/muc#user'>"
           "<item jid='bert@test/Home' role='participant'/></x></presence>");
    // The nickname says cleo, but the account given for it is mallory's. Her command must
    // therefore arrive under mallory@test.
    stanza("<presence from='qtessdata@conf.test/cleo@test'><x xmlns='http://jabber.org/protocol/muc#user'>"
           "<item jid='mallory@test/Lab' role='participant'/></x></presence>");
    stanza("<presence from='qtessdata@conf.test/dora@test'><x xmlns='http://jabber.org/protocol/muc#user'>"
           "<item role='participant'/></x></presence>");
    stanza("<message from='qtessdata@conf.test/bert@test' type='groupchat'><body>BeginCommand R0hJ EndCommand</body>"
           "</message>");
    stanza("<message from='qtessdata@conf.test/cleo@test' type='groupchat'><body>BeginCommand SktM EndCommand</body>"
           "</message>");
    stanza("<message from='qtessdata@conf.test/dora@test' type='groupchat'><body>BeginCommand TU5P EndCommand</body>"
           "</message>");
    // Gone from the room: its nickname sends nothing any more.
    stanza("<presence from='qtessdata@conf.test/bert@test' type='unavailable'/>");
    stanza("<message from='qtessdata@conf.test/bert@test' type='groupchat'><body>BeginCommand UFFS EndCommand</body>"
           "</message>");
    // A message of type error shows no line, though it has a body and a sender.
    stanza("<message from='cleo@test/Home' type='error'><body>bounced</body></message>");
    EXPECT_EQ(paneLines(),
              QStringList({"bert: hi &lt; all", "Room topic", "cleo (private message): psst",
                           "bert has joined the room", "cleo has joined the room", "dora has joined the room"}));
    // Of the six commands three are read: the private one, bert's while he is in the room, and the
    // one under cleo's nickname. The replayed one, dora's without an account and bert's after he
    // left are not.
    ASSERT_EQ(read.size(), 3);
    EXPECT_EQ(read[0], std::pair(QByteArray("BeginCommand QUJD EndCommand"), QString("cleo@test")));
    EXPECT_EQ(read[1], std::pair(QByteArray("BeginCommand R0hJ EndCommand"), QString("bert@test")));
    EXPECT_EQ(read[2], std::pair(QByteArray("BeginCommand SktM EndCommand"), QString("mallory@test")));
}

TEST_F(Lobby, RegistrationRefusalsAreShown) {
    TxmppChatForm &l = L();
    // A taken name may come as a conflict element or as the bare code 409, and both must give the
    // same line. The resource constraint has a text of its own.
    for (const QByteArray &error :
         {QByteArray("<error type='cancel'><conflict xmlns='urn:ietf:params:xml:ns:xmpp-stanzas'/></error>"),
          QByteArray("<error code='409' type='cancel'/>"),
          QByteArray("<error type='wait'><resource-constraint xmlns='urn:ietf:params:xml:ns:xmpp-stanzas'/>"
                     "</error>")}) {
        // The button is set back for each refusal. Otherwise the "Logoff" left by the first would
        // let the later rounds pass even if they changed nothing.
        l.bRegister->setText("Register");
        stanza("<iq type='error' id='reg2'>" + error + "</iq>");
        EXPECT_EQ(l.bRegister->text(), "Logoff");
    }
    EXPECT_EQ(paneLines(),
              QStringList({"The server says the username you choose is already taken.  Please choose a new username.",
                           "The server says the username you choose is already taken.  Please choose a new username.",
                           "The server says you have attempted to register too many usernames in too short a "
                           "period.  Please wait a while before registering a new username."}));
}

TEST_F(Lobby, WithoutASecretStoreThePasswordIsNotKeptAndTheLogInPageSaysWhy) {
    // Declared first, it covers the whole test, including the store that is later only said to
    // run.
    const NoSessionBus noStore;
    EXPECT_FALSE(TPasswordStore().SecretServiceRuns());
    const QString why = "No secret store (such as GNOME Keyring or KWallet) answers on this desktop, so your "
                        "password is not kept: type it each time you log in.";
    // The file is opened anew at each call, so this reads what is on disk. A missing key and an
    // empty one both give an empty string, which is why the raw text is searched for "Password="
    // as well.
    auto settingsPassword = [](TForm1 &form) {
        return TIniFile(form.SettingsFileName()).ReadString("Settings", "Password", "");
    };
    {
        // An older copy left the password in the settings: it is read once,
        // removed, and the log-in page asks for it, saying why.
        TempFolder older;
        older.write("Tessarolde.ini", "[Settings]\nUsername=redfox\nPassword=" +
                                          Encrypt("pa$$|word", TPassphrases().SettingsPasswordPassphrase) + "\n");
        TScriptedPrompts p;
        TInstance again(older.path(), &p);
        TxmppChatForm &l = *again.xmppChatForm;
        EXPECT_EQ(l.ebUserName->text(), "redfox");
        EXPECT_TRUE(l.mePassword->text().isEmpty());
        EXPECT_TRUE(l.meVerify->text().isEmpty());
        EXPECT_TRUE(settingsPassword(*again.Form1).isEmpty());
        EXPECT_FALSE(older.read("Tessarolde.ini").contains("Password="));
        EXPECT_TRUE(l.lbPasswordNotKept->isVisibleTo(&l));
        EXPECT_EQ(l.lbPasswordNotKept->text(), why);
        EXPECT_FALSE(l.cbRememberPassword->isEnabled());
        EXPECT_FALSE(l.cbRememberPassword->isChecked());
        // A successful check-in keeps it nowhere either.
        l.StorePassword("redfox", "pa$$|word");
        EXPECT_TRUE(settingsPassword(*again.Form1).isEmpty());
        EXPECT_FALSE(older.read("Tessarolde.ini").contains("pa$$"));
    }

    // A store that is thought to run but cannot keep it: the page says so,
    // and still nothing goes to the settings.
    TxmppChatForm &l = L();
    // The flag is forced on while there is still no bus, so the page offers to remember the
    // password but the attempt to keep it must fail.
    l.Passwords->SetSecretServiceRuns(true);
    l.ShowPasswordKeeping();
    EXPECT_TRUE(l.cbRememberPassword->isEnabled());
    EXPECT_TRUE(l.cbRememberPassword->isChecked());
    EXPECT_FALSE(l.lbPasswordNotKept->isVisibleTo(&l));
    l.ebUserName->setText("redfox");
    l.StorePassword("redfox", "third");
    // The failure is reported some time after the call, so the test waits for the notice, up to
    // ten seconds.
    ASSERT_TRUE(WaitUntil([&] { return l.lbPasswordNotKept->isVisibleTo(&l); }, 10000));
    EXPECT_TRUE(l.lbPasswordNotKept->text().startsWith("The secret store did not keep your password ("))
        << l.lbPasswordNotKept->text().toStdString();
    EXPECT_TRUE(settingsPassword(*f).isEmpty());
    // Not to be remembered: the choice is kept, and nothing is written.
    l.cbRememberPassword->click();
    EXPECT_EQ(TIniFile(f->SettingsFileName()).ReadString("Settings", "RememberPassword", ""), "0");
    // The store is said to run once more, since without one the box is unchecked anyway. Only so
    // does the last check prove that the stored choice is what keeps it off.
    l.Passwords->SetSecretServiceRuns(true);
    l.ShowPasswordKeeping();
    EXPECT_FALSE(l.cbRememberPassword->isChecked());
}

// A message on the log-in page moves nothing: after "The passwords do not
// match" a click where "I've already created an account" was still lands on
// it, not on the TLS box below. The same for the word about the secret store.
TEST_F(Lobby, TheLogInPageKeepsItsControlsInPlaceWhenAMessageShows) {
    TxmppChatForm &l = L();
    l.show();
    // Positions are final only when the window has been laid out, so nothing is measured before it
    // is exposed.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&l));
    l.PageControl->setCurrentWidget(l.tsLogin);
    // The order matters: the loop below expects each control to lie lower than the one before it
    // in this list.
    const QList<QWidget *> controls{l.ebUserName,
                                    l.mePassword,
                                    l.meVerify,
                                    l.cbAlreadyRegistered,
                                    l.cbRememberPassword,
                                    l.cbCentralServerTLS,
                                    l.cbAllowUnencryptedChat,
                                    l.bRegister};
    // Pending events are handled first, so that a layout change caused by a message has taken
    // place before measuring. Mapping to the page gives comparable positions even for controls
    // nested in other widgets.
    auto places = [&] {
        QCoreApplication::processEvents();
        QList<QRect> rects;
        for (QWidget *w : controls)
            rects << QRect(w->mapTo(l.tsLogin, QPoint(0, 0)), w->size());
        return rects;
    };
    const QList<QRect> before = places();
    for (int i = 1; i < controls.size(); ++i)
        EXPECT_LT(before[i - 1].top(), before[i].top()) << "one control a row, top to bottom";

    // With the box unchecked the log-in page is set to register, where the two passwords are
    // compared. "one" and "two" differ, which brings up the message.
    l.cbAlreadyRegistered->setChecked(false);
    l.ebUserName->setText("anna");
    l.mePassword->setText("one");
    l.meVerify->setText("two");
    l.bRegister->click();
    ASSERT_TRUE(l.lbBadPass->isVisible());
    EXPECT_EQ(places(), before) << "the passwords' message";

    // The click meant for the account box reaches it.
    const bool tls = l.cbCentralServerTLS->isChecked();
    const QRect box = before[controls.indexOf(l.cbAlreadyRegistered)];
    // The click goes to whatever lies at the box's former place, not to the box by name. If the
    // message had pushed the controls down, another widget would be hit and the checks below would
    // fail.
    QWidget *hit = l.tsLogin->childAt(box.center());
    ASSERT_TRUE(hit);
    QTest::mouseClick(hit, Qt::LeftButton, {}, hit->mapFrom(l.tsLogin, box.center()));
    EXPECT_TRUE(l.cbAlreadyRegistered->isChecked());
    EXPECT_EQ(l.cbCentralServerTLS->isChecked(), tls);

    // A long word about the secret store, shown or grown, moves nothing either.
    l.lbPasswordNotKept->setText(QString("The secret store did not keep your password. ").repeated(6));
    // The text is set while the label may still be hidden and shown afterwards. Its sentence of 45
    // characters is repeated six times, 270 in all, to make the label ask for more height.
    l.lbPasswordNotKept->show();
    EXPECT_EQ(places(), before) << "the secret store's message";
    // Hiding must not close up the space either, or the controls would jump when a message goes
    // away.
    l.lbBadPass->hide();
    EXPECT_EQ(places(), before) << "a message hidden again";
}

// The lobby pane keeps the table chat's caps, whatever comes in one turn,
// and keeps showing its newest lines: a full view down to the last line.
TEST_F(Lobby, ThePaneKeepsItsCapsAndFollowsItsEnd) {
    TxmppChatForm &l = L();
    l.resize(802, 600);
    l.show();
    l.PageControl->setCurrentWidget(l.tsChat);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&l));
    // All lines of a turn are added before events are handled once, so work the pane puts off to
    // the end of the turn meets the whole batch.
    auto turn = [&](int lines, const QString &text) {
        for (int i = 0; i < lines; ++i)
            l.AddLobbyLine(text.arg(i));
        QCoreApplication::processEvents();
    };
    // Twelve turns of 200 lines make 2400, the case of a pane that fills up gradually.
    for (int t = 0; t < 12; ++t)
        turn(200, "user%1 has joined the room");
    // One line three times as long as the cap, plus a digit, to put the length limit to the test.
    turn(1, QString(3 * MaxChatLineLength, 'w') + "%1");
    // Here 3001 lines come with no event handled between them, so the cap must hold for a flood
    // within one turn too.
    turn(3001, "xxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxx %1");
    turn(2, "The connection to the chat server was lost %1");
    const QStringList lines = paneLines();
    // paneLines() skips empty blocks, so the cap must be reached with lines that have text. The
    // last line ends in 1 because the final turn counts from 0 to 1.
    EXPECT_EQ(lines.size(), MaxChatPaneLines);
    EXPECT_EQ(lines.last(), "The connection to the chat server was lost 1");
    for (const QString &line : lines)
        EXPECT_LE(line.size(), MaxChatLineLength);
    // The text alone does not tell where the view stands, so its picture is checked in the top and
    // bottom quarters. In a view 400 pixels high these are rows 0 to 100 and 300 to 400; a view
    // scrolled past the last line would be blank at its foot.
    const QImage view = l.RichMemo1->viewport()->grab().toImage();
    EXPECT_TRUE(InkBetween(view, 0, view.height() / 4)) << "lines at the top of the view";
    EXPECT_TRUE(InkBetween(view, view.height() * 3 / 4, view.height())) << "lines at its foot";
}
