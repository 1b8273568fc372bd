/*
 * Carries the game's commands over polled sockets: a hub passes what one connection sends on to
 * the others, and a client hands received messages to TessaroldeCommand. A hosting program's own
 * client reaches its hub by loopback, so OnAc tells that connection from the other player's, and
 * only the latter goes into opponents_. An opponent's arrival or loss at the hub raises
 * GameLinkGeneration and is told to LinkWatch if there is one. The client dials either blocking,
 * through Run, or in the background, through Dial, where remoteDial_ marks a handshake still due.
 */
#include "GameSockets.h"

#include "GameLinkWatch.h"
#include "MainUnit.h"
#include "core/CardRules.h"
#include "core/Protocol.h"
#include "platform/Compat.h"

#include <QCoreApplication>
#include <QTcpSocket>

namespace {

// A port text that is not a number ends the program in the original; here it
// is a status line and the call returns.
bool portOf(TForm1 &form, const QString &text, quint16 &port) {
    try {
        // Throws on a text that is no port number; port then keeps its old value, and the caller
        // must stop on false.
        port = PortNumber(text);
        return true;
    } catch (const EConvertError &e) {
        form.AddChatLine(e.Message(), "Status");
        return false;
    }
}

// A link that took none of what waits for it is closed as a lost one.
void bound(TLTcp &link, TForm1 &form) {
    link.MaxUnsentBytes = MaxLinkOutputBytes;
    link.OnOverflow = [&form, &link](TLTcp::Socket) {
        // The shift turns bytes into whole MiB: 8388608 >> 20 is 8. A limit below 1 MiB would give
        // 0, so qMax shows at least 1.
        form.AddChatLine(QString("%1's table has not taken the last %2 MiB sent to it: the link is closed as a lost "
                                 "one, and the game goes on once it is back.")
                             .arg(form.PeerName())
                             .arg(qMax<qint64>(1, link.MaxUnsentBytes >> 20)),
                         "Status");
    };
}

} // namespace

qint64 GameLinkUnsentBytes(const TForm1 &form) {
    qint64 n = 0;
    // Either socket may still be null and then adds nothing.
    if (form.ClientSocket)
        n += form.ClientSocket->FCon.UnsentBytes();
    if (form.ServerSocket)
        n += form.ServerSocket->FCon.UnsentBytes();
    return n;
}

TLTCPServer::TLTCPServer(TForm1 &form) : form_(form) {
    bound(FCon, form);
    FCon.OnAccept = [this](TLTcp::Socket s) { OnAc(s); };
    FCon.OnReceive = [this](TLTcp::Socket s) { OnRe(s); };
    FCon.OnError = [this](const QString &msg, TLTcp::Socket) { OnEr(msg); };
    FCon.OnDisconnect = [this](TLTcp::Socket s) { OnDs(s); };
}

void TLTCPServer::Run(const QString &PortNumber) {
    quint16 port = 0;
    // The parameter hides the PortNumber function in here; portOf can still call it. A bad port
    // leaves the hub and opponents_ as they were.
    if (!portOf(form_, PortNumber, port))
        return;
    opponents_.clear();
    if (FCon.Listen(port))
        form_.AddChatLine("Server starting...", "Status");
}

