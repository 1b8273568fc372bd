// The lobby's log-in page: the account box, the log-in button with its
// check-in at the central server, the answer to it, and the errors of the
// chat connection in words the user can act on.
#include "ircChat.h"

#include "LobbyGames.h"
#include "core/CardRules.h"
#include "core/ui/Instance.h"
#include "core/ui/MainUnit.h"
#include "lobby/CentralServerTrust.h"
#include "lobby/PasswordStore.h"
#include "lobby/xmpp/uxmpp.h"
#include "platform/AccountNames.h"
#include "platform/Cipher.h"
#include "platform/IniFile.h"
#include "platform/ui/Prompts.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>

namespace {

// "code,description" of the transport: the description.
QString Description(const QByteArray &text) {
    // Only the first comma splits, so a description may hold commas itself: "7,refused, try later"
    // gives "refused, try later". Text without a comma comes back whole.
    const qsizetype comma = text.indexOf(',');
    return QString::fromUtf8(comma < 0 ? text : text.mid(comma + 1)).trimmed();
}

} // namespace

// The caption is state as well as label: bRegisterClick looks for "Logoff" in it and CheckInReply
// for "Login", so new wording here has to be matched there.
void TxmppChatForm::cbAlreadyRegisteredClick() {
    Registered = cbAlreadyRegistered->isChecked();
    bRegister->setText(Registered ? "Login" : "Register");
}

// One button registers, logs in and logs off, told apart by its caption and the box beside it. The
// name is written to the settings before the checks, so it stays even when the log-in goes no
// further. A log-in then runs on by callbacks: the central server first, then the chat from
// CheckInReply or, when that server cannot be reached, from CentralServerRunDone.
void TxmppChatForm::bRegisterClick() {
    TForm1 &f = *App.Form1;
    const QString user = ebUserName->text();
    TIniFile(f.SettingsFileName()).WriteString("Settings", "Name", user);
    // The table knows the player by the account from now on, not only from
    // the next game: at once while no other player is at the table.
    if (!user.isEmpty() && PlayerNameProblem(user).isEmpty() && f.PlayerList.size() < 2 && f.PlayerNumber >= 0 &&
        f.PlayerNumber < f.Player.size())
        f.Player[f.PlayerNumber].Name = user;
    // The central server is told before the chat goes down. The caption is put back afterwards
    // from the box, so the next click takes the log-in path below.
    if (bRegister->text() == "Logoff") {
        Lobby->CentralServerSocket.Send({"Logoff", user.toUtf8(), mePassword->text().toUtf8()});
        bxDisconnectClick();
        bRegister->setText(cbAlreadyRegistered->isChecked() ? "Login" : "Register");
        return;
    }
    if (!cbAlreadyRegistered->isChecked() && meVerify->text() != mePassword->text()) {
        lbBadPass->show();
        return;
    }
    Lobby->SetAccount(user + "@" + ChatHost());
    // After a lost chat server the central-server link may still be up, and
    // carry a relayed game: it is kept, only the chat logs in again.
    if (Lobby->CentralServerSocket.Up() &&
        SameChatName(QString::fromUtf8(Lobby->CentralServerSocket.CheckedInUser()), user)) {
        // No check-in is sent on this way, so no CheckInReply will follow: the page change and the
        // chat connection it would have started are done here.
        PageControl->setCurrentWidget(tsChat);
        bxConnectClick();
        return;
    }
    // The result comes later: CheckInReply with the server's answer, or
    // CentralServerRunDone(false) when there was no connection to ask over.
    Lobby->ConnectCentralServer(Lobby->CentralServerAddress, Lobby->CentralServerPort, user, mePassword->text(),
                                cbAlreadyRegistered->isChecked());
}

// A run that connected needs nothing here, because CheckInReply brings its answer. After a failed
// one the chat is started all the same: chatting and joining games do not need the central server,
// as the message tells the user.
void TxmppChatForm::CentralServerRunDone(bool connected) {
    // A try to get a lost link back is the table's business, not a log-in.
    if (connected || Lobby->CentralServerSocket.Reconnecting())
        return;
    AddLobbyLine("You were unable to connect to the central server.  You will still be able to chat and join games.  "
                 "You can also still host games if port " +
                 QString::number(Lobby->GamePortNumber()) +
                 " is forwarded from your router to the computer you are using.");
    PageControl->setCurrentWidget(tsChat);
    bxConnectClick();
}

