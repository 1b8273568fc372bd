// The lobby window's life: creation from the settings, the last deck at every
// show, the menu items that open it, and the direct-connect decision.
#include "ircChat.h"

#include "IrcLobbyView.h"
#include "LobbyGames.h"
#include "core/Protocol.h"
#include "core/Strings.h"
#include "core/ui/Instance.h"
#include "core/ui/MainUnit.h"
#include "decks/DeckRowsModel.h"
#include "gamesetup/ui/NewGameDialog.h"
#include "ircRaw.h"
#include "lobby/PasswordStore.h"
#include "lobby/xmpp/uxmpp.h"
#include "platform/Cipher.h"
#include "platform/IniFile.h"
#include "platform/PictureFile.h"
#include "platform/PrivateFiles.h"
#include "platform/ui/Prompts.h"
#include "session/ui/GameLinkWatch.h"
#include "session/ui/GameSockets.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QGuiApplication>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QShowEvent>
#include <QTabWidget>
#include <QTableView>
#include <QTableWidget>
#include <QTimer>

// Runs the lobby window from construction to teardown and settles how a joined game is reached.
// The constructor builds the widgets, hooks into the table's client socket and borrows timers from
// the lobby's games object, then FormCreate fills the window from the settings file. Every showing
// that the program itself asks for passes through showEvent, which places the window once and then
// lets FormShow refresh the game choice and the deck. The menu handlers pick a page and a mode
// before the window comes up. DirectConnectTimerTimer, called by the socket's handshake as well,
// chooses between the direct link and the central server.
TxmppChatForm::TxmppChatForm(TInstance &app) : TForm(app, "xmppChatForm", "Lobby", 802, 600) {
    // A window of its own beside the table, not one that stays over it.
    BuildComponents();
    ConnectHandlers();
    SetupIrc();
    TLTCPClient &client = *App.Form1->ClientSocket;
    client.OnHandshake = [this] { DirectConnectTimerTimer(); };
    client.OnDirectConnectTimerRunning = [this] { return DirectConnectTimer->isActive(); };
    Lobby = new TLobbyGames(app);
    Passwords = new TPasswordStore(this);
    Lobby->setParent(this);
    // The link and advert timers belong to the lobby's games object.
    CentralServerTimer = Lobby->CentralServerTimer;
    GameBroadcast = Lobby->GameBroadcast;
    // Points at a timer that is a member of the socket inside Lobby, so it must never be deleted
    // on its own and is valid only as long as Lobby lives.
    tiCentralServerConnect = &Lobby->CentralServerSocket.tiCentralServerConnect;
    App.Form1->CentralServerSocket = &Lobby->CentralServerSocket;
    ConnectLobbyGames();
    Run([this] { FormCreate(); });
}

TxmppChatForm::~TxmppChatForm() {
    // Runs while the child widgets still exist, because it clears the member list; the QWidget
    // base deletes them only after this body ends.
    FormDestroy();
    delete Xmpp;
}

void TxmppChatForm::Run(const std::function<void()> &handler) {
    App.Form1->Guarded(handler);
}

void TxmppChatForm::FormCreate() {
    TForm1 &f = *App.Form1;
    if (f.miDebugMenu->menuAction()->isVisible())
        bDebug->show();
    // Asks isHidden, not isVisible: the window itself is not on screen yet, so isVisible would be
    // false even for a button just shown.
    if (!bDebug->isHidden()) {
        MyFile.setFileName(f.UserFolder + "ChatDebug.txt");
        // Each start overwrites the last log. If the file cannot be opened it stays closed and the
        // window works on without it.
        if (MyFile.open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Text))
            MakePrivate(MyFile);
    }
    ircTimer->setInterval(10);
    const auto picture = [&f](const char *file) { return QPixmap::fromImage(DecodePictureFile(f.DataPath(file))); };
    BlueDot = picture("Other\\op.png");
    ListPlayers = picture("Other\\listPlayers.png");
    ListSpectators = picture("Other\\listSpectators.png");
    ListPassword = picture("Other\\listPassword.png");
    imgLoginBackground->setPixmap(picture("Other\\Background.png"));
    // Both lists need header items in columns 5 to 7 by now, since horizontalHeaderItem returns
    // null for a column without one.
    for (QTableWidget *list : {sgGamesList, sgSearchList}) {
        list->horizontalHeaderItem(5)->setIcon(ListPassword);
        list->horizontalHeaderItem(6)->setIcon(ListPlayers);
        list->horizontalHeaderItem(7)->setIcon(ListSpectators);
    }
    CreateXmpp();
    cbAllowUnencryptedChat->setChecked(
        TIniFile(f.SettingsFileName()).ReadBool("Settings", "AllowUnencryptedChat", false));
    ShowChatServerPrivacy();

    ShowPasswordKeeping();
    const TIniFile ini(f.SettingsFileName());
    const QString user = ini.ReadString("Settings", "Username", "");
    // A stored user name means an account exists, so the page starts as a log-in; without one it
    // starts as a registration.
    if (!user.isEmpty()) {
        ebUserName->setText(user);
        RestorePassword(user);
        Registered = true;
        cbAlreadyRegistered->setChecked(true);
        bRegister->setText("Login");
    } else {
        Registered = false;
        cbAlreadyRegistered->setChecked(false);
    }
    PageControl->setCurrentWidget(tsLogin);

    // The entries carry the menu's own texts, which FormShow later searches for the current game's
    // name.
    cbGame->clear();
    for (QAction *game : f.miGame->actions())
        cbGame->addItem(game->text());
}