void TLTCPServer::OnAc(TLTcp::Socket s) {
    const QString address = FCon.PeerAddress(s);
    // Goes by the position in the list: with MaxConnections 2, positions 0 and 1 stay and a third
    // connection, at position 2, is dropped.
    if (FCon.Connections().indexOf(s) >= MaxConnections) {
        FCon.Drop(s);
        form_.AddChatLine("Refused a connection from " + address + ": this game already has its two players.",
                          "Status");
        return;
    }
    // Every connection but this program's own loopback client is the other
    // player's.
    const bool own = address == "127.0.0.1" && form_.ClientSocket && form_.ClientSocket->FCon.Connected() &&
                     s->peerPort() == form_.ClientSocket->FCon.LocalPort();
    // An advertised game nobody has asked to join expects nobody on its port.
    if (!own && form_.AdvertAwaitingJoin && form_.AdvertAwaitingJoin()) {
        FCon.Drop(s);
        form_.AddChatLine("Someone at " + address +
                              " connected to your game's port before anyone asked to join the game; refused.",
                          "Status");
        return;
    }
    // The own client's greeting, once; another player on this machine is
    // another player, not a second greeting.
    if (own)
        form_.AddChatLine("Ready and waiting for players to connect...", "Status");
    else
        form_.AddChatLine("Connection accepted from " + address + ".", "Status");
    const QList<TLTcp::Socket> open = FCon.Connections();
    // Connections dropped without an event do not pass through OnDs, so their stale pointers are
    // weeded out here.
    opponents_.removeIf([&open](TLTcp::Socket o) { return !open.contains(o); });
    if (own)
        return;
    ++form_.GameLinkGeneration;
    opponents_.append(s);
    if (form_.LinkWatch)
        form_.LinkWatch->HubOpponentAccepted();
}

// Passes the bytes on unread to every connection but the sender. A host's own command thus goes
// from its loopback client through the hub to the joiner, and does not come back to the host.
void TLTCPServer::OnRe(TLTcp::Socket s) {
    const QByteArray m = FCon.GetMessage(s);
    if (m.isEmpty())
        return;
    for (TLTcp::Socket other : FCon.Connections()) {
        if (other == s)
            continue;
        const qint64 got = FCon.SendMessage(m, other);
        // A connection closed for what it left unread says so itself.
        if (got < m.size() && other->state() == QAbstractSocket::ConnectedState)
            form_.AddChatLine(
                "Unsuccessful send, wanted: " + QString::number(m.size()) + " got: " + QString::number(got), "Status");
    }
}

void TLTCPServer::OnEr(const QString &msg) {
    form_.AddChatLine(msg, "Status");
}

void TLTCPServer::DropOpponents() {
    // An entry may have closed already, so it is looked up among the open connections before it is
    // dropped.
    for (TLTcp::Socket s : std::as_const(opponents_))
        if (FCon.Connections().contains(s))
            FCon.Drop(s);
    opponents_.clear();
}

QString TLTCPServer::OpponentAddress() const {
    // New connections are appended, so searching from the end finds the newest one still open.
    for (qsizetype i = opponents_.size() - 1; i >= 0; --i)
        if (FCon.Connections().contains(opponents_[i]))
            return FCon.PeerAddress(opponents_[i]);
    return QString();
}

void TLTCPServer::OnDs(TLTcp::Socket s) {
    form_.AddChatLine("Lost connection.", "Status");
    // Only the other player's connections are in the list, so losing the program's own loopback
    // client gives the status line but no lost game link.
    if (opponents_.removeAll(s) > 0) {
        ++form_.GameLinkGeneration;
        if (form_.LinkWatch)
            form_.LinkWatch->HubOpponentLost();
    }
}

TLTCPClient::TLTCPClient(TForm1 &form) : form_(form) {
    bound(FCon, form);
    FCon.OnReceive = [this](TLTcp::Socket) { OnRe(); };
    FCon.OnError = [this](const QString &msg, TLTcp::Socket) { OnEr(msg); };
    FCon.OnDisconnect = [this](TLTcp::Socket) {
        // The status line and the controls come first, then the watch, which may start
        // reconnecting straight away.
        OnDs();
        if (form_.LinkWatch)
            form_.LinkWatch->ClientLost();
    };
    FCon.OnConnect = [this](TLTcp::Socket) { OnConnected(); };
}

bool TLTCPClient::beginDial(const QString &IPAddress, const QString &PortNumber, quint16 &port) {
    if (!portOf(form_, PortNumber, port)) {
        if (OnControlsUsable)
            OnControlsUsable(false);
        return false;
    }
    // A dial to another program (not this program's own hub) is where a
    // lost game link is dialled again.
    if (!form_.ServerSocket->FCon.Listening()) {
        form_.LastDialAddress = IPAddress;
        form_.LastDialPort = port;
    }
    // An address containing a colon is IPv6 and gets brackets, so that the port after it can be
    // told apart.
    if (IPAddress != "127.0.0.1")
        form_.AddChatLine("Connecting directly to the other table at " +
                              (IPAddress.contains(':') ? "[" + IPAddress + "]" : IPAddress) + ":" +
                              QString::number(port) + "...",
                          "Status");
    // Clears the mark of an earlier failure; OnEr sets it again if this dial fails.
    FQuit = false;
    return true;
}

