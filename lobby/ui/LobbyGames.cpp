#include "LobbyGames.h"

#include "core/Protocol.h"
#include "core/ui/Instance.h"
#include "core/ui/MainUnit.h"
#include "gamesetup/ui/NewGameDialog.h"
#include "ircChat.h"
#include "lobby/LobbyCommands.h"
#include "platform/AccountNames.h"
#include "platform/Cipher.h"
#include "platform/Compat.h"
#include "platform/IniFile.h"
#include "platform/ui/Prompts.h"
#include "session/GameSession.h"
#include "session/ui/GameLinkWatch.h"
#include "session/ui/GameSockets.h"

#include <QAction>
#include <QHostAddress>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QSslCertificate>
#include <QTimer>

TLobbyGames::TLobbyGames(TInstance &app)
    : App(app), CentralServerTimer(new QTimer(this)), GameBroadcast(new QTimer(this)), JoinWait(new QTimer(this)) {
    JoinWait->setObjectName("JoinWait");
    JoinWait->setSingleShot(true);
    connect(JoinWait, &QTimer::timeout, this, [this] {
        App.Form1->Guarded([this] {
            hostGivesUpWaiting(ArrivingJoiner + "'s table did not connect to yours, directly or through the central "
                                                "server.");
        });
    });
    CentralServerTimer->setObjectName("CentralServerTimer");
    CentralServerTimer->setInterval(10);
    connect(CentralServerTimer, &QTimer::timeout, this,
            [this] { App.Form1->Guarded([this] { CentralServerSocket.CallAction(); }); });
    // Relayed commands are read as they arrive, as the game socket's are.
    CentralServerSocket.FCon.OnArrival = [this] {
        if (CentralServerTimer->isActive())
            App.Form1->Guarded([this] { CentralServerSocket.CallAction(); });
    };
    GameBroadcast->setObjectName("GameBroadcast");
    GameBroadcast->setInterval(20000);
    connect(GameBroadcast, &QTimer::timeout, this, [this] { GameBroadcastTimer(); });
    TForm1 &f = *App.Form1;
    f.AdvertAwaitingJoin = [this] { return AdvertOpen(); };
    f.ServerSocket->OnJoinerPresented = [this] { WithdrawAdvert(); };
    const TIniFile ini(f.SettingsFileName());
    GamePort = ini.ReadString("Settings", "GamePort", GamePort);
    CentralServerAddress = ini.ReadString("Settings", "CentralServer", CentralServerAddress);
    CentralServerPort = ini.ReadString("Settings", "CentralServerPort", CentralServerPort);
    ReadCentralServerPrivacy();
    CentralServerSocket.Key = f.Passphrases.ServerEnvelopePassphrase;
    CentralServerSocket.OnStatus = [&f](const QString &line) { f.AddChatLine(line, "Status"); };
    CentralServerSocket.OnPrivacyLine = [this, &f](const QString &line) {
        lobbyLine(line);
        f.AddChatLine(line, "Status");
    };
    CentralServerSocket.OnPrivacyChanged = [this] {
        if (OnCentralServerPrivacy)
            OnCentralServerPrivacy();
    };
    CentralServerSocket.OnMessage = [this](const QList<QByteArray> &m) { CentralServerCommand(m); };
    CentralServerSocket.OnLost = [this, &f] {
        if (CentralServerSocket.CanReconnect())
            lobbyLine("The connection to the central server was lost; getting it back...");
        f.LinkWatch->CentralLost();
    };
    CentralServerSocket.OnPeerFrames = [this, &f](const QByteArray &chunk) {
        // Frames reach the table only in a game the lobby handed off and
        // not while that game runs over a direct connection; the server
        // passes only the partner's.
        if (!Partner.isEmpty() && !f.DirectConnect)
            f.TessaroldeCommand(chunk);
    };
}

TLobbyGames::~TLobbyGames() {
    if (App.Form1 && App.Form1->CentralServerSocket == &CentralServerSocket)
        App.Form1->CentralServerSocket = nullptr;
}

