// The lobby window's pages, components and timers, the wiring of its
// handlers, the games-list search and the chat input line.
#include "ircChat.h"

#include "core/CardRules.h"
#include "core/ui/Instance.h"
#include "core/ui/MainUnit.h"
#include "decks/DeckRowsModel.h"
#include "gamesetup/ui/NewGameDialog.h"
#include "lobby/LobbyText.h"
#include "lobby/xmpp/uxmpp.h"
#include "platform/ui/FollowEnd.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QStackedWidget>
#include <QTabWidget>
#include <QTableView>
#include <QTableWidget>
#include <QTimer>
#include <QVBoxLayout>

namespace {

// Hands the widget back with its own type, so making, naming and assigning fit in one expression.
template <typename T> T *named(T *widget, const char *name) {
    widget->setObjectName(QLatin1String(name));
    return widget;
}

QLabel *label(QWidget *parent, const char *name, const QString &text) {
    return named(new QLabel(text, parent), name);
}

QPushButton *button(QWidget *parent, const char *name, const QString &caption) {
    return named(new QPushButton(caption, parent), name);
}

QLineEdit *edit(QWidget *parent, const char *name, const QString &text = QString()) {
    auto *e = named(new QLineEdit(parent), name);
    e->setText(text);
    return e;
}

// Widths go to the columns from the left. The columns must exist by now, because the header
// ignores a width for a section it does not have; a view without its model would keep the default
// widths.
void setWidths(QTableView *view, std::initializer_list<int> widths) {
    int column = 0;
    for (int w : widths)
        view->setColumnWidth(column++, w);
}

// Both games lists come from here, so they have the same eight columns and bSearchClick can copy
// cells by number. Column 0, the creator, is what ShowGamesList and bJoinClick know an advert by.
QTableWidget *gamesList(QWidget *parent, const char *name) {
    auto *list = named(new QTableWidget(0, 8, parent), name);
    const QStringList headings{"Creator", "Game", "Format", "Type", "Description", "", "", ""};
    for (int c = 0; c < headings.size(); ++c)
        list->setHorizontalHeaderItem(c, new QTableWidgetItem(headings[c]));
    list->verticalHeader()->hide();
    // Lowered before the widths are set: the header raises a width below its minimum, so the last
    // columns at 25, 33 and 27 pixels could come out wider. The eight widths add up to 747 pixels.
    list->horizontalHeader()->setMinimumSectionSize(0);
    list->setSelectionBehavior(QAbstractItemView::SelectRows);
    list->setSelectionMode(QAbstractItemView::SingleSelection);
    list->setEditTriggers(QAbstractItemView::NoEditTriggers);
    setWidths(list, {104, 86, 102, 84, 286, 25, 33, 27});
    return list;
}

// The model is set before the widths, since the columns come from it. The view does not take
// ownership of the model.
QTableView *deckGrid(QWidget *parent, const char *name, QAbstractItemModel *model, std::initializer_list<int> widths) {
    auto *grid = named(new QTableView(parent), name);
    grid->setModel(model);
    grid->horizontalHeader()->hide();
    grid->verticalHeader()->hide();
    grid->verticalHeader()->setDefaultSectionSize(18);
    grid->horizontalHeader()->setMinimumSectionSize(0);
    grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    grid->setSelectionMode(QAbstractItemView::SingleSelection);
    setWidths(grid, widths);
    return grid;
}

QTimer *timer(QObject *parent, const char *name, int interval) {
    auto *t = new QTimer(parent);
    t->setObjectName(QLatin1String(name));
    t->setInterval(interval);
    return t;
}

} // namespace

// The order matters. PageControl is made first because the pages add themselves to it and
// BuildHiddenControls puts its corner there; the tabs then stand in the order of the calls: Login,
// Chat, Games, Deck. ConnectHandlers and ConnectLobbyGames use the controls made here, so they
// come after it.
void TxmppChatForm::BuildComponents() {
    PageControl = named(new QTabWidget(this), "PageControl");
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(PageControl);
    BuildLoginPage();
    BuildChatPage();
    BuildGamesPage();
    BuildDeckPage();
    BuildHiddenControls();
    BuildTimers();
}