void TLTCPClient::handshake() {
    form_.DirectConnect = true;
    form_.AddChatLine("Handshake complete.", "Status");
    if (OnHandshake)
        OnHandshake();
}

// Blocks for up to ConnectWaitMs, and handles pending events before it returns, so other handlers
// may have run by then.
void TLTCPClient::Run(const QString &IPAddress, const QString &PortNumber) {
    quint16 port = 0;
    if (!beginDial(IPAddress, PortNumber, port))
        return;
    if (!FCon.Connect(IPAddress, port, ConnectWaitMs)) {
        // Delivers the failure to OnEr, which sets FQuit.
        FCon.CallAction();
        return;
    }
    Connected();
    if (IPAddress != "127.0.0.1")
        handshake();
    QCoreApplication::processEvents();
}

void TLTCPClient::Connected() {
    ++form_.GameLinkGeneration;
    // A dial of the watch's own says hello once the watch takes the link back.
    if (form_.LinkWatch && !form_.LinkWatch->Down() && !form_.ServerSocket->FCon.Listening())
        form_.LinkWatch->SayHello();
}

void TLTCPClient::Dial(const QString &IPAddress, const QString &PortNumber) {
    quint16 port = 0;
    if (!beginDial(IPAddress, PortNumber, port))
        return;
    // Set before the dial starts, so OnConnected and OnEr find it whenever the outcome is
    // delivered.
    remoteDial_ = IPAddress != "127.0.0.1";
    FCon.Dial(IPAddress, port);
}

void TLTCPClient::OnConnected() {
    Connected();
    // False for a loopback dial and for the link watch's own dials, which therefore skip the
    // handshake. It is cleared first, so one dial gives one handshake.
    if (remoteDial_) {
        remoteDial_ = false;
        handshake();
    }
    if (OnDialled)
        OnDialled();
}

bool TLTCPClient::AbandonDial() {
    // After the handshake the mark is gone, so a connection in full use is not closed here.
    if (!remoteDial_)
        return false;
    remoteDial_ = false;
    FCon.Disconnect(true);
    return true;
}

void TLTCPClient::OnRe() {
    const QByteArray m = FCon.GetMessage();
    if (!m.isEmpty())
        form_.TessaroldeCommand(m);
}

void TLTCPClient::OnDs() {
    ++form_.GameLinkGeneration;
    form_.AddChatLine("Client lost connection.", "Status");
    ControlsUsableAgain();
}

void TLTCPClient::ControlsUsableAgain() {
    // True stands for a lost connection, where the joined-players list is emptied too; failed
    // dials pass false and leave it.
    if (OnControlsUsable)
        OnControlsUsable(true);
}

void TLTCPClient::OnEr(const QString &msg) {
    // These steps come before the quiet return below, so a failed dial of the link watch still
    // sets FQuit and frees the controls.
    FQuit = true;
    remoteDial_ = false;
    if (OnControlsUsable)
        OnControlsUsable(false);
    // A lost game link's own dials fail quietly: the link watch says what
    // it is doing, once.
    if (form_.LinkWatch && form_.LinkWatch->Down())
        return;
    // A refusal gets plain words in place of the socket's message, and the central server is
    // mentioned only while the lobby's direct-connect timer runs.
    if (msg == TLTcp::RefusedMessage()) {
        form_.AddChatLine("Could not connect directly.", "Status");
        if (OnDirectConnectTimerRunning && OnDirectConnectTimerRunning())
            form_.AddChatLine("Attempting to connect via the central server...", "Status");
    } else {
        form_.AddChatLine(msg, "Status");
    }
}