void TLobbyGames::ReadCentralServerPrivacy() {
    const QString settings = App.Form1->SettingsFileName();
    TIniFile ini(settings);
    QString tls = ini.ReadString("Settings", "CentralServerTLS", "");
    if (tls.isEmpty()) {
        // New settings go private; those of an older copy, which talked to
        // a server that may take only plain connections, stay as they were
        // (and the lobby says the link is not private).
        tls = ini.ReadString("Settings", "Username", "").isEmpty() ? "1" : "0";
        ini.WriteString("Settings", "CentralServerTLS", tls);
    }
    CentralServerSocket.UseTls = tls != "0";
    const QString authority = ini.ReadString("Settings", "CentralServerCAFile", "");
    CentralServerSocket.ExtraAuthorities =
        authority.isEmpty() ? QList<QSslCertificate>() : QSslCertificate::fromPath(authority, QSsl::Pem);
    CentralServerSocket.SettingsFile = settings;
}

void TLobbyGames::SetCentralServerTls(bool on) {
    CentralServerSocket.UseTls = on;
    TIniFile(App.Form1->SettingsFileName()).WriteString("Settings", "CentralServerTLS", on ? "1" : "0");
}

void TLobbyGames::SetAccount(const QString &account) {
    CentralServerSocket.Account = account;
    OwnName = account.section('@', 0, 0);
}

bool TLobbyGames::ConnectCentralServer(const QString &address, const QString &port, const QString &user,
                                       const QString &password, bool existingAccount) {
    CentralServerSocket.Close();
    CentralServerSocket.Key = App.Form1->Passphrases.ServerEnvelopePassphrase;
    if (!CentralServerTimer->isActive())
        CentralServerTimer->start();
    return CentralServerSocket.Run(
        address, port,
        {"CheckIn", user.toUtf8(), password.toUtf8(), existingAccount ? QByteArray("Login") : QByteArray("Register")});
}

void TLobbyGames::lobbyLine(const QString &line) {
    if (OnLobbyLine)
        OnLobbyLine(line);
}

QByteArray TLobbyGames::checkNumber() const {
    const TForm1 &f = *App.Form1;
    return LobbyCheckNumber(f.miDebugMenu->menuAction()->isVisible(), f.BuildNumber);
}

QByteArray TLobbyGames::xmppEncrypt(const QByteArray &message) const {
    return LobbyCommandFrame(message, App.Form1->Passphrases.LobbyCommandPrefix, OwnName, checkNumber());
}

void TLobbyGames::CentralServerCommand(const QList<QByteArray> &m) {
    const QByteArray name = m.value(0);
    if (name == "IPAddress") {
        IPAddress = QString::fromUtf8(ServerField(m, 1));
        App.Form2->ebYourIP->setText(IPAddress);
    } else if (name == "RegisterReply") {
        lobbyLine(ServerReplyOk(m, 1)
                      ? "Game server registration successful!"
                      : "Game server registration failed with error: " + QString::fromUtf8(ServerField(m, 2)));
    } else if (name == "LoginReply") {
        lobbyLine(ServerReplyOk(m, 1) ? "Game server login successful!"
                                      : "Game server login failed with error: " + QString::fromUtf8(ServerField(m, 2)));
    } else if (name == "ForwardPacketReply") {
        if (!ServerReplyOk(m, 1))
            App.Form1->LinkWatch->RelayUndelivered();
    } else if (name == "LoggedInElsewhere") {
        // The server closes this connection next: it is not fought for.
        CentralServerSocket.LoggedInElsewhere();
        const QString line = QString::fromUtf8(ServerField(m, 1)).trimmed();
        const QString said = (line.isEmpty() ? QStringLiteral("You logged in from another place.") : line) +
                             "  The central server closed this connection; log in again here to take it back.";
        lobbyLine(said);
        App.Form1->AddChatLine(said, "Status");
    } else if (name == "PartnerChanged") {
        // The partner's account has a new connection: the server relays
        // nothing between it and this side until both have named each other
        // again (the game's seat secret then decides whether it is the
        // player of this game).
        const QString user = QString::fromUtf8(ServerField(m, 1));
        if (!Partner.isEmpty() && SameChatName(user, Partner)) {
            CentralServerSocket.Send({"GamePartner", Partner.toUtf8()});
            App.Form1->AddChatLine(user + " logged in to the central server again, maybe from another place; the "
                                          "relayed game goes on with that connection once it proves its seat.",
                                   "Status");
            App.Form1->LinkWatch->RelayPartnerChanged();
        }
    } else if (name == "CheckInReply") {
        const bool ok = ServerReplyOk(m, 1);
        const QString message = QString::fromUtf8(ServerField(m, 2));
        const bool again = CentralServerSocket.Reconnecting();
        if (ok) {
            CentralServerSocket.CheckedIn();
            // A new link of a player in a game names the partner again, before
            // anything is relayed over it.
            if (!Partner.isEmpty())
                CentralServerSocket.Send({"GamePartner", Partner.toUtf8()});
            else
                NameLastPartner();
            App.Form1->LinkWatch->CentralBack();
        }
        if (!ok)
            // A link that was refused carries nothing: it is closed, and its
            // privacy shown as it is.
            CentralServerSocket.Close();
        if (again) {
            // A lost link came back: the lobby's log-in is not repeated.
            if (!ok) {
                App.Form1->AddChatLine("The central server did not let you in again: " + message, "Status");
                lobbyLine("The central server did not let you in again: " + message);
            } else {
                lobbyLine("Logged in to the central server again.");
                // A relayed game's watch says so with the game's return.
                if (!(App.Form1->ServerBasedGame && App.Form1->LinkWatch->InGame()))
                    App.Form1->AddChatLine("Connected to the central server again.", "Status");
            }
            return;
        }
        if (OnCheckInReply)
            OnCheckInReply(ok, message);
    }
}