void TxmppChatForm::showEvent(QShowEvent *event) {
    TForm::showEvent(event);
    // A spontaneous event comes from the window system, such as restoring a minimised window; it
    // must neither move the window nor read the deck again.
    if (event->spontaneous())
        return;
    // Centred the first time, unless placed beside the table; where the
    // player moves it, it stays.
    if (!Placed)
        if (QScreen *screen = QGuiApplication::primaryScreen())
            move(screen->availableGeometry().center() - rect().center());
    Placed = true;
    Run([this] { FormShow(); });
}

void TxmppChatForm::OpenInFront() {
    show();
    raise();
    activateWindow();
}

void TxmppChatForm::ShowBesideTable() {
    TForm1 &f = *App.Form1;
    QScreen *screen = f.screen() ? f.screen() : QGuiApplication::primaryScreen();
    if (!screen) {
        show();
        return;
    }
    const QRect free = screen->availableGeometry();
    const QRect table = f.frameGeometry();
    const QSize size = frameGeometry().size().expandedTo(this->size());
    // Lines the top up with the table but keeps the bottom on screen: with a free area from 0 to
    // 1039, a height of 630 and a table top of 500, the result is 409. The qMax keeps the upper
    // bound from falling below the lower one when the window is taller than the screen.
    const int top = qBound(free.top(), table.top(), qMax(free.top(), free.bottom() - size.height()));
    // The right side is tried first. With the screen ending at 1919 and the table at 1000, 919
    // pixels are free, so a window 802 wide goes to 1001.
    if (free.right() - table.right() >= size.width()) {
        move(table.right() + 1, top);
        Placed = true;
    } else if (table.left() - free.left() >= size.width()) {
        move(table.left() - size.width(), top);
        Placed = true;
    }
    // Also true from an earlier showing, in which case the window reappears where it was. Placed
    // has to be set before show(), or showEvent would centre the window.
    if (Placed) {
        show();
        return;
    }
    // No room beside it: behind the table, which keeps the focus.
    setAttribute(Qt::WA_ShowWithoutActivating);
    show();
    // Cleared again so that a later OpenInFront can take the focus.
    setAttribute(Qt::WA_ShowWithoutActivating, false);
    f.raise();
    f.activateWindow();
}

void TxmppChatForm::FormShow() {
    TForm1 &f = *App.Form1;
    const int game = cbGame->findText(f.GameName);
    // findText gives -1 for a game that is not listed; the present choice then stays.
    if (game >= 0)
        cbGame->setCurrentIndex(game);
    App.Form2->ReadRememberedDeck(this);
}

void TxmppChatForm::FormDestroy() {
    // The timers stop before the teardown, so no retry is left waiting for a link that is being
    // taken apart.
    ircTimer->stop();
    ReconnectTimer->stop();
    IrcTeardown();
    FillNickList({});
    if (MyFile.isOpen())
        MyFile.close();
}

// ------------------------------------------------------------ menu items

void TxmppChatForm::miFindGamesClick() {
    // The games once the lobby can list them; until then the log-in they wait for.
    PageControl->setCurrentWidget(gbFindGame->isEnabled() ? tsGames : tsLogin);
    OpenInFront();
}

void TxmppChatForm::miNewGameWithSideboardClick() {
    bNewGame->show();
    PageControl->setCurrentWidget(tsDeck);
    ShowTitle();
    OpenInFront();
}