// A refusal ends the log-in here: nothing is stored and the chat is not connected. The name and
// password are stored after an accepted check-in, so a mistyped password does not replace a good
// one in the secret store.
void TxmppChatForm::CheckInReply(bool ok, const QString &message) {
    TForm1 &f = *App.Form1;
    if (!ok) {
        // The pane keeps it after the box is gone.
        AddLobbyLine("The central server did not let you in: " + message);
        App.Prompts.ShowMessage(this, message);
        return;
    }
    if (bRegister->text() == "Login")
        Registered = true;
    TIniFile(f.SettingsFileName()).WriteString("Settings", "Username", ebUserName->text());
    StorePassword(ebUserName->text(), mePassword->text());
    lbBadPass->hide();
    PageControl->setCurrentWidget(tsChat);
    bxConnectClick();
}

void TxmppChatForm::ShowCentralServerPrivacy() {
    const TSTCPClient &link = Lobby->CentralServerSocket;
    // setChecked does not emit clicked, the signal cbCentralServerTLSClick is connected to, so
    // showing the link's setting does not set it again.
    cbCentralServerTLS->setChecked(link.UseTls);
    switch (link.Privacy()) {
    case TLinkPrivacy::Private:
        lbCentralServerLink->setText("Central server: private (TLS)");
        lbCentralServerLink->setStyleSheet("color: #006400;");
        lbCentralServerLink->setToolTip("The connection to the central server is private: TLS, with the server's "
                                        "certificate checked.");
        break;
    case TLinkPrivacy::NotPrivate:
        lbCentralServerLink->setText("Central server: NOT private");
        lbCentralServerLink->setStyleSheet("color: #b00000; font-weight: bold;");
        lbCentralServerLink->setToolTip(CentralServerWords::NotPrivate());
        break;
    case TLinkPrivacy::Down:
        lbCentralServerLink->setText(link.Returning() ? "Central server: not connected (trying again)"
                                                      : "Central server: not connected");
        lbCentralServerLink->setStyleSheet("color: #606060;");
        lbCentralServerLink->setToolTip(QString());
        break;
    }
}

void TxmppChatForm::cbCentralServerTLSClick() {
    Lobby->SetCentralServerTls(cbCentralServerTLS->isChecked());
}

// The order of the tests decides the text: first a private XMPP log-in, then IRC, then an XMPP
// log-in that is not private; what is left counts as not connected. Xmpp may be null, so each use
// stands behind a test of it.
void TxmppChatForm::ShowChatServerPrivacy() {
    const bool allowed = cbAllowUnencryptedChat->isChecked();
    if (Xmpp && Xmpp->Authenticated() && Xmpp->Private()) {
        lbChatServerLink->setText("Chat server: private (TLS)");
        lbChatServerLink->setStyleSheet("color: #006400;");
        lbChatServerLink->setToolTip("The connection to the chat server is private: TLS, with the server's "
                                     "certificate vouched for by a trusted authority.");
    } else if (IrcConnected) {
        lbChatServerLink->setText("Chat server: NOT private");
        lbChatServerLink->setStyleSheet("color: #b00000; font-weight: bold;");
        lbChatServerLink->setToolTip("IRC is not encrypted: what you say and the lobby's game commands cross in the "
                                     "clear.  \"Allow an unencrypted chat server\" is on.");
    } else if (Xmpp && Xmpp->Authenticated()) {
        lbChatServerLink->setText("Chat server: NOT private");
        lbChatServerLink->setStyleSheet("color: #b00000; font-weight: bold;");
        lbChatServerLink->setToolTip(Xmpp->Secured()
                                         ? "Encrypted, but no trusted authority vouches for the server's certificate: "
                                           "anyone on the path may be reading.  \"Allow an unencrypted chat "
                                           "server\" is on."
                                         : "Not encrypted: what you say and the lobby's game commands cross in the "
                                           "clear.  \"Allow an unencrypted chat server\" is on.");
    } else {
        // With no chat link the label speaks of the next log-in, so it depends on the box;
        // cbAllowUnencryptedChatClick calls this again after a change for that reason.
        lbChatServerLink->setText(allowed ? "Chat server: not connected (unencrypted allowed)"
                                          : "Chat server: not connected");
        lbChatServerLink->setStyleSheet(allowed ? "color: #b06000;" : "color: #606060;");
        lbChatServerLink->setToolTip(allowed ? "\"Allow an unencrypted chat server\" is on: the next log-in goes "
                                               "on even when the connection cannot be private."
                                             : "The next log-in stops unless the connection is private.");
    }
}

