// The lobby's side of the chat service: connecting, registering a new
// account in band, the game server's notices, the two lobby rooms, their
// member list and the chat lines. Driven by the stanzas the chat client has
// parsed (servers differ in attribute order and quoting), never by the text.
#include "ircChat.h"

#include "LobbyGames.h"
#include "core/CardRules.h"
#include "core/CentralLink.h"
#include "core/Protocol.h"
#include "core/ui/Instance.h"
#include "core/ui/MainUnit.h"
#include "ircRaw.h"
#include "lobby/LobbyText.h"
#include "lobby/xmpp/uxmpp.h"
#include "platform/AccountNames.h"
#include "platform/IniFile.h"

#include <QCheckBox>
#include <QDateTime>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTimer>

namespace {

const QByteArray NsRegister = "jabber:iq:register";
const QByteArray NsStanzas = "urn:ietf:params:xml:ns:xmpp-stanzas";

// The query child of an iq in the given namespace, or null.
TXMLTag *Query(TXMLTag *iq, const QByteArray &ns) {
    const TXMLTagList children = iq->ChildTags();
    for (int i = 0; i < children.Count(); ++i) {
        TXMLTag *child = children.GetTag(i);
        if (child->Name() == "query" && child->Namespace() == ns)
            return child;
    }
    return nullptr;
}

bool HasChildNS(TXMLTag *tag, const QByteArray &name, const QByteArray &ns) {
    const TXMLTagList children = tag->ChildTags();
    for (int i = 0; i < children.Count(); ++i)
        if (children.GetTag(i)->Name() == name && children.GetTag(i)->Namespace() == ns)
            return true;
    return false;
}

// A stanza error is the condition named, or carries the old numeric code.
bool ErrorIs(TXMLTag *stanza, const QByteArray &condition, const QByteArray &code, const QByteArray &type) {
    TXMLTag *error = stanza->GetFirstTag("error");
    if (!error || error->GetAttribute("type") != type)
        return false;
    return error->GetAttribute("code") == code || error->TagExists(condition);
}

// The own join presence of a room that the join has just created (status
// 201 in the room's user element).
bool RoomCreated(TXMLTag *presence) {
    const TXMLTagList children = presence->ChildTags();
    for (int i = 0; i < children.Count(); ++i) {
        TXMLTag *x = children.GetTag(i);
        if (x->Name() != "x" || x->Namespace() != "http://jabber.org/protocol/muc#user")
            continue;
        const TXMLTagList statuses = x->ChildTags();
        for (int j = 0; j < statuses.Count(); ++j)
            if (statuses.GetTag(j)->Name() == "status" && statuses.GetTag(j)->GetAttribute("code") == "201")
                return true;
    }
    return false;
}

const QByteArray NsMucOwner = "http://jabber.org/protocol/muc#owner";
const QByteArray NsMucUser = "http://jabber.org/protocol/muc#user";

// The real address of a room member as the room's presence shows it (rooms
// that show real addresses to every member), empty when it shows none.
QByteArray MemberAddress(TXMLTag *presence) {
    const TXMLTagList children = presence->ChildTags();
    for (int i = 0; i < children.Count(); ++i) {
        TXMLTag *x = children.GetTag(i);
        if (x->Name() == "x" && x->Namespace() == NsMucUser)
            if (TXMLTag *item = x->GetFirstTag("item"))
                return item->GetAttribute("jid");
    }
    return QByteArray();
}

// A stored message the server replays (room history, offline messages).
bool Delayed(TXMLTag *message) {
    return HasChildNS(message, "delay", "urn:xmpp:delay") || HasChildNS(message, "x", "jabber:x:delay");
}

// "(earlier, 14:02) " for a stored message, with the day when not today.
QString HistoryMark(TXMLTag *message) {
    QByteArray stamp;
    const TXMLTagList children = message->ChildTags();
    for (int i = 0; i < children.Count() && stamp.isEmpty(); ++i) {
        TXMLTag *child = children.GetTag(i);
        if ((child->Name() == "delay" && child->Namespace() == "urn:xmpp:delay") ||
            (child->Name() == "x" && child->Namespace() == "jabber:x:delay"))
            stamp = child->GetAttribute("stamp");
    }
    const QDateTime when = XEP82DateTimeToDateTime(stamp);
    return "(earlier, " +
           when.toString(when.date() == QDate::currentDate() ? QStringLiteral("hh:mm")
                                                             : QStringLiteral("yyyy-MM-dd hh:mm")) +
           ") ";
}

// Texts that would put the account password in the debug copies: the
// registration request and every SASL exchange.
bool CarriesPassword(const QByteArray &log) {
    return log.contains("<password>") || log.contains("<auth ") || log.contains("<response");
}

} // namespace

