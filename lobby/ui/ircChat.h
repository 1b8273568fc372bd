#pragma once
// The lobby window: log-in, chat, the games list and a deck page. The window
// is built in lobby/ui/lobbywindow.cpp, its chat-service session lives in
// lobby/ui/chatsession.cpp.
#include "core/ui/Form.h"

#include <QByteArray>
#include <QFile>
#include <QHash>
#include <QPixmap>
#include <QString>
#include <QStringList>
#include <QTextCursor>
#include <functional>
#include <memory>
#include <optional>

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QStackedWidget;
class QTabWidget;
class QTableView;
class QPlainTextEdit;
class QTableWidget;
class QTimer;
class TXmpp;
class TXMLTag;
class TLIrcBot;
class TLobbyIrcView;

// Where the chat service is: [Settings] "ChatHost" (also the account domain),
// "ChatPort" and "ChatCAFile" (one more trusted authority, PEM).
// "AllowUnencryptedChat" ("1"; off by default) lets the log-in go on with a
// server that offers no encryption or whose certificate nobody vouches for,
// and lets the IRC side (never encrypted) connect at all.
inline constexpr char DefaultChatHost[] = "localhost";
inline constexpr char AllowUnencryptedHint[] =
    "  If you trust the way to this server, switch on \"Allow an unencrypted chat server\" on the Login page.";
class TLobbyGames;
class TPasswordStore;

class TxmppChatForm : public TForm {
    Q_OBJECT
public:
    explicit TxmppChatForm(TInstance &app);
    ~TxmppChatForm() override;

    void FormCreate();
    void FormShow();
    void FormDestroy();

    // ---------------------------------------------------------------------
    // Components (objectName = the member's name)
    // ---------------------------------------------------------------------
    QTabWidget *PageControl;
    QWidget *tsLogin, *tsChat, *tsGames, *tsDeck;
    // Login page
    QLabel *imgLoginBackground, *lbWelcome, *lbInstructions, *lbUserName, *lbPassword, *lbVerify, *lbBadPass;
    QLineEdit *ebUserName, *mePassword, *meVerify;
    QPushButton *bRegister;
    QCheckBox *cbAlreadyRegistered;
    // Offered only while a secret store answers; the label says why the
    // password is asked each time when none does.
    QCheckBox *cbRememberPassword;
    QLabel *lbPasswordNotKept;
    // The link to the central server goes through TLS (the setting).
    QCheckBox *cbCentralServerTLS;
    // The chat server may be used without a private link (the setting).
    QCheckBox *cbAllowUnencryptedChat;
    // Beside the tabs, on every page: whether the links to the central
    // server and to the chat server are up and private.
    QLabel *lbCentralServerLink;
    QLabel *lbChatServerLink;
    // Chat page. The pane keeps MaxChatPaneLines lines of at most
    // MaxChatLineLength characters, as the table's chat does.
    QPlainTextEdit *RichMemo1;
    QTableWidget *sgNickList; // column 0 the member picture, column 1 the name
    QLineEdit *edChat;
    // Games page. The two lists' headings are their header rows; advert rows
    // start at table row 0.
    QGroupBox *gbFindGame, *gbCreateGame;
    QLineEdit *edSearch;
    QPushButton *bSearch, *bReset, *bJoin;
    QStackedWidget *GamesListStack; // sgGamesList and, in front when searching, sgSearchList
    QTableWidget *sgGamesList, *sgSearchList;
    QComboBox *cbGame, *cbFormat, *cbType;
    QLineEdit *ebDescription, *ebPassword, *ebPlayers, *ebSpectators;
    QPushButton *bCreateGame, *bCancelGame;
    // Shown while the chat server is lost: the lists are not current.
    QLabel *lbLobbyOffline;
    QWidget *pnDeck;
    QLabel *lbDeckName;
    QPushButton *bGamesLoadDeck;
    // Deck page: the grids show the New Game dialog's deck models.
    QGroupBox *gbDeck, *gbSideboard;
    QLineEdit *ebDeckName;
    QTableView *DeckGrid, *SBGrid;
    QPushButton *bLoadDeck, *bSwap, *bNewGame;
    QRadioButton *rbMultiplayer, *rbSolo;
    // Outside the pages, hidden
    QPushButton *bConnect, *bDisconnect, *bDebug, *bxConnect, *bxDisconnect;
    QComboBox *cbIRCservers;
    QLineEdit *ebIRCport;
    // Timers, all off at start. The first three are the lobby games object's
    // (`Lobby`), named here so the window's handlers reach them.
    QTimer *CentralServerTimer = nullptr, *tiCentralServerConnect = nullptr, *GameBroadcast = nullptr;
    QTimer *ExampleTimer, *ircTimer, *TopicTimer, *JoinTimer, *ReconnectTimer, *ConnectTimer;
    // Armed by a join from the lobby: the game falls back to relaying through
    // the central server when no direct connection comes up within 2 s.
    QTimer *DirectConnectTimer;
    // Central-server link, lobby commands, adverts and joining.
    TLobbyGames *Lobby;