void TxmppChatForm::cbAllowUnencryptedChatClick() {
    TIniFile(App.Form1->SettingsFileName())
        .WriteBool("Settings", "AllowUnencryptedChat", cbAllowUnencryptedChat->isChecked());
    ShowChatServerPrivacy();
}

void TxmppChatForm::ShowPasswordKeeping() {
    const bool store = Passwords->SecretServiceRuns();
    cbRememberPassword->setEnabled(store);
    // The box is ticked when a secret service runs and the setting is not "0"; an absent setting
    // counts as "1". Without a service it shows unticked, but the setting keeps its value, because
    // setChecked does not emit the clicked signal that runs cbRememberPasswordClick.
    cbRememberPassword->setChecked(
        store && TIniFile(App.Form1->SettingsFileName()).ReadString("Settings", "RememberPassword", "1") != "0");
    lbPasswordNotKept->setText(NoSecretStoreText());
    lbPasswordNotKept->setVisible(!store);
}

QString TxmppChatForm::NoSecretStoreText() {
    return QStringLiteral("No secret store (such as GNOME Keyring or KWallet) answers on this desktop, so your "
                          "password is not kept: type it each time you log in.");
}

void TxmppChatForm::cbRememberPasswordClick() {
    TIniFile(App.Form1->SettingsFileName())
        .WriteString("Settings", "RememberPassword", cbRememberPassword->isChecked() ? "1" : "0");
    // Not to be remembered: whatever the store holds goes now.
    if (!cbRememberPassword->isChecked() && !ebUserName->text().isEmpty())
        Passwords->Remove(ebUserName->text());
}

void TxmppChatForm::StorePassword(const QString &user, const QString &password) {
    // Never where the program's own key would open it.
    TIniFile(App.Form1->SettingsFileName()).DeleteKey("Settings", "Password");
    // Comes after the delete above, so the settings copy goes even when nothing is to be
    // remembered.
    if (!cbRememberPassword->isEnabled() || !cbRememberPassword->isChecked())
        return;
    // The answer comes by callback and the log-in does not wait for it. A failed write changes the
    // label and nothing else, so the session goes on and the password is typed again next time.
    Passwords->Write(user, password, [this](bool ok, const QString &error) {
        if (ok)
            return;
        lbPasswordNotKept->setText("The secret store did not keep your password (" + error +
                                   "), so it is not kept: type it at your next log-in.");
        lbPasswordNotKept->show();
    });
}

// Relies on ShowPasswordKeeping having set the box, as remember is taken from it. Both fields are
// emptied first, so the password of another name does not stay behind when nothing is found for
// this one.
void TxmppChatForm::RestorePassword(const QString &user) {
    TForm1 &f = *App.Form1;
    TIniFile ini(f.SettingsFileName());
    const QString old = ini.ReadString("Settings", "Password", "");
    const bool remember = cbRememberPassword->isEnabled() && cbRememberPassword->isChecked();
    mePassword->clear();
    meVerify->clear();
    if (!old.isEmpty()) {
        // An older copy kept it in the settings, enciphered with a key every
        // copy knows: read once, then only the secret store keeps it.
        ini.DeleteKey("Settings", "Password");
        if (remember) {
            const QString password = QString::fromUtf8(Decrypt(old.toUtf8(), f.Passphrases.SettingsPasswordPassphrase));
            mePassword->setText(password);
            meVerify->setText(password);
            StorePassword(user, password);
        }
        return;
    }
    if (!remember)
        return;
    // Filled when the store answers, unless the user has typed meanwhile.
    Passwords->Read(user, [this, user](bool found, const QString &password) {
        // The answer may come after the user has moved on. If the name was changed from "ann" to
        // "bob" meanwhile, ann's password is dropped, and a password already begun is not
        // overwritten.
        if (!found || ebUserName->text() != user || !mePassword->text().isEmpty())
            return;
        mePassword->setText(password);
        meVerify->setText(password);
    });
}

