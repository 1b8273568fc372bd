// The lobby's IRC side: the server list and port, "Connect" and
// "Disconnect", the start with its retries, the joins after the server's
// greeting, the nickname grid and the lobby commands read on IRC. It stays
// off until the user connects.
#include "IrcLobbyView.h"
#include "LobbyGames.h"
#include "core/ui/Instance.h"
#include "core/ui/MainUnit.h"
#include "gamesetup/ui/NewGameDialog.h"
#include "ircChat.h"
#include "ircRaw.h"
#include "lobby/LobbyCommands.h"
#include "lobby/LobbyText.h"
#include "platform/AccountNames.h"
#include "platform/IniFile.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTimer>

namespace {

// Listed before the data channel, so its join is sent first: plain chat and the topic request go
// to the client's channel 0, the first one joined.
const QString ChatChannel = QStringLiteral("#tessarolde");
const QString DataChannel = QStringLiteral("#wtessdata");

} // namespace

// ------------------------------------------------------------------ the view

void TLobbyIrcView::AddLine(const QString &line) {
    Form.AddLobbyLine(line);
}

void TLobbyIrcView::SetCaption(const QString &caption) {
    Form.setWindowTitle(caption);
}

void TLobbyIrcView::SetNickList(const QStringList &names) {
    Form.FillNickList(names);
}

void TLobbyIrcView::StartJoinTimer() {
    Form.JoinTimer->start();
}

void TLobbyIrcView::StartTopicTimer() {
    Form.TopicTimer->start();
}

// Asks for the button's own hidden flag: isVisible() would also be false whenever the lobby window
// itself is hidden.
bool TLobbyIrcView::DebugShown() const {
    return !Form.bDebug->isHidden();
}

void TLobbyIrcView::RawTraffic(const QString &text) {
    Form.AddDebugText(text);
}

void TLobbyIrcView::LobbyCommand(const QList<QByteArray> &fields, const QString &nickname) {
    Form.IrcLobbyCommand(fields, nickname);
}

void TLobbyIrcView::Connected() {
    Form.IrcConnectionUp();
}

// The form drops this report when it is not waiting for an attempt, as after a Connect that
// returned false, which Main reports itself.
void TLobbyIrcView::ConnectFailed() {
    Form.IrcConnectFailed("Couldn't connect to: " + Form.Ad + " on port " + Form.ebIRCport->text().trimmed() + ".");
}

void TLobbyIrcView::ConnectionLost() {
    Form.IrcConnectionLost();
}

// ------------------------------------------------------------------ set-up

void TxmppChatForm::SetupIrc() {
    // Made before any client is: Main gives each new TLIrcBot a plain pointer to this view.
    IrcView = std::make_unique<TLobbyIrcView>(*this);
    const TIniFile ini(App.Form1->SettingsFileName());
    // The server list and port are settings; the controls show only when
    // the user has asked for them.
    cbIRCservers->clear();
    // Empty entries are skipped and blanks around a name cut: "a, b,,c" fills the box with a, b
    // and c.
    for (const QString &host : ini.ReadString("Settings", "IRCServers", "localhost").split(',', Qt::SkipEmptyParts))
        cbIRCservers->addItem(host.trimmed());
    cbIRCservers->setCurrentIndex(0);
    // Lets the user type a server that is not in the list; GetAdPort reads the box's text, not its
    // index.
    cbIRCservers->setEditable(true);
    ebIRCport->setText(ini.ReadString("Settings", "IRCPort", "6667"));
    if (ini.ReadBool("Settings", "ShowIRC", false)) {
        if (auto *grid = qobject_cast<QGridLayout *>(tsChat->layout())) {
            auto *row = new QHBoxLayout;
            for (QWidget *w : std::initializer_list<QWidget *>{cbIRCservers, ebIRCport, bConnect, bDisconnect}) {
                w->setParent(tsChat);
                row->addWidget(w);
                // setParent() hides a widget, so each one has to be shown again.
                w->show();
            }
            ebIRCport->setMaximumWidth(60);
            row->addStretch(1);
            grid->addLayout(row, 2, 0, 1, 2);
        }
    }
    IrcConnectWait = new QTimer(this);
    IrcConnectWait->setObjectName("IrcConnectWait");
    IrcConnectWait->setSingleShot(true);
    // Ties a signal to a handler that takes no arguments and runs inside Run. The inner lambda
    // takes none either, so the flag that clicked() carries is dropped.
    auto on = [this](auto *sender, auto signal, void (TxmppChatForm::*handler)()) {
        connect(sender, signal, this, [this, handler] { Run([this, handler] { (this->*handler)(); }); });
    };
    on(bConnect, &QPushButton::clicked, &TxmppChatForm::bConnectClick);
    on(bDisconnect, &QPushButton::clicked, &TxmppChatForm::bDisconnectClick);
    on(ircTimer, &QTimer::timeout, &TxmppChatForm::ircTimerTimer);
    on(JoinTimer, &QTimer::timeout, &TxmppChatForm::JoinTimerTimer);
    on(TopicTimer, &QTimer::timeout, &TxmppChatForm::TopicTimerTimer);
    on(ReconnectTimer, &QTimer::timeout, &TxmppChatForm::ReconnectTimerTimer);
    on(ConnectTimer, &QTimer::timeout, &TxmppChatForm::ConnectTimerTimer);
    connect(IrcConnectWait, &QTimer::timeout, this, [this] {
        Run([this] {
            IrcConnectFailed("Couldn't connect to: " + Ad + " on port " + ebIRCport->text().trimmed() + ".");
        });
    });
}