// Qt's default tab order follows the order in which the controls are made, not their grid rows: as
// written, bRegister is reached before the check boxes above it. Making a control earlier or later
// here moves it for keyboard users.
void TxmppChatForm::BuildLoginPage() {
    tsLogin = named(new QWidget, "tsLogin");
    PageControl->addTab(tsLogin, "Login");
    auto *page = new QHBoxLayout(tsLogin);
    imgLoginBackground = label(tsLogin, "imgLoginBackground", QString());
    imgLoginBackground->setFixedSize(208, 288);
    imgLoginBackground->setScaledContents(true);
    page->addWidget(imgLoginBackground, 0, Qt::AlignTop);

    auto *form = new QGridLayout;
    page->addLayout(form, 1);
    lbWelcome = label(tsLogin, "lbWelcome", "Welcome to Tessarolde");
    QFont big = lbWelcome->font();
    big.setPointSize(big.pointSize() + 8);
    big.setBold(true);
    lbWelcome->setFont(big);
    lbInstructions = label(tsLogin, "lbInstructions", "Enter a username and a password for the chat and game server.");
    lbUserName = label(tsLogin, "lbUserName", "Username");
    lbPassword = label(tsLogin, "lbPassword", "Password");
    lbVerify = label(tsLogin, "lbVerify", "Verify Password");
    ebUserName = edit(tsLogin, "ebUserName");
    mePassword = edit(tsLogin, "mePassword");
    meVerify = edit(tsLogin, "meVerify");
    lbBadPass = label(tsLogin, "lbBadPass", "The passwords do not match.  Try again.");
    lbBadPass->setStyleSheet("color: #b00000;");
    // Its line stays when it is hidden: nothing below moves when it shows,
    // so a click meant for a control never lands on its neighbour.
    QSizePolicy keepPlace = lbBadPass->sizePolicy();
    keepPlace.setRetainSizeWhenHidden(true);
    lbBadPass->setSizePolicy(keepPlace);
    lbBadPass->hide();
    bRegister = button(tsLogin, "bRegister", "Register");
    cbAlreadyRegistered =
        named(new QCheckBox("I've already created an account in the past.", tsLogin), "cbAlreadyRegistered");
    cbRememberPassword = named(new QCheckBox("Remember password", tsLogin), "cbRememberPassword");
    cbCentralServerTLS =
        named(new QCheckBox("Private connection to the central server (TLS)", tsLogin), "cbCentralServerTLS");
    cbAllowUnencryptedChat =
        named(new QCheckBox("Allow an unencrypted chat server", tsLogin), "cbAllowUnencryptedChat");
    cbAllowUnencryptedChat->setToolTip("Off: the log-in stops when the chat server offers no encryption or no "
                                       "authority vouches for its certificate.  On: it goes on, and what you say "
                                       "and the lobby's game commands may cross in the clear.");
    lbPasswordNotKept = label(tsLogin, "lbPasswordNotKept", QString());
    lbPasswordNotKept->setWordWrap(true);
    lbPasswordNotKept->hide();
    form->addWidget(lbWelcome, 0, 0, 1, 2);
    form->addWidget(lbInstructions, 1, 0, 1, 2);
    form->addWidget(lbUserName, 2, 0);
    form->addWidget(ebUserName, 2, 1);
    form->addWidget(lbPassword, 3, 0);
    form->addWidget(mePassword, 3, 1);
    form->addWidget(lbVerify, 4, 0);
    form->addWidget(meVerify, 4, 1);
    form->addWidget(lbBadPass, 5, 1);
    form->addWidget(cbAlreadyRegistered, 6, 1);
    form->addWidget(cbRememberPassword, 7, 1);
    form->addWidget(cbCentralServerTLS, 8, 1);
    form->addWidget(cbAllowUnencryptedChat, 9, 1);
    form->addWidget(bRegister, 10, 1, Qt::AlignLeft);
    // Below the controls: however many lines it takes, nothing moves.
    form->addWidget(lbPasswordNotKept, 11, 1);
    // The empty row 12 takes the spare height, which keeps the rows above packed at the top;
    // column 1 takes the spare width for the input boxes.
    form->setRowStretch(12, 1);
    form->setColumnStretch(1, 1);
    mePassword->setEchoMode(QLineEdit::Password);
    meVerify->setEchoMode(QLineEdit::Password);
}