QString TxmppChatForm::ChatHost() const {
    return TIniFile(App.Form1->SettingsFileName()).ReadString("Settings", "ChatHost", DefaultChatHost);
}

QString TxmppChatForm::OwnName() const {
    return ebUserName->text().section('@', 0, 0);
}

void TxmppChatForm::CreateXmpp() {
    Xmpp = new TXmpp;
    auto tulis = [this](const QByteArray &text) { Run([this, text] { Tulis(text); }); };
    Xmpp->OnError = [this](TXmpp *, const QByteArray &v) { Run([this, v] { ChatError(v); }); };
    Xmpp->OnConnectFailed = [this](TXmpp *, const QByteArray &v) { Run([this, v] { ChatConnectFailed(v); }); };
    Xmpp->OnDebugXML = [tulis](TXmpp *, const QByteArray &v) { tulis(v); };
    Xmpp->OnRoomList = [tulis](TXmpp *, const QByteArray &v) { tulis(ShownName(QString::fromUtf8(v)).toUtf8()); };
    Xmpp->OnMessage = [this, tulis](TXmpp *, const QByteArray &from, const QByteArray &text, const QByteArray &,
                                    const QDateTime &stamp, TMessageType type) {
        if (bDebug->isHidden())
            return;
        tulis((type == mtRoom ? "ROOM MSG: " : "PERSONAL MSG: ") + from + "(" +
              stamp.toString("yyyy-MM-dd hh:mm:ss").toUtf8() + "): " + text);
    };
    Xmpp->OnRoster = [tulis](TXmpp *, const QByteArray &jid, const QByteArray &nick, const QByteArray &subscription,
                             const QByteArray &group) { tulis(jid + ":" + nick + ":" + subscription + ":" + group); };
    Xmpp->OnUserJoinedRoom = [](TXmpp *, const QByteArray &, const QByteArray &) {};
    Xmpp->OnUserLeftRoom = [](TXmpp *, const QByteArray &, const QByteArray &) {};
    Xmpp->OnLogin = [](TXmpp *) {};
    Xmpp->OnLogout = [this](TXmpp *) {
        Run([this] {
            ShowChatServerPrivacy();
            ChatServerLost();
        });
    };
    Xmpp->OnStanza = [this](TXmpp *, TXMLTag *stanza) { Run([this, stanza] { HandleStanza(stanza); }); };
}

void TxmppChatForm::bxConnectClick() {
    const TIniFile ini(App.Form1->SettingsFileName());
    const QString host = ChatHost();
    Xmpp->SetRegistered(Registered);
    Xmpp->SetServer(host);
    Xmpp->SetHost(host.toUtf8());
    Xmpp->SetPort(ini.ReadString("Settings", "ChatPort", DefaultXmppPort));
    Xmpp->SetCAFile(ini.ReadString("Settings", "ChatCAFile", ""));
    Xmpp->SetAllowUnencrypted(ini.ReadBool("Settings", "AllowUnencryptedChat", false));
    Xmpp->SetJabberID(ebUserName->text().toUtf8() + "@" + host.toUtf8());
    Xmpp->SetPassword(mePassword->text().toUtf8());
    Lobby->SetAccount(ebUserName->text() + "@" + host);
    StreamSecured = RoomsJoined = SessionRequested = false;
    roomJoinTries_.clear();
    roomAccounts_.clear();
    roomMembersByAccount_.clear();
    leaving_ = false;
    AddLobbyLine("Connecting...");
    Xmpp->Login();
}

void TxmppChatForm::bxDisconnectClick() {
    leaving_ = true;
    Xmpp->Logout();
    AddLobbyLine("You have disconnected.");
    FillNickList({});
    GameBroadcast->stop();
    ReplaceXmpp();
    ShowChatServerPrivacy();
}