    // Pictures of the member list and the games lists' headings.
    QPixmap BlueDot, ListPlayers, ListSpectators, ListPassword;
    // The raw chat traffic, written while the debug button is shown.
    QFile MyFile;

    // The chat client; replaced by a fresh one at every disconnect.
    TXmpp *Xmpp = nullptr;
    // The user logs into an existing account rather than creating one.
    bool Registered = false;
    // Where the lobby password is kept: the desktop's secret store when one
    // runs and the user asks for it ([Settings] "RememberPassword"), else
    // nowhere.
    TPasswordStore *Passwords;

    // ---------------------------------------------------------------------
    // Window handlers: the menu items, page buttons and direct-connect
    // decision in lobby/ui/ircChat.cpp; search, reset and the chat line in
    // lobby/ui/lobbywindow.cpp, which wires them all
    // ---------------------------------------------------------------------
    void miFindGamesClick();
    void miNewGameWithSideboardClick();
    void miNewGameNoSideboardClick();
    void miNewSoloGameClick();
    void miChatClick();
    void rbMultiplayerClick();
    void rbSoloClick();
    void bNewGameClick();
    // "Lobby", or on the deck page with its "New Game" button what the menu
    // item that opened it says ("New Solo Game", "New Game with Sideboard").
    void ShowTitle();
    // Shown from a menu: in front, with the focus.
    void OpenInFront();
    // Shown at the program's start: beside the table where the screen has
    // room, else behind it; the table keeps the focus.
    void ShowBesideTable();
    // The window has had its place: later showings keep it.
    bool Placed = false;
    // A grid row's card in the main window's large preview.
    void DeckGridSelection(QTableView *grid, int aRow);
    void bDebugClick();
    void bSearchClick();
    void bResetClick();
    void edChatKeyDown();
    // The direct-connect completion: tells the peer the route, asks for a
    // fresh game and sets the game up.
    void DirectConnectTimerTimer();

    // ---------------------------------------------------------------------
    // Chat-service session (lobby/ui/chatsession.cpp)
    // ---------------------------------------------------------------------
    void bxConnectClick();
    void bxDisconnectClick();
    // One raw text of the chat client: the debug copies.
    void Tulis(const QByteArray &Log);
    // One received stanza: the lobby's steps of the session.
    void HandleStanza(TXMLTag *Stanza);
    // Adds a line to the lobby's text pane. The lines of one turn of the
    // event loop are laid out together, once.
    void AddLobbyLine(const QString &line);
    // The chat server dropped the connection the user had not ended.
    void ChatServerLost();
    // Shows one joined room's members in sgNickList, the whole list.
    void ShowNickList(int room);
    // One member came to or left a joined room, at that place of its sorted
    // list: one row of sgNickList changes when the list shows that room.
    // Otherwise the list comes to show the room: at once the first time in
    // a turn of the event loop, at its end after that, so that a burst of
    // changes in turn in two rooms fills the list once.
    void NickListInserted(int room, qsizetype at);
    void NickListRemoved(int room, qsizetype at);
    // sgNickList's rows: the member picture and the name as shown. Names
    // come in order, letter case ignored; only the rows that differ change.
    void FillNickList(const QStringList &names);
    void SetNickRow(int row, const QString &name);
    // The raw-traffic window's copy of one text.
    void AddDebugText(const QString &text);
    // The own account name (before "@"), from the user name field.
    QString OwnName() const;
    QString ChatHost() const;

    // ---------------------------------------------------------------------
    // Log-in and registration (lobby/ui/lobbyaccount.cpp)
    // ---------------------------------------------------------------------
    void bRegisterClick();
    void cbAlreadyRegisteredClick();
    // The central server's answer to the check-in.
    void CheckInReply(bool ok, const QString &message);
    // The attempt to reach the central server has ended.
    void CentralServerRunDone(bool connected);
    // Keeps the password of a successful check-in in the secret store when
    // it is to be remembered; fills the log-in page with the kept one at
    // creation. A password an older copy left in the settings is removed
    // there when read (moved to the store when one answers).
    void StorePassword(const QString &user, const QString &password);
    void RestorePassword(const QString &user);
    // "Remember password" is offered only while a secret store answers.
    void ShowPasswordKeeping();
    // lbCentralServerLink follows the link's privacy.
    void ShowCentralServerPrivacy();
    void cbCentralServerTLSClick();
    // lbChatServerLink follows the chat link and the setting.
    void ShowChatServerPrivacy();
    void cbAllowUnencryptedChatClick();
    void cbRememberPasswordClick();
    static QString NoSecretStoreText();
    // An error of the chat client, put in words the user can act on.
    void ChatError(const QByteArray &text);
    void ChatConnectFailed(const QByteArray &text);