void TxmppChatForm::BuildChatPage() {
    tsChat = named(new QWidget, "tsChat");
    PageControl->addTab(tsChat, "Chat");
    auto *grid = new QGridLayout(tsChat);
    RichMemo1 = named(new QPlainTextEdit(tsChat), "RichMemo1");
    RichMemo1->setReadOnly(true);
    // Both colours are fixed, so the text stays readable when the desktop uses a dark theme;
    // setting one without the other could give dark on dark.
    RichMemo1->setStyleSheet("QPlainTextEdit { background: white; color: black; }");
    // The pane keeps its last MaxChatPaneLines lines (cut as lines come)
    // and no undo history.
    RichMemo1->setUndoRedoEnabled(false);
    FollowEnd(RichMemo1->verticalScrollBar());
    sgNickList = named(new QTableWidget(0, 2, tsChat), "sgNickList");
    sgNickList->horizontalHeader()->hide();
    sgNickList->verticalHeader()->hide();
    sgNickList->setSelectionBehavior(QAbstractItemView::SelectRows);
    sgNickList->setEditTriggers(QAbstractItemView::NoEditTriggers);
    sgNickList->setShowGrid(false);
    sgNickList->horizontalHeader()->setMinimumSectionSize(0);
    sgNickList->verticalHeader()->setMinimumSectionSize(0);
    sgNickList->verticalHeader()->setDefaultSectionSize(17);
    sgNickList->setColumnWidth(0, 16);
    sgNickList->setColumnWidth(1, 136);
    // 156 pixels: the two columns' 152 and 4 more. A change to either column width above has to be
    // made in this sum too.
    sgNickList->setFixedWidth(16 + 136 + 4);
    edChat = edit(tsChat, "edChat");
    grid->addWidget(RichMemo1, 0, 0);
    grid->addWidget(sgNickList, 0, 1);
    grid->addWidget(edChat, 1, 0, 1, 2);
}