// ------------------------------------------------------------------ start

void TxmppChatForm::GetAdPort(QString &AnAd, quint16 &APort) {
    bool ok = false;
    // Surrounding blanks are allowed. "70000" parses but is above 65535, and "abc" does not parse:
    // both end as port 0.
    const uint port = ebIRCport->text().trimmed().toUInt(&ok);
    // A port that is no number, or out of range, is 0: the connect cannot start.
    APort = ok && port <= 65535 ? quint16(port) : 0;
    AnAd = cbIRCservers->currentText().trimmed();
    // Kept for the later messages, which name the server tried even if the box has been changed
    // since. Main passes Ad itself as AnAd, which makes this a harmless repeat there.
    Ad = AnAd;
}

// One attempt to connect, shared by the button and the timers. Each attempt gets a new client; a
// true result from Connect means only that the attempt has begun, and the outcome comes later
// through the view.
void TxmppChatForm::Main() {
    // IRC here has no encryption: it connects only where the user allows a
    // chat server in the clear.
    if (!cbAllowUnencryptedChat->isChecked()) {
        // The button can be pressed while a retry is pending; that retry would only end here
        // again.
        ReconnectTimer->stop();
        AddLobbyLine(QString("IRC is not encrypted, so the IRC server was not contacted: your chat and the lobby's "
                             "game commands would cross in the clear.") +
                     AllowUnencryptedHint);
        return;
    }
    TForm1 &f = *App.Form1;
    Lobby->Games.ClearEntries();
    quint16 port = 0;
    GetAdPort(Ad, port);
    // The list holds nothing the client needs: without one it goes on.
    ConfigList.clear();

    // The player's name; before the first table reset, the stored one.
    QString nick;
    // The seat number is checked against the table first, since the list of players may not reach
    // that far.
    if (f.PlayerNumber >= 0 && f.PlayerNumber < f.Player.size())
        nick = f.Player[f.PlayerNumber].Name;
    if (nick.isEmpty())
        nick = TIniFile(f.SettingsFileName()).ReadString("Settings", "Name", f.MyName);
    // The old client goes; it may still be on the stack of a handler.
    IrcTeardown();
    // The teardown has already taken the old client out of Con, so this reset deletes nothing.
    Con.reset(new TLIrcBot(nick, "tessarolde", IrcView.get()));
    Con->LobbyPrefix = f.Passphrases.LobbyCommandPrefix;
    // A function rather than a value: the number is worked out when the client asks, so it follows
    // the debug menu's visibility at that moment.
    Con->CheckNumber = [this] {
        const TForm1 &form = *App.Form1;
        return LobbyCheckNumber(form.miDebugMenu->menuAction()->isVisible(), form.BuildNumber);
    };
    // Filled anew for each attempt, because "Disconnect" empties it. With no "?" in it,
    // JoinTimerTimer takes both entries as channels.
    ChannelsUsers = QStringList{ChatChannel, DataChannel};
    Con->FNickPass.clear();

    if (!Con->Connect(Ad, port)) {
        AddLobbyLine("Couldn't connect to: " + Ad + " on port: " + ebIRCport->text().trimmed() + ".");
        IrcRetry();
        return;
    }
    AddLobbyLine("Connecting...");
    // Polls the client through CallAction. It may still be running from an earlier attempt, since
    // a failed or lost connection does not stop it.
    if (!ircTimer->isActive())
        ircTimer->start();
    IrcConnectWait->start(IrcConnectWaitMs);
}