void TLobbyGames::NameLastPartner() {
    // A program started again, with no game on its table, names the other
    // player of the game its autosave holds: should that player's table
    // still wait for it, the game can be offered back through the relay
    // (the seat secret decides).
    TForm1 &f = *App.Form1;
    TForm1::TLastGame last;
    if (f.PlayerList.size() >= 2 || !f.AutosavedLastGame(last) || last.OtherPlayer.isEmpty() ||
        SameChatName(last.OtherPlayer, OwnName))
        return;
    SetPartner(last.OtherPlayer);
    // A game that was relayed: this table says hello through the relay at
    // once, rather than wait for the other table's next one.
    if (last.Route == "relay" && !f.ClientConnected() && !f.ServerSocket->FCon.Listening()) {
        f.ServerBasedGame = true;
        f.DirectConnect = false;
        f.LinkWatch->SayHello();
    }
}

void TLobbyGames::SetPartner(const QString &name) {
    Partner = name;
    CentralServerSocket.GamePartner = name;
    if (CentralServerSocket.Connected())
        CentralServerSocket.Send({"GamePartner", name.toUtf8()});
}

void TLobbyGames::ServerCommand(const QByteArray &command, const QString &senderAccount, const QStringList &spellings) {
    QString nickname;
    const TLobbyRead read = ReadAccountFrames(command, App.Form1->Passphrases.LobbyCommandPrefix, senderAccount,
                                              Account(), spellings, checkNumber(), nickname);
    if (nickname.isEmpty())
        return;
    for (const QList<QByteArray> &f : read.Commands) {
        const QByteArray keyword = f.value(0);
        if (keyword == "AdvertizeGame")
            receiveAdvertize(f, nickname);
        else if (keyword == "CancelGame")
            receiveCancel(f, nickname);
        else if (keyword == "BeginPlayRequest")
            receiveBeginPlayRequest(f, nickname);
        else if (keyword == "BeginPlayAccept")
            receiveBeginPlayAccept(f, nickname);
        else if (keyword == "BeginPlayCancel")
            receiveBeginPlayCancel(f, nickname);
        else if (keyword == "BeginPlayRefuse")
            receiveBeginPlayRefuse(f, nickname);
    }
    // A peer frame is read only from the player of the game the lobby set up.
    if (!read.PeerCommand.isEmpty() && !Partner.isEmpty() && SameChatName(nickname, Partner))
        App.Form1->TessaroldeCommand(read.PeerCommand);
}

bool TLobbyGames::AdvertOpen() const {
    return GameBroadcast->isActive();
}

void TLobbyGames::selectGame(const QString &game) {
    TForm1 &f = *App.Form1;
    if (game == f.GameName)
        return;
    for (QAction *a : f.miGame->actions())
        if (a->text() == game) {
            f.GameItemClick(a);
            return;
        }
}