void TxmppChatForm::ReplaceXmpp() {
    // The old client may be inside its own event: it goes when that is done.
    TXmpp *old = Xmpp;
    old->OnError = nullptr;
    old->OnConnectFailed = nullptr;
    old->OnDebugXML = nullptr;
    old->OnStanza = nullptr;
    old->OnMessage = nullptr;
    old->OnRoster = nullptr;
    old->OnRoomList = nullptr;
    old->OnLogout = nullptr;
    old->deleteLater();
    CreateXmpp();
    StreamSecured = RoomsJoined = SessionRequested = false;
}

void TxmppChatForm::ChatServerLost() {
    // Only a session that was up is lost; a failed connect says so itself.
    if (leaving_ || !RoomsJoined)
        return;
    AddLobbyLine("The connection to the chat server was lost.  The lobby is offline: nothing you type is sent, and "
                 "your game advert is withdrawn.  Log in again to go on.");
    lbLobbyOffline->setText("The lobby is offline: the chat server was lost.  Log in again to see, create and join "
                            "games.");
    lbLobbyOffline->show();
    // Nobody sees the own advert any more.
    if (Lobby->AdvertOpen())
        GameBroadcast->stop();
    Lobby->Games.Cancel(Lobby->OwnName);
    // Closed as a cancelled advert; the two boxes keep them from use until
    // the rooms are joined again.
    bCreateGame->setEnabled(true);
    bJoin->setEnabled(true);
    gbFindGame->setEnabled(false);
    gbCreateGame->setEnabled(false);
    FillNickList({});
    // The account exists by now: the next log-in is into it.
    cbAlreadyRegistered->setChecked(true);
    cbAlreadyRegisteredClick();
    ReplaceXmpp();
}

void TxmppChatForm::SetRoomAccount(const QByteArray &member, const QString &account) {
    const QString old = roomAccounts_.take(member);
    if (!old.isNull()) {
        const auto same = roomMembersByAccount_.find(ChatAccountKey(old));
        if (same != roomMembersByAccount_.end()) {
            same->removeOne(member);
            if (same->isEmpty())
                roomMembersByAccount_.erase(same);
        }
    }
    if (account.isEmpty())
        return;
    roomAccounts_.insert(member, account);
    roomMembersByAccount_[ChatAccountKey(account)].append(member);
}

void TxmppChatForm::AddLobbyLine(const QString &line) {
    // A burst of lines (a crowded room coming in) is laid out once, at the
    // end of this turn of the event loop, not line by line.
    if (!paneEdit_) {
        paneEdit_.emplace(RichMemo1->document());
        paneEdit_->beginEditBlock();
        paneEdit_->movePosition(QTextCursor::End);
        QTimer::singleShot(0, this, [this] { EndPaneEdit(); });
    }
    // The cursor stays at the end: it follows what it inserts.
    QTextCursor &cursor = *paneEdit_;
    if (!RichMemo1->document()->isEmpty())
        cursor.insertBlock();
    // Plain text: what others type is never read as markup.
    cursor.insertText(ChatPaneLine(line));
}

void TxmppChatForm::EndPaneEdit() {
    if (!paneEdit_)
        return;
    paneEdit_->endEditBlock();
    paneEdit_.reset();
    // Then the oldest lines past the pane's count go, in one cut of their
    // own (the pane keeps its place by such a change at the start): the
    // document's own limit would lay out every line it drops.
    QTextDocument *document = RichMemo1->document();
    const int excess = document->blockCount() - MaxChatPaneLines;
    if (excess > 0) {
        QTextCursor oldest(document);
        oldest.setPosition(document->findBlockByNumber(excess).position(), QTextCursor::KeepAnchor);
        oldest.removeSelectedText();
    }
}

void TxmppChatForm::SendCentralServerMessage(const QList<QByteArray> &fields) {
    TForm1 &f = *App.Form1;
    if (f.CentralServerSocket)
        f.CentralServerSocket->SendMessage(ServerEnvelope(fields, f.Passphrases.ServerEnvelopePassphrase));
}

void TxmppChatForm::Tulis(const QByteArray &Log) {
    if (bDebug->isHidden() || CarriesPassword(Log))
        return;
    if (MyFile.isOpen()) {
        MyFile.write(Log + "\n");
        MyFile.flush();
    }
    AddDebugText(QString::fromUtf8(Log));
}

void TxmppChatForm::AddDebugText(const QString &text) {
    // The window keeps what the pane keeps; the file keeps everything.
    if (App.xmppRawForm)
        App.xmppRawForm->DebugMemo->appendPlainText(ChatPaneLine(text));
}