void TxmppChatForm::IrcConnectionUp() {
    IrcConnectWait->stop();
    // A retry still pending would run Main, which tears down the connection that has just come up.
    ReconnectTimer->stop();
    Con->RegisterSelf();
    IrcConnected = true;
    ShowChatServerPrivacy();
}

void TxmppChatForm::IrcConnectFailed(const QString &line) {
    if (!IrcConnectWait->isActive())
        return; // reported already
    IrcConnectWait->stop();
    // Only the socket is closed. The client object stays in Con until the next attempt or
    // "Disconnect" replaces or frees it.
    if (Con)
        Con->FCon.Disconnect();
    AddLobbyLine(line);
    IrcRetry();
}

void TxmppChatForm::IrcConnectionLost() {
    // From here on chat input and name changes pass the client by, although Con still holds it.
    IrcConnected = false;
    // Both timers may be pending from the greeting; they would send joins and a topic request over
    // the dead connection.
    JoinTimer->stop();
    TopicTimer->stop();
    FillNickList({});
    ShowChatServerPrivacy();
    AddLobbyLine("The connection to " + Ad + " was lost.");
    IrcRetry();
}

// Only schedules; the count goes up when the timer fires. With a maximum of 3, counts 0, 1 and 2
// each start another wait, and 3 gives up.
void TxmppChatForm::IrcRetry() {
    if (ReconnectAttempts < MaxReconnectAttempts) {
        AddLobbyLine("Trying again after a delay...");
        ReconnectTimer->start(IrcRetryMs);
    } else {
        AddLobbyLine("Giving up for now.");
        ReconnectTimer->stop();
    }
}

// ------------------------------------------------------------------ timers

void TxmppChatForm::ircTimerTimer() {
    if (Con)
        Con->CallAction();
}

void TxmppChatForm::JoinTimerTimer() {
    // The joins are to go out once per greeting, so the timer must not fire again.
    JoinTimer->stop();
    if (!Con || ChannelsUsers.isEmpty())
        return;
    // Names before a "?" are power users, those after it channels. For "ann", "?", "#a" the mark
    // is 1: ann becomes a power user and only #a is joined.
    const qsizetype mark = ChannelsUsers.indexOf("?");
    if (mark > 0)
        for (qsizetype i = 0; i < mark; ++i)
            Con->AddPUser(ChannelsUsers[i]);
    for (qsizetype i = mark > 0 ? mark + 1 : 0; i < ChannelsUsers.size(); ++i)
        Con->Join(ChannelsUsers[i]);
    // The server's answer about the own nickname supplies IPAddress, which a later
    // "BeginPlayAccept" carries.
    Con->Whois(Con->FNick);
    gbFindGame->setEnabled(true);
    gbCreateGame->setEnabled(true);
    lbLobbyOffline->hide();
}

void TxmppChatForm::TopicTimerTimer() {
    if (Con)
        Con->GetTopic(Con->GetChannel(0));
    TopicTimer->stop();
}

void TxmppChatForm::ReconnectTimerTimer() {
    ReconnectTimer->stop();
    // Counted here, so only timed retries use up the allowance; a click on "Connect" does not.
    ++ReconnectAttempts;
    ReconnectTimer->setInterval(IrcRetryMs);
    Main();
}

void TxmppChatForm::ConnectTimerTimer() {
    ConnectTimer->stop();
    ConnectTimer->setInterval(IrcRetryMs);
    Main();
}

void TxmppChatForm::ConnectTimerStopTimer() {}

// ------------------------------------------------------------------ buttons

void TxmppChatForm::bConnectClick() {
    Main();
}

void TxmppChatForm::bDisconnectClick() {
    ircTimer->stop();
    // IrcTeardown leaves this timer alone, and a pending retry would connect again after the
    // user's "Disconnect".
    ReconnectTimer->stop();
    IrcTeardown();
    ChannelsUsers.clear();
    ConfigList.clear();
    FillNickList({});
    ShowChatServerPrivacy();
}