void TLobbyGames::CreateGame(const QString &game, const QString &format, const QString &type,
                             const QString &description, const QString &password) {
    GamePassword = password;
    AdvertNonce = RandomHex(16);
    // The hub listens first, so that the advert names the port it took.
    TForm1 &f = *App.Form1;
    f.ClientSocket->FCon.Disconnect(true);
    f.ServerSocket->FCon.Disconnect(true);
    if (!f.ServerTimer->isActive())
        f.ServerTimer->start();
    f.ServerSocket->Run(GamePort);
    BroadcastData = "AdvertizeGame|";
    for (const QString &field :
         {OwnName, game, format, type, description, password.isEmpty() ? QString() : QString(GamePasswordNeeded),
          QString("2"), QString("0"), hostEndpoint(), QString::fromLatin1(AdvertNonce)})
        BroadcastData += field.toUtf8() + '|';
    if (!AdvertOpen() && SendRoom)
        SendRoom(xmppEncrypt(BroadcastData));
    Games.AddOwnRow(OwnName, game, format, type, description, password);
    GameBroadcast->start();
    selectGame(game);
    if (!f.ClientTimer->isActive())
        f.ClientTimer->start();
    f.ClientSocket->Run("127.0.0.1", QString::number(f.ServerSocket->FCon.ListeningPort()));
}

void TLobbyGames::GameBroadcastTimer() {
    if (SendRoom)
        SendRoom(xmppEncrypt(BroadcastData));
}

void TLobbyGames::CancelGame() {
    // A log-off stops the repeats but leaves the advert posted, so the
    // caller, not the timer, says whether there is one to cancel.
    GameBroadcast->stop();
    if (SendRoom)
        SendRoom(xmppEncrypt("CancelGame|" + OwnName.toUtf8() + "|"));
}

bool TLobbyGames::Join(int row) {
    if (row < 0 || row >= Games.Rows().size())
        return false;
    const QStringList r = Games.Rows()[row];
    const QString host = r.value(0);
    // The own advert is not joinable.
    if (SameChatName(host, OwnName))
        return false;
    QByteArray proof;
    if (r.value(5) == "Y") {
        QString typed;
        if (!App.Prompts.InputQuery(App.xmppChatForm, "Enter Password", "Enter the password to join this game.", typed))
            return false;
        const TGamesList::TTimeOutEntry *e = Games.Entry(host);
        if (!e)
            return false;
        // An older host still publishes its password: checked here, as it
        // checks none. A newer one checks the proof itself.
        if (e->TimeOutPassword != GamePasswordNeeded && typed != e->TimeOutPassword) {
            App.Prompts.ShowMessage(App.xmppChatForm, "Incorrect Password.");
            return false;
        }
        proof = GamePasswordProof(typed, host, OwnName, e->TimeOutNonce);
    }
    selectGame(r.value(1));
    RequestedHost = host;
    if (SendPersonal)
        SendPersonal(host, xmppEncrypt("BeginPlayRequest|" + OwnName.toUtf8() + "|" +
                                       (proof.isEmpty() ? QByteArray() : proof + "|")));
    return true;
}

void TLobbyGames::receiveAdvertize(const QList<QByteArray> &f, const QString &sender) {
    // Nobody advertises a game in another user's name.
    if (!SameChatName(QString::fromUtf8(f.value(1)), sender))
        return;
    Games.Advertize(f.mid(1), OwnName);
}

void TLobbyGames::receiveCancel(const QList<QByteArray> &f, const QString &sender) {
    if (f.size() < CancelGameFields || !SameChatName(QString::fromUtf8(f[1]), sender))
        return;
    Games.Cancel(QString::fromUtf8(f[1]));
}

void TLobbyGames::resetTable(const QString &host, const QString &joiner, qint32 own) {
    TForm1 &f = *App.Form1;
    // The two tables met already (through the central server) over the game
    // both lost: the players decide on that one, or play on from it.
    if (f.LinkWatch->InterruptedGameKept())
        return;
    f.PlayerList.clear();
    App.Form2->lbPlayers->clear();
    // The reset binds the zone images to the seats, so the seat comes first.
    f.PlayerNumber = own;
    f.InitializeAll();
    for (const QString &name : {host, joiner}) {
        f.PlayerList.append(name);
        App.Form2->lbPlayers->addItem(name);
    }
    f.Player[0].Name = host;
    f.Player[0].Number = 0;
    f.Player[1].Name = joiner;
    f.Player[1].Number = 1;
    if (OnHandedOff)
        OnHandedOff();
}