// The find and create groups start disabled, while the deck panel stays usable, so a deck can be
// loaded before the log-in.
void TxmppChatForm::BuildGamesPage() {
    tsGames = named(new QWidget, "tsGames");
    PageControl->addTab(tsGames, "Games");
    auto *page = new QVBoxLayout(tsGames);
    // Says why the page is greyed, until the lobby's rooms are joined.
    lbLobbyOffline = label(tsGames, "lbLobbyOffline", "Log in on the Login tab to see, create and join games.");
    lbLobbyOffline->setWordWrap(true);
    page->addWidget(lbLobbyOffline);

    gbFindGame = named(new QGroupBox("Find Game", tsGames), "gbFindGame");
    auto *find = new QGridLayout(gbFindGame);
    edSearch = edit(gbFindGame, "edSearch");
    bSearch = button(gbFindGame, "bSearch", "Search");
    bReset = button(gbFindGame, "bReset", "Reset");
    // One list is shown at a time: the games list first, as the first page added, and the search
    // list once bSearchClick puts it in front. bJoinClick asks this stack which one the user is
    // looking at.
    GamesListStack = named(new QStackedWidget(gbFindGame), "GamesListStack");
    sgGamesList = gamesList(GamesListStack, "sgGamesList");
    sgSearchList = gamesList(GamesListStack, "sgSearchList");
    GamesListStack->addWidget(sgGamesList);
    GamesListStack->addWidget(sgSearchList);
    bJoin = button(gbFindGame, "bJoin", "Join");
    find->addWidget(edSearch, 0, 0);
    find->addWidget(bSearch, 0, 1);
    find->addWidget(bReset, 0, 2);
    find->addWidget(GamesListStack, 1, 0, 1, 3);
    find->addWidget(bJoin, 2, 2);
    find->setColumnStretch(0, 1);
    gbFindGame->setEnabled(false);
    page->addWidget(gbFindGame, 1);

    auto *bottom = new QHBoxLayout;
    page->addLayout(bottom);
    gbCreateGame = named(new QGroupBox("Create Game", tsGames), "gbCreateGame");
    auto *create = new QGridLayout(gbCreateGame);
    cbGame = named(new QComboBox(gbCreateGame), "cbGame");
    cbFormat = named(new QComboBox(gbCreateGame), "cbFormat");
    // bCreateGameClick hands the chosen text itself to the lobby, not its index. New entries can
    // therefore go anywhere in the list, but changing a text changes what is passed on.
    cbFormat->addItems({"Standard",
                        "Extended",
                        "Modern",
                        "Legacy",
                        "Vintage",
                        "Ice Age Block",
                        "Mirage Block",
                        "Tempest Block",
                        "Urza Block",
                        "Masques Block",
                        "Invasion Block",
                        "Odyssey Block",
                        "Onslaught Block",
                        "Mirrodin Block",
                        "Kamigawa Block",
                        "Ravnica Block",
                        "Time Spiral Block",
                        "Lorwyn Block",
                        "Shadowmoor Block",
                        "Shards of Alara Block",
                        "Zendikar Block",
                        "Scars of Mirrodin Block",
                        "Innistrad Block"});
    cbType = named(new QComboBox(gbCreateGame), "cbType");
    cbType->addItems({"Beginner", "Intermediate", "Expert", "Casual", "Fun", "Testing"});
    ebDescription = edit(gbCreateGame, "ebDescription");
    ebPassword = edit(gbCreateGame, "ebPassword");
    // Players and spectators are for show: the boxes are disabled at 2 and 0, and bCreateGameClick
    // does not pass them to CreateGame.
    ebPlayers = edit(gbCreateGame, "ebPlayers", "2");
    ebPlayers->setEnabled(false);
    ebSpectators = edit(gbCreateGame, "ebSpectators", "0");
    ebSpectators->setEnabled(false);
    bCreateGame = button(gbCreateGame, "bCreateGame", "Create");
    bCancelGame = button(gbCreateGame, "bCancelGame", "Cancel");
    // The list fixes both the captions and their order from the top. Its seven fields take rows 0
    // to 6, so row ends at 7 and the two buttons land there, one under each of the two columns a
    // field spans; another field moves them down by itself.
    const QList<std::pair<QString, QWidget *>> fields{{"Game", cbGame},
                                                      {"Format", cbFormat},
                                                      {"Type", cbType},
                                                      {"Description", ebDescription},
                                                      {"Password", ebPassword},
                                                      {"Players", ebPlayers},
                                                      {"Spectators", ebSpectators}};
    int row = 0;
    for (const auto &[caption, field] : fields) {
        create->addWidget(new QLabel(caption, gbCreateGame), row, 0);
        create->addWidget(field, row++, 1, 1, 2);
    }
    create->addWidget(bCreateGame, row, 1);
    create->addWidget(bCancelGame, row, 2);
    gbCreateGame->setEnabled(false);
    bottom->addWidget(gbCreateGame, 1);

    pnDeck = named(new QWidget(tsGames), "pnDeck");
    auto *deck = new QVBoxLayout(pnDeck);
    lbDeckName = label(pnDeck, "lbDeckName", "A deck is not currently loaded.");
    bGamesLoadDeck = button(pnDeck, "bGamesLoadDeck", "Load Deck");
    deck->addStretch(1);
    deck->addWidget(lbDeckName);
    deck->addWidget(bGamesLoadDeck, 0, Qt::AlignLeft);
    bottom->addWidget(pnDeck, 1);
}