namespace {

// Walks two name lists in order (letter case ignored) as one merge: a name
// both hold at the walk's place is kept, otherwise the old list's name goes
// when it sorts first, else the new list's name comes. `step` is told each
// change, the place in the list as changed so far and, for a name that
// comes, where it is in names; false from it ends the walk.
template <typename Step> bool WalkNickChanges(QStringList old, const QStringList &names, Step &&step) {
    qsizetype i = 0, j = 0, place = 0;
    while (i < old.size() || j < names.size()) {
        if (i < old.size() && j < names.size() && old[i] == names[j]) {
            ++i, ++j, ++place;
        } else if (j == names.size() || (i < old.size() && old[i].compare(names[j], Qt::CaseInsensitive) <= 0)) {
            if (!step(false, place, j))
                return false;
            ++i;
        } else {
            if (!step(true, place, j))
                return false;
            ++j, ++place;
        }
    }
    return true;
}

} // namespace

void TxmppChatForm::FillNickList(const QStringList &names) {
    nickListRoom_ = nickListWanted_ = 0;
    // Only the differences change rows: a list that turns to another room
    // with nearly the same members, or an IRC channel's list given whole
    // after each chunk read, costs what changed. When most of it is new, it
    // is filled whole.
    const qsizetype bound = qMax<qsizetype>(64, (nickListNames_.size() + names.size()) / 8);
    qsizetype changes = 0;
    if (!WalkNickChanges(nickListNames_, names, [&](bool, qsizetype, qsizetype) { return ++changes <= bound; })) {
        sgNickList->setRowCount(0);
        sgNickList->setRowCount(int(names.size()));
        nickListNames_ = names;
        for (int row = 0; row < names.size(); ++row)
            SetNickRow(row, names[row]);
        return;
    }
    WalkNickChanges(nickListNames_, names, [this, &names](bool comes, qsizetype place, qsizetype j) {
        if (comes) {
            sgNickList->insertRow(int(place));
            nickListNames_.insert(place, names[j]);
            SetNickRow(int(place), names[j]);
        } else {
            sgNickList->removeRow(int(place));
            nickListNames_.removeAt(place);
        }
        return true;
    });
}

void TxmppChatForm::SetNickRow(int row, const QString &name) {
    auto *dot = new QTableWidgetItem;
    dot->setIcon(BlueDot);
    sgNickList->setItem(row, 0, dot);
    sgNickList->setItem(row, 1, new QTableWidgetItem(ShownName(name)));
}

void TxmppChatForm::ShowNickList(int room) {
    QStringList names;
    for (const QByteArray &name : Xmpp->FNicksInRoom.at(room))
        names << QString::fromUtf8(name);
    FillNickList(names);
    nickListRoom_ = room;
}

void TxmppChatForm::SwitchNickList(int room) {
    if (!nickListSwitched_) {
        nickListSwitched_ = true;
        QTimer::singleShot(0, this, [this] {
            nickListSwitched_ = false;
            const int wanted = std::exchange(nickListWanted_, 0);
            if (wanted > 0 && wanted < Xmpp->FNicksInRoom.size())
                ShowNickList(wanted);
        });
        nickListWanted_ = 0;
        ShowNickList(room);
        return;
    }
    nickListWanted_ = room;
}

void TxmppChatForm::NickListInserted(int room, qsizetype at) {
    if (room != nickListRoom_ || nickListWanted_ != 0) {
        SwitchNickList(room);
        return;
    }
    const QString name = QString::fromUtf8(Xmpp->FNicksInRoom.at(room).at(at));
    sgNickList->insertRow(int(at));
    nickListNames_.insert(at, name);
    SetNickRow(int(at), name);
}

void TxmppChatForm::NickListRemoved(int room, qsizetype at) {
    if (room != nickListRoom_ || nickListWanted_ != 0) {
        SwitchNickList(room);
        return;
    }
    sgNickList->removeRow(int(at));
    nickListNames_.removeAt(at);
}