void TLobbyGames::receiveBeginPlayRequest(const QList<QByteArray> &f, const QString &sender) {
    // Only while the own advert is open and no other join is under way, and
    // only for the requester itself.
    if (!AdvertOpen() || !ArrivingJoiner.isEmpty() || f.size() < BeginPlayRequestFields ||
        !SameChatName(QString::fromUtf8(f[1]), sender) || SameChatName(sender, OwnName) || sender.isEmpty() ||
        !joinPasswordHolds(f, sender))
        return;
    // A token for this joiner alone: the game's port takes nobody else. The
    // advert stays up until the joiner has shown it, so the room learns of
    // no accepted join that somebody else could race.
    TForm1 &form = *App.Form1;
    const QByteArray token = RandomHex(16);
    form.LinkWatch->NewConversation();
    form.ServerSocket->ExpectJoiner(sender, token);
    if (SendPersonal)
        SendPersonal(sender, xmppEncrypt("BeginPlayAccept|" + hostEndpoint().toUtf8() + "|" + OwnName.toUtf8() + "|" +
                                         token + "|"));
    SetPartner(sender);
    // The table is reset when the joiner's table has connected (its first
    // command says the route), so a join that never connects leaves it be.
    ArrivingJoiner = sender;
    form.OnPartnerArrived = [this] { joinerArrived(); };
    JoinWait->start(JoinWaitMs);
    lobbyLine(sender + " is joining your game: waiting for " + sender + "'s table to connect...");
}

bool TLobbyGames::joinPasswordHolds(const QList<QByteArray> &f, const QString &sender) {
    if (GamePassword.isEmpty())
        return true;
    const QByteArray proof = f.value(2);
    if (proof.isEmpty()) {
        // An older copy sends no password: plain words it shows as a
        // private message.
        if (SendPersonal)
            SendPersonal(sender, "This game needs a password, and your copy of Tessarolde cannot send one.  Join it "
                                 "with a newer copy of Tessarolde.");
        lobbyLine(sender + " asked to join your game without its password (an older copy of Tessarolde): told that "
                           "the game needs a newer copy.");
        return false;
    }
    if (ConstantTimeEqual(proof, GamePasswordProof(GamePassword, OwnName, sender, AdvertNonce)))
        return true;
    if (SendPersonal)
        SendPersonal(sender, xmppEncrypt("BeginPlayRefuse|" + OwnName.toUtf8() + "|Password|"));
    lobbyLine(sender + " asked to join your game with a wrong password: refused.");
    return false;
}

void TLobbyGames::receiveBeginPlayRefuse(const QList<QByteArray> &f, const QString &sender) {
    // Only the host this side asked, naming itself.
    if (RequestedHost.isEmpty() || !SameChatName(sender, RequestedHost) || f.size() < BeginPlayRefuseFields ||
        !SameChatName(QString::fromUtf8(f[1]), sender))
        return;
    RequestedHost.clear();
    lobbyLine(f[2] == "Password" ? "Incorrect Password.  " + sender + " did not let you join the game."
                                 : sender + " did not let you join the game.");
}

void TLobbyGames::WithdrawAdvert() {
    if (!AdvertOpen())
        return;
    GameBroadcast->stop();
    if (SendRoom)
        SendRoom(xmppEncrypt("CancelGame|" + OwnName.toUtf8() + "|"));
}

void TLobbyGames::joinerArrived() {
    const QString joiner = ArrivingJoiner;
    ArrivingJoiner.clear();
    JoinWait->stop();
    // Through the central server it had no token to show: the server
    // relays only between the two accounts that named each other.
    App.Form1->ServerSocket->ForgetJoiner();
    WithdrawAdvert();
    resetTable(OwnName, joiner, 0);
    // The joiner's "DontSendMeLoadedGamePls", right behind, sets the game up.
    App.Form1->FreshGameOffered = true;
}