// Shows the deck of the New Game dialog without copying it: both grids view the rows of the
// dialog's LoadedDeck. App.Form2 and its LoadedDeck must therefore exist before this window is
// built.
void TxmppChatForm::BuildDeckPage() {
    tsDeck = named(new QWidget, "tsDeck");
    PageControl->addTab(tsDeck, "Deck");
    TLoadedDeck &loaded = *App.Form2->LoadedDeck;
    auto *page = new QGridLayout(tsDeck);

    gbDeck = named(new QGroupBox("Deck", tsDeck), "gbDeck");
    auto *deck = new QVBoxLayout(gbDeck);
    ebDeckName = edit(gbDeck, "ebDeckName", loaded.DeckName());
    DeckGrid = deckGrid(gbDeck, "DeckGrid", loaded.MainRows(), {32, 23, 232, 39});
    deck->addWidget(ebDeckName);
    deck->addWidget(DeckGrid);
    connect(&loaded, &TLoadedDeck::DeckNameChanged, ebDeckName, [this](const QString &name) {
        // The name travels both ways. Typing emits textEdited and goes to the deck; a change that
        // comes back with the same text is skipped, because setText would throw the cursor to the
        // end in the middle of a word. setText does not emit textEdited, so the two connections do
        // not feed each other.
        if (ebDeckName->text() != name)
            ebDeckName->setText(name);
    });
    connect(ebDeckName, &QLineEdit::textEdited, &loaded, &TLoadedDeck::SetDeckName);

    gbSideboard = named(new QGroupBox("Sideboard", tsDeck), "gbSideboard");
    auto *side = new QVBoxLayout(gbSideboard);
    SBGrid = deckGrid(gbSideboard, "SBGrid", loaded.SideRows(), {31, 27, 240, 44});
    side->addWidget(SBGrid);

    bLoadDeck = button(tsDeck, "bLoadDeck", "Load Deck");
    bSwap = button(tsDeck, "bSwap", "Swap Card");
    bNewGame = button(tsDeck, "bNewGame", "New Game");
    bNewGame->hide();
    rbMultiplayer = named(new QRadioButton("Multiplayer Game", tsDeck), "rbMultiplayer");
    rbSolo = named(new QRadioButton("Solo Game", tsDeck), "rbSolo");
    // Ticked before ConnectHandlers connects the toggled signals, so the default choice does not
    // run rbMultiplayerClick. The two buttons share a parent and so exclude each other.
    rbMultiplayer->setChecked(true);

    auto *buttons = new QHBoxLayout;
    buttons->addWidget(bLoadDeck);
    buttons->addWidget(bSwap);
    buttons->addStretch(1);
    buttons->addWidget(rbMultiplayer);
    buttons->addWidget(rbSolo);
    buttons->addWidget(bNewGame);
    page->addWidget(gbDeck, 0, 0);
    page->addWidget(gbSideboard, 0, 1);
    page->addLayout(buttons, 1, 0, 1, 2);
}

// The controls made first belong to no page layout. As children of the window without a place they
// would be drawn over its top left corner, so they are hidden at once; their signals and contents
// can still be used.
void TxmppChatForm::BuildHiddenControls() {
    bConnect = button(this, "bConnect", "Connect");
    bDisconnect = button(this, "bDisconnect", "Disconnect");
    cbIRCservers = named(new QComboBox(this), "cbIRCservers");
    ebIRCport = edit(this, "ebIRCport");
    bDebug = button(this, "bDebug", "Debug");
    bxConnect = button(this, "bxConnect", "Connect");
    bxDisconnect = button(this, "bxDisconnect", "Disconnect");
    for (QWidget *w : std::initializer_list<QWidget *>{bConnect, bDisconnect, cbIRCservers, ebIRCport, bxConnect,
                                                       bxDisconnect, bDebug})
        w->hide();
    // The central link's state and, when it is shown, the debug button sit
    // at the corner of the tab row.
    auto *corner = new QWidget(this);
    auto *cornerRow = new QHBoxLayout(corner);
    cornerRow->setContentsMargins(0, 0, 4, 0);
    lbCentralServerLink = label(corner, "lbCentralServerLink", QString());
    cornerRow->addWidget(lbCentralServerLink);
    lbChatServerLink = label(corner, "lbChatServerLink", QString());
    cornerRow->addWidget(lbChatServerLink);
    bDebug->setParent(corner);
    cornerRow->addWidget(bDebug);
    PageControl->setCornerWidget(corner, Qt::TopRightCorner);
    bDebug->hide();
}