void TxmppChatForm::HandleStanza(TXMLTag *Stanza) {
    const QByteArray &name = Stanza->Name();
    const QByteArray type = Stanza->GetAttribute("type");
    const QByteArray id = Stanza->GetAttribute("id");
    const bool registering = !Xmpp->Registered();

    if (name == "proceed") {
        StreamSecured = true;
        AddLobbyLine(Registered ? "Logging in to the chat server..." : "Attempting to register with chat server...");
        return;
    }
    if (name == "success") {
        bRegister->setText("Logoff");
        const QByteArray notice = cbAlreadyRegistered->isChecked() ? "Login" : "Register";
        SendCentralServerMessage({notice, ebUserName->text().toUtf8(), mePassword->text().toUtf8()});
        AddLobbyLine("Chat server login successful!");
        if (!Xmpp->Private())
            AddLobbyLine(Xmpp->Secured()
                             ? "The chat connection is encrypted, but no authority vouches for the server's "
                               "certificate (" +
                                   QString::fromUtf8(Xmpp->UnverifiedReason()) +
                                   "): it is not private.  It goes on because \"Allow an unencrypted chat "
                                   "server\" is on."
                             : QString("The chat connection is not encrypted: what you say and the lobby's game "
                                       "commands cross in the clear.  It goes on because \"Allow an unencrypted "
                                       "chat server\" is on."));
        // The account exists now: the next log-in must not register it again.
        cbAlreadyRegistered->setChecked(true);
        Registered = true;
        return;
    }
    if (name == "stream:features") {
        // A new account is registered once the stream is encrypted, before
        // any authentication; never in the clear.
        if (registering && Stanza->TagExists("mechanisms") && !Stanza->TagExists("starttls")) {
            if (StreamSecured) {
                Xmpp->SendCommand("<iq type='get' id='reg1' to='" + XML_EscapeChars(Xmpp->Host()) + "'><query xmlns='" +
                                  NsRegister + "'/></iq>");
            } else {
                AddLobbyLine("The chat server offers no encryption, so no account is registered on it: the new "
                             "password would cross in the clear.");
                bxDisconnectClick();
            }
        }
        return;
    }
    if (name == "iq") {
        if (type == "result" && Query(Stanza, "jabber:iq:roster") && !RoomsJoined) {
            // Every account joins, whatever its roster holds.
            RoomsJoined = true;
            ShowChatServerPrivacy();
            lbLobbyOffline->hide();
            AddLobbyLine("Loading Chat...");
            Xmpp->JoinRoom("qtessdata");
            AddLobbyLine("Joining Games...");
            Xmpp->JoinRoom("tessarolde");
            gbFindGame->setEnabled(true);
            gbCreateGame->setEnabled(true);
            return;
        }
        if (type == "get" && HasChildNS(Stanza, "ping", "urn:xmpp:ping")) {
            SendCentralServerMessage({"Ping"});
            return;
        }
        if (!registering)
            return;
        TXMLTag *query = Query(Stanza, NsRegister);
        if (id == "reg1" && type == "result" && query) {
            if (query->TagExists("registered"))
                AddLobbyLine("The server says you are already registered!");
            else if (query->TagExists("username") && query->TagExists("password"))
                Xmpp->SendCommand("<iq type='set' id='reg2'><query xmlns='" + NsRegister + "'><username>" +
                                  XML_EscapeChars(OwnName().toUtf8()) + "</username><password>" +
                                  XML_EscapeChars(mePassword->text().toUtf8()) + "</password></query></iq>");
        } else if (id == "reg2" && type == "result") {
            AddLobbyLine("Chat server registration successful!");
            if (Xmpp->FMD5)
                Xmpp->SendMD5Auth();
            else if (Xmpp->FCramMD5)
                Xmpp->SendCramMD5Auth();
            else if (Xmpp->FPlain)
                Xmpp->SendPlainAuth();
            else
                AddLobbyLine("SASL authentication failed!");
        } else if (id == "reg2" && type == "error") {
            if (ErrorIs(Stanza, "conflict", "409", "cancel")) {
                AddLobbyLine("The server says the username you choose is already taken.  Please choose a new "
                             "username.");
                bRegister->setText("Logoff");
            } else if (ErrorIs(Stanza, "resource-constraint", "500", "wait")) {
                AddLobbyLine("The server says you have attempted to register too many usernames in too short a "
                             "period.  Please wait a while before registering a new username.");
                bRegister->setText("Logoff");
            }
        } else if (type == "result" && Stanza->TagExists("bind")) {
            Xmpp->FJID = Stanza->GetFirstTag("bind")->GetBasicText("jid");
            SessionRequested = true;
            Xmpp->BindingSession();
        } else if (type == "result" && SessionRequested) {
            // Set before the client sees this result, so it goes on by itself.
            SessionRequested = false;
            Xmpp->SetRegistered(true);
        }
        return;
    }
    if (name == "presence") {
        const QByteArray from = Stanza->GetAttribute("from");
        const int room = int(Xmpp->FRoomName.indexOf(BareAddress(from)));
        if (room >= 1 && type == "error") {
            RoomJoinRefused(room, Stanza);
            return;
        }
        if (room < 1 || !from.contains('/') || type == "subscribe")
            return;
        if (type.isEmpty() && RoomCreated(Stanza))
            // A new room stays locked to others until its owner accepts the
            // default configuration.
            Xmpp->SendCommand("<iq type='set' id='" + Xmpp->GenerateID() + "' to='" +
                              XML_EscapeChars(BareAddress(from)) + "'><query xmlns='" + NsMucOwner +
                              "'><x xmlns='jabber:x:data' type='submit'><field var='FORM_TYPE'><value>"
                              "http://jabber.org/protocol/muc#roomconfig</value></field><field "
                              "var='muc#roomconfig_whois'><value>anyone</value></field></x></query></iq>");
        const QByteArray member = RoomMemberName(from).toUtf8();
        const bool gameRoom = BareAddress(from).startsWith("qtessdata@");
        QList<QByteArray> &members = Xmpp->FNicksInRoom[room];
        const QByteArray account = BareAddress(MemberAddress(Stanza));
        SetRoomAccount(from, type == "unavailable" || !account.contains('@') ? QString() : QString::fromUtf8(account));
        // One row changes per presence: a crowded room costs the same per
        // member as an empty one.
        if (type == "unavailable") {
            const qsizetype at = FindMember(members, member);
            if (at >= 0) {
                members.removeAt(at);
                NickListRemoved(room, at);
            }
            if (!gameRoom)
                AddLobbyLine(ShownName(QString::fromUtf8(member)) + " has left the room");
            return;
        }
        for (const QByteArray &name : {OwnName().toUtf8(), member}) {
            const qsizetype at = InsertMember(members, name);
            if (at >= 0)
                NickListInserted(room, at);
            else if (room != nickListRoom_)
                SwitchNickList(room);
        }
        if (gameRoom)
            AddLobbyLine(ShownName(QString::fromUtf8(member)) + " has joined the room");
        return;
    }
    if (name == "message" && (type == "chat" || type == "groupchat")) {
        TXMLTag *body = Stanza->GetFirstTag("body");
        if (!body)
            return;
        const QByteArray text = body->Data();
        const QByteArray from = Stanza->GetAttribute("from");
        QString sender;
        if (type == "chat")
            sender = QString::fromUtf8(from.left(from.indexOf('@') < 0 ? from.size() : from.indexOf('@')));
        else
            sender = RoomMemberName(from);
        sender = ShownName(sender);
        const qsizetype begin = text.indexOf("BeginCommand");
        const qsizetype end = text.indexOf("EndCommand", begin < 0 ? 0 : begin);
        if (begin >= 0 && end >= 0) {
            // A replayed command was acted on when it first came. The sender
            // is the whole account (name and domain) as the server knows it:
            // in a room the member's real account; a member whose account the
            // room does not show sends none.
            // The server names the account in its own case; the sender's
            // typed spelling, which keys its frames, is its room nickname.
            const QString account = type == "chat" ? QString::fromUtf8(BareAddress(from)) : roomAccounts_.value(from);
            QStringList spellings;
            for (const QByteArray &member : roomMembersByAccount_.value(ChatAccountKey(account)))
                spellings << RoomMemberName(member);
            if (!Delayed(Stanza) && LobbyCommandReader && !account.isEmpty())
                LobbyCommandReader(text.mid(begin, end + 10 - begin), account, spellings);
            return;
        }
        // No more is read than the pane keeps of a line.
        const QString said = QString::fromUtf8(text.left(4 * qsizetype(MaxChatLineLength)));
        QString line;
        if (type == "chat")
            line = sender + " (private message): " + said;
        else if (text == "This room is not anonymous")
            return;
        else if (sender.isEmpty())
            line = said;
        else
            line = sender + ": " + said;
        // The room replays its recent lines at every join; they are not new.
        AddLobbyLine(Delayed(Stanza) ? HistoryMark(Stanza) + line : line);
    }
}