    // ---------------------------------------------------------------------
    // Games page and deck buttons (lobby/ui/lobbygamespage.cpp)
    // ---------------------------------------------------------------------
    void bCreateGameClick();
    void bCancelGameClick();
    void bJoinClick();
    // The New Game dialog's deck loading and swap, on the lobby's grids.
    void bLoadDeckClick();
    void bSwapClick();
    // sgGamesList shows the games model's rows.
    void ShowGamesList();
    // The lobby commands travel over the chat session's rooms and messages.
    void ConnectLobbyGames();
    // A room refused the join (a room is locked just after its creation):
    // the join is tried again a moment later, a few times.
    void RoomJoinRefused(int room, TXMLTag *presence);
    int RoomJoinRetryMs = 1000;
    int RoomJoinRetries = 10;

    // The lobby-command reader: a frame from "BeginCommand" through
    // "EndCommand" and its sender's whole chat account (user@domain). Set by
    // the lobby-command code; frames arriving while it is unset are not read.
    std::function<void(const QByteArray &Command, const QString &Account, const QStringList &Spellings)>
        LobbyCommandReader;

    // ---------------------------------------------------------------------
    // IRC side (lobby/ui/IrcSide.cpp): off unless the user starts it.
    // ---------------------------------------------------------------------
    void Main();
    void GetAdPort(QString &AnAd, quint16 &APort);
    void ircTimerTimer();
    void JoinTimerTimer();
    void TopicTimerTimer();
    void ReconnectTimerTimer();
    void ConnectTimerTimer();
    void ConnectTimerStopTimer();
    void bConnectClick();
    void bDisconnectClick();
    // The main window's rename: the new nickname while the IRC link is up.
    void IrcSetNick(const QString &name);
    // Sends a chat input line over IRC; false when the IRC link is not up.
    bool IrcChatInput(const QString &input);
    // One lobby command read on IRC.
    void IrcLobbyCommand(const QList<QByteArray> &fields, const QString &nickname);

    // The IRC client of the current run; none while the IRC side is off.
    std::unique_ptr<TLIrcBot> Con;
    QString Ad;
    QStringList ChannelsUsers;
    QStringList ConfigList;
    bool IrcConnected = false;
    // Retries after a failed or lost connection; never reset, so a run
    // makes at most MaxReconnectAttempts of them.
    int ReconnectAttempts = 0;
    int MaxReconnectAttempts = 4;
    // Delay before each retry, and how long one connect may take.
    int IrcRetryMs = 20000;
    int IrcConnectWaitMs = 5000;
    QTimer *IrcConnectWait = nullptr;

protected:
    void showEvent(QShowEvent *event) override;

private:
    void BuildComponents();
    void BuildLoginPage();
    void BuildChatPage();
    void BuildGamesPage();
    void BuildDeckPage();
    void BuildHiddenControls();
    void BuildTimers();
    void ConnectHandlers();
    void CreateXmpp();
    // A fresh chat client in place of the current one.
    void ReplaceXmpp();
    void Run(const std::function<void()> &handler);
    void SendCentralServerMessage(const QList<QByteArray> &fields);

    // Per connection: the stream has been upgraded, the rooms are joined,
    // the session request of a new account has gone out.
    bool StreamSecured = false;
    bool RoomsJoined = false;
    bool SessionRequested = false;

    // IRC side
    void SetupIrc();
    void IrcTeardown();
    void IrcRetry();
    void IrcConnectionUp();
    void IrcConnectFailed(const QString &line);
    void IrcConnectionLost();
    std::unique_ptr<TLobbyIrcView> IrcView;
    friend class TLobbyIrcView;
    // Join attempts per room slot of the current connection.
    QList<int> roomJoinTries_;
    // Each room member (room@service/nick) as the chat server names its
    // account: the bare real address the room shows (user@domain). Lobby
    // commands in a room count as sent by that account, as personal
    // messages do, never by the nickname the member chose.
    QHash<QByteArray, QString> roomAccounts_;
    // The same by account (ChatAccountKey): the members that are one
    // account, found at once however crowded the rooms.
    QHash<QString, QList<QByteArray>> roomMembersByAccount_;
    void SetRoomAccount(const QByteArray &member, const QString &account);
    // The chat connection was ended from this side.
    bool leaving_ = false;
    // The pane's lines of this turn of the event loop, in one edit.
    std::optional<QTextCursor> paneEdit_;
    void EndPaneEdit();
    // The room sgNickList shows (0: none), the one it is to show at the end
    // of this turn (0: no change waits), and whether it changed rooms in
    // this turn already.
    int nickListRoom_ = 0;
    // The names sgNickList shows, whole, row by row.
    QStringList nickListNames_;
    int nickListWanted_ = 0;
    bool nickListSwitched_ = false;
    void SwitchNickList(int room);
};