void TLobbyGames::hostGivesUpWaiting(const QString &why) {
    if (ArrivingJoiner.isEmpty())
        return;
    const QString joiner = ArrivingJoiner;
    ArrivingJoiner.clear();
    JoinWait->stop();
    App.Form1->OnPartnerArrived = nullptr;
    App.Form1->ServerSocket->ForgetJoiner();
    if (SameChatName(Partner, joiner)) {
        Partner.clear();
        CentralServerSocket.GamePartner.clear();
    }
    const QString line = "The game with " + joiner + " did not start: " + why + "  Your table is unchanged" +
                         (AdvertOpen() ? QString(", and your game is still advertised.") : QString("."));
    lobbyLine(line);
    App.Form1->AddChatLine(line, "Status");
    if (OnJoinStopped)
        OnJoinStopped();
}

void TLobbyGames::receiveBeginPlayCancel(const QList<QByteArray> &f, const QString &sender) {
    if (f.size() < BeginPlayCancelFields || !SameChatName(QString::fromUtf8(f[1]), sender) ||
        !SameChatName(sender, ArrivingJoiner))
        return;
    hostGivesUpWaiting(sender + "'s table could not reach yours: there is no direct connection, and the central "
                                "server that would relay the game is not connected.");
}

void TLobbyGames::receiveBeginPlayAccept(const QList<QByteArray> &f, const QString &sender) {
    // Only the host this side asked, naming itself, once.
    if (RequestedHost.isEmpty() || !SameChatName(sender, RequestedHost) || f.size() < BeginPlayAcceptFields ||
        !SameChatName(QString::fromUtf8(f[2]), sender))
        return;
    RequestedHost.clear();
    SetPartner(sender);
    JoiningHost = sender;
    TForm1 &form = *App.Form1;
    form.LinkWatch->NewConversation();
    // A newer host's port takes only the connection that shows this token
    // (an older copy shows none, and an older host sends none).
    const QByteArray token = f.value(3);
    form.ClientSocket->ShowJoinToken(
        form.LinkWatch->Speaks && IsHexText(QString::fromLatin1(token), 32, 64) ? token : QByteArray());
    form.PreviousPacketNumber = 0;
    form.DirectConnect = false;
    form.ServerBasedGame = false;
    form.LastDialAddress.clear();
    lobbyLine(sender + " accepted: connecting to " + sender + "'s table...");
    App.xmppChatForm->DirectConnectTimer->start();
    if (!form.ClientTimer->isActive())
        form.ClientTimer->start();
    // An address that is none (no central server) is not dialled; the timer
    // then makes the game relayed. The dial does not wait: the window goes
    // on and the timer counts from here.
    QString address;
    quint16 port = 0;
    if (ReadHostEndpoint(QString::fromUtf8(f[1]), address, port))
        form.ClientSocket->Dial(address, QString::number(port));
}

quint16 TLobbyGames::GamePortNumber() const {
    try {
        return PortNumber(GamePort);
    } catch (const EConvertError &) {
        return quint16(DefaultGamePort);
    }
}

QString TLobbyGames::hostEndpoint() const {
    // The port the game's hub listens on: a setting of 0 lets the system
    // pick one.
    const quint16 listening = App.Form1->ServerSocket->FCon.ListeningPort();
    return HostEndpointText(IPAddress, listening ? listening : GamePortNumber());
}

void TLobbyGames::StartJoinedGame() {
    const QString host = JoiningHost;
    JoiningHost.clear();
    resetTable(host, OwnName, 1);
}

void TLobbyGames::StopJoin() {
    const QString host = JoiningHost;
    JoiningHost.clear();
    if (SameChatName(Partner, host)) {
        Partner.clear();
        CentralServerSocket.GamePartner.clear();
    }
    App.Form1->ClientSocket->ShowJoinToken(QByteArray());
    App.Form1->ClientSocket->FCon.Disconnect(true);
    const QString line = "Could not join " + host + "'s game: " + host +
                         "'s table could not be reached directly, and the central server that would relay the game "
                         "is not connected.  Your table is unchanged.";
    lobbyLine(line);
    App.Form1->AddChatLine(line, "Status");
    if (SendPersonal)
        SendPersonal(host, xmppEncrypt("BeginPlayCancel|" + OwnName.toUtf8() + "|"));
    if (OnJoinStopped)
        OnJoinStopped();
}

void TLobbyGames::CloseCentralServer() {
    CentralServerTimer->stop();
    CentralServerSocket.Close();
}