// The timers are made stopped; intervals are in milliseconds, from 10 for ircTimer to 30000, half
// a minute, for ExampleTimer.
void TxmppChatForm::BuildTimers() {
    ExampleTimer = timer(this, "ExampleTimer", 30000);
    ExampleTimer->setProperty("Tag", 5);
    DirectConnectTimer = timer(this, "DirectConnectTimer", 2000);
    // The relay takes over 2000 ms after the dial started, not up to 5% sooner.
    DirectConnectTimer->setTimerType(Qt::PreciseTimer);
    ircTimer = timer(this, "ircTimer", 10);
    TopicTimer = timer(this, "TopicTimer", 500);
    JoinTimer = timer(this, "JoinTimer", 2000);
    ReconnectTimer = timer(this, "ReconnectTimer", 20000);
    ConnectTimer = timer(this, "ConnectTimer", 1000);
}

// To be called once, after BuildComponents: connecting a second time would run the handlers twice
// for one click. The menu actions belong to the main window, so App.Form1 must exist as well.
void TxmppChatForm::ConnectHandlers() {
    TForm1 &f = *App.Form1;
    // The inner function takes no arguments, so the checked state that clicked carries is dropped
    // and handlers read the controls themselves. With this form as the context, the connections
    // end when it is deleted.
    auto on = [this](auto *sender, auto signal, void (TxmppChatForm::*handler)()) {
        connect(sender, signal, this, [this, handler] { Run([this, handler] { (this->*handler)(); }); });
    };
    on(f.miFindGames, &QAction::triggered, &TxmppChatForm::miFindGamesClick);
    on(f.miNewGameWithSideboard, &QAction::triggered, &TxmppChatForm::miNewGameWithSideboardClick);
    on(f.miNewGameNoSideboard, &QAction::triggered, &TxmppChatForm::miNewGameNoSideboardClick);
    on(f.miNewSoloGame, &QAction::triggered, &TxmppChatForm::miNewSoloGameClick);
    on(f.miChat, &QAction::triggered, &TxmppChatForm::miChatClick);
    on(bNewGame, &QPushButton::clicked, &TxmppChatForm::bNewGameClick);
    on(bDebug, &QPushButton::clicked, &TxmppChatForm::bDebugClick);
    on(bSearch, &QPushButton::clicked, &TxmppChatForm::bSearchClick);
    on(bReset, &QPushButton::clicked, &TxmppChatForm::bResetClick);
    on(edChat, &QLineEdit::returnPressed, &TxmppChatForm::edChatKeyDown);
    on(bRegister, &QPushButton::clicked, &TxmppChatForm::bRegisterClick);
    // clicked comes from the user and not from setChecked. Code can therefore set the boxes, as
    // ShowPasswordKeeping does, without writing settings or removing a stored password.
    on(cbAlreadyRegistered, &QCheckBox::clicked, &TxmppChatForm::cbAlreadyRegisteredClick);
    // An existing account's password is typed once; only a new one twice.
    connect(cbAlreadyRegistered, &QCheckBox::toggled, meVerify, [this](bool existing) {
        // toggled, unlike clicked, also follows setChecked, so the field is right when code ticks
        // the box. The mismatch message goes with it, as an existing account has no second
        // password to compare.
        meVerify->setEnabled(!existing);
        if (existing)
            lbBadPass->hide();
    });
    on(cbRememberPassword, &QCheckBox::clicked, &TxmppChatForm::cbRememberPasswordClick);
    on(cbCentralServerTLS, &QCheckBox::clicked, &TxmppChatForm::cbCentralServerTLSClick);
    on(cbAllowUnencryptedChat, &QCheckBox::clicked, &TxmppChatForm::cbAllowUnencryptedChatClick);
    on(bxConnect, &QPushButton::clicked, &TxmppChatForm::bxConnectClick);
    on(bxDisconnect, &QPushButton::clicked, &TxmppChatForm::bxDisconnectClick);
    on(DirectConnectTimer, &QTimer::timeout, &TxmppChatForm::DirectConnectTimerTimer);
    // The selection model used here comes with the model set in deckGrid. Another setModel on a
    // grid would bring a new selection model, and these connections would stay with the old one.
    for (QTableView *grid : {DeckGrid, SBGrid})
        connect(grid->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
                [this, grid](const QModelIndex &current) {
                    if (current.isValid())
                        Run([this, grid, row = current.row()] { DeckGridSelection(grid, row); });
                });
    // Selecting a radio button runs its handler, whoever selects it.
    connect(rbMultiplayer, &QRadioButton::toggled, this, [this](bool on) {
        // A switch makes both buttons emit toggled, one with false and one with true; the test
        // lets the newly chosen one act.
        if (on)
            Run([this] { rbMultiplayerClick(); });
    });
    connect(rbSolo, &QRadioButton::toggled, this, [this](bool on) {
        if (on)
            Run([this] { rbSoloClick(); });
    });
    // The title says what the window is for at the moment.
    connect(PageControl, &QTabWidget::currentChanged, this, [this] { ShowTitle(); });
    // Listening to rbSolo is enough: the buttons exclude each other, so a switch in either
    // direction toggles it.
    connect(rbSolo, &QRadioButton::toggled, this, [this] { ShowTitle(); });
}