void TxmppChatForm::ChatConnectFailed(const QByteArray &text) {
    Tulis("ERROR: " + text);
    AddLobbyLine("The chat server at " + ChatHost() + " could not be reached (" + Description(text) +
                 ").  Check that it is running and press the log-in button again.");
    // Left at "Logoff", the next click would log off instead of trying again, as the message asks
    // the user to do.
    if (bRegister->text() == "Logoff")
        bRegister->setText(cbAlreadyRegistered->isChecked() ? "Login" : "Register");
}

// Turns an error text into a sentence for the chat pane. Fixed texts are compared before the
// prefixes, so one that happens to begin like a prefix keeps its own message. A text that fits no
// branch goes to Tulis alone, as does any text while leaving_ is set.
void TxmppChatForm::ChatError(const QByteArray &text) {
    Tulis("ERROR: " + text);
    if (leaving_)
        return;
    // Added to the two errors that the box for unencrypted chat can let pass, a certificate nobody
    // vouches for and a server without encryption; the others are shown without it.
    const QString allow = AllowUnencryptedHint;
    if (text == SslFailedError) {
        const QString why =
            Xmpp && !Xmpp->TlsFailure().isEmpty() ? " (" + QString::fromUtf8(Xmpp->TlsFailure()) + ")" : QString();
        AddLobbyLine("The chat server's certificate is not trusted" + why +
                     ": no authority this computer trusts vouches for it, so the log-in was stopped before anything "
                     "was sent.  Ask the server's operator which certificate authority signed it." +
                     allow);
    } else if (text == NoStartTlsError) {
        AddLobbyLine("The chat server offers no encrypted connection, so the log-in was stopped before anything "
                     "was sent: your chat and the lobby's game commands would cross in the clear." +
                     allow);
    } else if (text == StartTlsFailedError) {
        AddLobbyLine("The chat server refused to encrypt the connection, so the log-in was stopped before anything "
                     "was sent.");
    } else if (text == SaslSkippedError) {
        AddLobbyLine("The chat server claimed the log-in succeeded without checking your password, so the "
                     "connection was closed: it may not be the server it claims to be.");
        bRegister->setText(cbAlreadyRegistered->isChecked() ? "Login" : "Register");
    } else if (text == PlainInTheClearError) {
        AddLobbyLine("The chat server offers no encryption and no log-in but one that would send your password in "
                     "the clear, so the log-in was stopped before it was sent.");
        bRegister->setText(cbAlreadyRegistered->isChecked() ? "Login" : "Register");
    } else if (text == StanzaTooLargeError) {
        AddLobbyLine("The chat server sent more in one piece than the lobby takes (" +
                     QString::number(MaxUnfinishedStanza / 1024) + " KB), so the connection was closed.");
    } else if (text.startsWith("Failure: ") || text.startsWith("SASL")) {
        // mid(9) cuts off "Failure: ", nine characters with its space: "Failure: account-disabled"
        // is shown as "account-disabled". Texts that begin with "SASL" do not get that far, as the
        // first choice takes them.
        AddLobbyLine(text.contains("not-authorized") || text.startsWith("SASL")
                         ? QString("The chat server refused your username or password.  Check them and log in "
                                   "again.")
                         : "The chat server refused the log-in (" + QString::fromUtf8(text.mid(9)) + ").");
        bRegister->setText(cbAlreadyRegistered->isChecked() ? "Login" : "Register");
    } else if (!text.isEmpty() && text.front() >= '0' && text.front() <= '9' && text.contains(',')) {
        // A transport error after the connection was made.
        AddLobbyLine("The connection to the chat server failed: " + Description(text));
    }
}