// Safe to call with no client. ReconnectTimer and ircTimer are left to the caller, since Main
// comes through here too and goes on to connect.
void TxmppChatForm::IrcTeardown() {
    IrcConnected = false;
    IrcConnectWait->stop();
    JoinTimer->stop();
    TopicTimer->stop();
    if (!Con)
        return;
    // Closed at once, without "QUIT"; freed once no handler of it is running.
    TLIrcBot *old = Con.release();
    // Con is already null, so a form handler reached during the disconnect finds no client instead
    // of the one being dropped.
    old->FCon.Disconnect();
    // As a child of the form it is freed with the form, should that go before the deferred delete
    // has run.
    old->setParent(this);
    old->deleteLater();
}

// ------------------------------------------------------------------ the rest

void TxmppChatForm::IrcSetNick(const QString &name) {
    // Offline there is nothing to send: Main reads the player's name afresh for the next client.
    if (IrcConnected && Con)
        Con->SetNick(name);
}

// Returns whether IRC took the input, not whether something was sent: "/msg ann" without a text
// sends nothing and still gives true. False means there is no IRC connection.
bool TxmppChatForm::IrcChatInput(const QString &input) {
    if (!IrcConnected || !Con)
        return false;
    const TChatInput parts = SplitChatInput(input);
    if (parts.Command == "/msg") {
        if (parts.HasRest && !parts.Argument.isEmpty())
            Con->SendMessage(parts.Rest, parts.Argument);
    } else if (parts.Command == "/say") {
        // The channel may be typed without its sign: "/say lobby hello" goes to #lobby.
        if (parts.HasRest && !parts.Argument.isEmpty())
            Con->SendMessage(parts.Rest, parts.Argument.startsWith('#') ? parts.Argument : '#' + parts.Argument);
    } else if (!input.trimmed().isEmpty() && Con->GetChannelCount() > 0) {
        // Any other text lands here as typed, including a slash command not handled above.
        Con->SendMessage(input, Con->GetChannel(0));
    }
    return true;
}

// The nickname is the message's sender, while the fields are whatever that sender wrote. So each
// command must name the sender in field 1 before it has an effect.
void TxmppChatForm::IrcLobbyCommand(const QList<QByteArray> &f, const QString &nickname) {
    const QByteArray keyword = f.value(0);
    const QString own = Con ? Con->FNick : QString();
    if (keyword == "AdvertizeGame") {
        // creator, game, format, password, host address; in nobody else's name
        if (f.size() < 6 || !SameIrcName(QString::fromUtf8(f[1]), nickname))
            return;
        const QString password = QString::fromUtf8(f[4]);
        // The row shows only "Yes" or nothing for the password; the password itself and the host
        // address are passed beside it.
        Lobby->Games.AdvertizeRow({nickname, QString::fromUtf8(f[2]), QString::fromUtf8(f[3]),
                                   password.isEmpty() ? QString() : QStringLiteral("Yes"), "1/2", "0"},
                                  password, QString::fromUtf8(f[5]), own);
    } else if (keyword == "CancelGame") {
        if (f.size() < 2 || !SameIrcName(QString::fromUtf8(f[1]), nickname))
            return;
        // Cancels under the sender's nickname, so a user can take down no advert but his own.
        Lobby->Games.Cancel(nickname);
    } else if (keyword == "BeginPlayRequest") {
        // Only while the own advert is open, from a user of the lobby's
        // channels asking for himself.
        if (!Con || !Lobby->AdvertOpen() || f.size() < 2 || !SameIrcName(QString::fromUtf8(f[1]), nickname) ||
            SameIrcName(nickname, own))
            return;
        bool inLobby = false;
        // A command can also come in a private message, so the sender is looked up in each joined
        // channel; one match is enough.
        for (const QString &channel : Con->FChannels)
            inLobby = inLobby || Con->UserInChannel(channel, nickname);
        if (!inLobby)
            return;
        // A game with a password is joined only with its proof.
        if (!Lobby->GamePassword.isEmpty() &&
            f.value(2) != GamePasswordProof(Lobby->GamePassword, own, nickname, Lobby->AdvertNonce)) {
            // Sent as ordinary chat so that the other user can read it. A missing field 2 reads as
            // empty and fails the comparison like a wrong proof.
            Con->SendMessage("This game needs its password, which only a newer copy of Tessarolde sends.", nickname);
            AddLobbyLine(nickname + " asked to join your game over IRC without its password: refused.");
            return;
        }
        App.Form2->show();
        hide();
        // Reached only after all the checks; the address is the one learned from the own whois.
        Con->SendData("BeginPlayAccept|" + Con->IPAddress + "|", nickname);
    }
}