// ------------------------------------------------------------------ search

void TxmppChatForm::bSearchClick() {
    // Works on the texts shown in the games list and takes a copy as of now: ShowGamesList refills
    // sgGamesList alone, so the results stand until the next search. A result may thus be out of
    // date, and bJoinClick looks its creator up again.
    const QStringList words = SearchWords(edSearch->text());
    GamesListStack->setCurrentWidget(sgSearchList);
    sgSearchList->setRowCount(0);
    for (int row = 0; row < sgGamesList->rowCount(); ++row) {
        QStringList cells;
        for (int c = 0; c < sgGamesList->columnCount(); ++c) {
            const QTableWidgetItem *item = sgGamesList->item(row, c);
            // A cell without an item counts as empty and still takes its place, so the columns
            // line up in the copy.
            cells << (item ? item->text() : QString());
        }
        if (!RowMatches(cells, words))
            continue;
        const int copy = sgSearchList->rowCount();
        sgSearchList->insertRow(copy);
        for (int c = 0; c < cells.size(); ++c)
            sgSearchList->setItem(copy, c, new QTableWidgetItem(cells[c]));
    }
}

void TxmppChatForm::bResetClick() {
    GamesListStack->setCurrentWidget(sgGamesList);
}

// -------------------------------------------------------------- chat input

void TxmppChatForm::edChatKeyDown() {
    // The text is taken before the box is cleared, and the box is cleared before the checks, so a
    // line that is refused or not sent disappears as well.
    const QString input = edChat->text();
    edChat->clear();
    if (IsBlockedChatCommand(input))
        return;
    // Asked before the RoomsJoined test, so a line taken here does not get the message below.
    if (IrcChatInput(input))
        return;
    // Also guards the code below, which uses Xmpp without testing it.
    if (!RoomsJoined) {
        AddLobbyLine("Not sent: you are not connected to the chat server.  Log in to chat.");
        return;
    }
    const TChatInput parts = SplitChatInput(input);
    const QByteArray account = Xmpp->JabberID();
    // Taken from the own account, so "/msg ann hi" goes to ann on the user's own server. If the id
    // held no '@', indexOf would give -1 and mid(0) the whole id.
    const QByteArray domain = account.mid(account.indexOf('@') + 1);
    if (parts.Command == "/msg") {
        if (!parts.HasRest)
            return;
        Xmpp->SendPersonalMessage(parts.Argument.toUtf8() + "@" + domain, parts.Rest.toUtf8());
        // The server sends no copy back; the sender still sees what went to whom.
        if (RoomsJoined)
            AddLobbyLine(OwnName() + " (private message to " + parts.Argument + "): " + parts.Rest);
    } else if (parts.Command == "/say") {
        // Sends to a room of the conference by name. Unlike "/msg" it writes no line of its own,
        // because a chat room sends a message back to its sender too.
        if (parts.HasRest)
            Xmpp->SendRoomMessage(parts.Argument.toUtf8() + "@" + Xmpp->FConference, parts.Rest.toUtf8());
    } else if (Xmpp->FRoomName.size() > 1) {
        // Slot 0 is no room: before the rooms are joined nothing goes out.
        Xmpp->SendRoomMessage(Xmpp->FRoomName.last(), input.toUtf8());
    }
}