bool TxmppChatForm::TableGameMayEnd() {
    TForm1 &f = *App.Form1;
    // The visibility of Action1's menu stands for a game under way. When it is hidden the answer
    // is true without a question; otherwise anything but Yes keeps the game.
    return !f.Action1->menuAction()->isVisible() ||
           App.Prompts.AskYesNo(&f, "New Game", "End the game on the table and start a new one?") ==
               TPrompts::Answer::Yes;
}

void TxmppChatForm::miNewGameNoSideboardClick() {
    // One click would clear the table of a game under way: the player says so first.
    if (!TableGameMayEnd())
        return;
    rbMultiplayer->setChecked(true);
    App.Form2->bPlayClick();
}

void TxmppChatForm::miNewSoloGameClick() {
    bNewGame->show();
    PageControl->setCurrentWidget(tsDeck);
    // Checked before ShowTitle, which reads this button to choose the wording.
    rbSolo->setChecked(true);
    ShowTitle();
    OpenInFront();
}

void TxmppChatForm::ShowTitle() {
    QString title = QStringLiteral("Lobby");
    // The caller must already have set the page, the button and the mode. isHidden gives the
    // button's own state even while the window is closed or another page is in front.
    if (PageControl->currentWidget() == tsDeck && !bNewGame->isHidden())
        title = rbSolo->isChecked() ? QStringLiteral("New Solo Game") : QStringLiteral("New Game with Sideboard");
    setWindowTitle(title);
}

void TxmppChatForm::miChatClick() {
    PageControl->setCurrentWidget(tsChat);
    OpenInFront();
}

void TxmppChatForm::rbMultiplayerClick() {
    TForm1 &f = *App.Form1;
    // A multiplayer game can be started only with a route to an opponent, relayed or direct; solo
    // play shows the button regardless.
    bNewGame->setVisible(f.ServerBasedGame || f.ClientConnected());
}

void TxmppChatForm::rbSoloClick() {
    bNewGame->show();
}

void TxmppChatForm::bNewGameClick() {
    App.Form2->bPlayClick();
}

void TxmppChatForm::DeckGridSelection(QTableView *grid, int aRow) {
    TCard card;
    // Name and set come from model columns 2 and 3, so a change to the column order of the deck
    // models has to be followed here.
    card.Name = grid->model()->index(aRow, 2).data().toString();
    card.CardSet = grid->model()->index(aRow, 3).data().toString();
    App.Form1->DisplayCard2(card);
}

void TxmppChatForm::bDebugClick() {
    App.xmppRawForm->show();
}

// ------------------------------------------------------ joining: the route

void TxmppChatForm::DirectConnectTimerTimer() {
    // Stopped first, so that a handshake arriving early does not leave a tick behind to decide the
    // route again.
    DirectConnectTimer->stop();
    TForm1 &f = *App.Form1;
    // A dial still under way when the time is up is given up, so that a late
    // connection cannot decide the route a second time.
    if (!f.DirectConnect && f.ClientSocket->AbandonDial()) {
        f.AddChatLine("Could not connect directly.", "Status");
        // Left unsaid for a lobby join while the central link is down, because that join is given
        // up just below.
        if (Lobby->JoiningHost.isEmpty() || Lobby->CentralServerSocket.Up())
            f.AddChatLine("Attempting to connect via the central server...", "Status");
    }
    if (!Lobby->JoiningHost.isEmpty()) {
        // A join from the lobby: no table is reset before a route is there.
        if (!f.DirectConnect && !Lobby->CentralServerSocket.Up()) {
            // Leaves before anything is sent or set up, so the table stays as it was.
            Lobby->StopJoin();
            return;
        }
        Lobby->StartJoinedGame();
    }
    // The flag and the message to the peer must agree: "0" goes with a direct game, "-1" with a
    // relayed one.
    if (f.DirectConnect) {
        f.ServerBasedGame = false;
        f.SendData(PeerCommand({"ServerBasedGame", "0"}));
    } else {
        f.ServerBasedGame = true;
        f.SendData(PeerCommand({"ServerBasedGame", "-1"}));
    }
    f.SendData(PeerCommand({"DontSendMeLoadedGamePls"}));
    // Not before the host's table has said which game it last held.
    const auto deal = [this] { App.Form2->SetUpNewGame(); };
    // True means the link watch has taken the deal to run later; false means it must run now. The
    // lambda captures only this, so it can outlive the call.
    if (!f.LinkWatch->DealHeld(deal))
        deal();
}
