#include "GameSockets.h"

#include "GameLinkWatch.h"
#include "core/CardRules.h"
#include "core/Protocol.h"
#include "core/ui/MainUnit.h"
#include "platform/Compat.h"
#include "session/GameSession.h"
#include "session/SeatCheck.h"

#include <QCoreApplication>
#include <QTcpSocket>
#include <utility>

namespace {

// A port text that is not a number ends the program in the original; here it
// is a status line and the call returns.
bool portOf(TForm1 &form, const QString &text, quint16 &port) {
    try {
        port = PortNumber(text);
        return true;
    } catch (const EConvertError &e) {
        form.AddChatLine(e.Message(), "Status");
        return false;
    }
}

// A first frame on the hub is a join token's proof or an older copy's first
// command: small. More without a whole frame is no table.
constexpr qsizetype MaxFirstFrameBytes = 4096;
const QString OlderJoinerQuestion = QStringLiteral("OlderJoiner");

// A link that took none of what waits for it is closed as a lost one.
void bound(TLTcp &link, TForm1 &form) {
    link.MaxUnsentBytes = MaxLinkOutputBytes;
    link.OnOverflow = [&form, &link](TLTcp::Socket) {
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
    if (!portOf(form_, PortNumber, port))
        return;
    opponents_.clear();
    waiting_.clear();
    own_ = nullptr;
    if (FCon.Listen(port))
        form_.AddChatLine("Server starting...", "Status");
}

void TLTCPServer::OnAc(TLTcp::Socket s) {
    const QString address = FCon.PeerAddress(s);
    const QList<TLTcp::Socket> open = FCon.Connections();
    opponents_.removeIf([&open](TLTcp::Socket o) { return !open.contains(o); });
    // Every connection but this program's own loopback client is the other
    // player's, or somebody else's.
    const bool own = address == "127.0.0.1" && form_.ClientSocket && form_.ClientSocket->FCon.Connected() &&
                     s->peerPort() == form_.ClientSocket->FCon.LocalPort();
    if (own) {
        own_ = s;
        toOwn_ = 0;
        form_.AddChatLine("Ready and waiting for players to connect...", "Status");
        return;
    }
    // Each refusal below closes the connection before anything it sent is read.
    const auto refuse = [&](const QString &line) {
        FCon.Drop(s);
        if (!line.isEmpty())
            sayRefusal(line);
    };
    TGameLinkWatch *watch = form_.LinkWatch;
    // The other player's table dialling again while its old connection
    // still seems open here (its end went without a word, and nothing has
    // come on it since): the old one is dead, the new one proves its seat.
    if (!opponents_.isEmpty() && watch && watch->OpponentGoneQuiet()) {
        for (TLTcp::Socket o : std::exchange(opponents_, {}))
            FCon.Drop(o);
        form_.ClientSocket->DiscardUpTo(toOwn_);
        watch->HubOpponentReplaced();
    }
    // This program's own client and one other player; a further dial while
    // the other table's return is being proven is its own older try.
    if (opponents_.size() >= MaxConnections - 1) {
        refuse(watch && watch->PartnerReturning()
                   ? QString()
                   : "Refused a connection from " + address + ": this game already has its two players.");
        return;
    }
    if (ExpectsJoiner()) {
        if (waiting_.size() >= MaxWaitingJoins) {
            refuse("Refused a connection from " + address + ": " + joiner_ + " is joining your game.");
            return;
        }
        // Only the joiner the lobby accepted can answer this.
        TWaitingJoin w;
        w.Socket = s;
        w.Nonce = RandomHex(16);
        w.Since.start();
        waiting_.append(w);
        FCon.SendMessage(CommandFrame(0, "SeatJoinNonce|" + w.Nonce + "|", form_.Passphrases.PeerCommandPassphrase), s);
        return;
    }
    // An advertised game nobody has asked to join expects nobody on its port.
    if (form_.AdvertAwaitingJoin && form_.AdvertAwaitingJoin()) {
        refuse("Someone at " + address +
               " connected to your game's port before anyone asked to join the game; refused.");
        return;
    }
    if (form_.LinkWatch && !form_.LinkWatch->HubTakesConnection()) {
        refuse("Someone at " + address +
               " connected to your game's port while your game runs through the central server; refused.");
        return;
    }
    admit(s);
}

void TLTCPServer::admit(TLTcp::Socket s, const QByteArray &already) {
    // Another player on this machine is another player too (the own client
    // alone is greeted "Ready and waiting..."); the other player's table
    // coming back to a game is said by the game's link watch.
    if (!form_.LinkWatch || !form_.LinkWatch->InGame())
        form_.AddChatLine("Connection accepted from " + FCon.PeerAddress(s) + ".", "Status");
    // Whatever the hub passed on before came from a connection that is gone.
    form_.ClientSocket->DiscardUpTo(toOwn_);
    ++form_.GameLinkGeneration;
    opponents_.append(s);
    if (form_.LinkWatch)
        form_.LinkWatch->HubOpponentAccepted();
    if (!already.isEmpty())
        toOwn(already);
}

void TLTCPServer::toOwn(const QByteArray &bytes) {
    if (!own_ || !FCon.Connections().contains(own_))
        return;
    const qint64 got = FCon.SendMessage(bytes, own_);
    toOwn_ += qMax<qint64>(got, 0);
    if (got < bytes.size())
        form_.AddChatLine(
            "Unsuccessful send, wanted: " + QString::number(bytes.size()) + " got: " + QString::number(got), "Status");
}

void TLTCPServer::OnRe(TLTcp::Socket s) {
    const QByteArray m = FCon.GetMessage(s);
    if (m.isEmpty())
        return;
    if (TWaitingJoin *w = waitingJoin(s)) {
        readWaitingJoin(*w, m);
        return;
    }
    if (opponents_.contains(s)) {
        toOwn(m);
        return;
    }
    if (s != own_)
        return;
    for (TLTcp::Socket other : std::as_const(opponents_)) {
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
    for (TLTcp::Socket s : std::as_const(opponents_))
        if (FCon.Connections().contains(s))
            FCon.Drop(s);
    opponents_.clear();
    // What they sent and this program has not read yet goes with them.
    form_.ClientSocket->DiscardUpTo(toOwn_);
}

QString TLTCPServer::OpponentAddress() const {
    for (qsizetype i = opponents_.size() - 1; i >= 0; --i)
        if (FCon.Connections().contains(opponents_[i]))
            return FCon.PeerAddress(opponents_[i]);
    return QString();
}

void TLTCPServer::OnDs(TLTcp::Socket s) {
    if (waitingJoin(s)) {
        waiting_.removeIf([s](const TWaitingJoin &w) { return w.Socket == s; });
        return;
    }
    if (s == own_)
        own_ = nullptr;
    if (opponents_.removeAll(s) == 0)
        return;
    ++form_.GameLinkGeneration;
    form_.ClientSocket->DiscardUpTo(toOwn_);
    // A game's link says itself what the loss means.
    if (form_.LinkWatch && form_.LinkWatch->InGame())
        form_.LinkWatch->HubOpponentLost();
    else
        form_.AddChatLine("The other table's connection to yours closed.", "Status");
}

// ---------------------------------------------------------------------------
// The joiner a lobby accepted

void TLTCPServer::ExpectJoiner(const QString &joiner, const QByteArray &token) {
    ForgetJoiner();
    joiner_ = joiner;
    joinToken_ = token;
}

void TLTCPServer::ForgetJoiner() {
    joinToken_.clear();
    form_.ClosePeerQuestion(OlderJoinerQuestion);
    const QList<TWaitingJoin> waiting = std::exchange(waiting_, {});
    for (const TWaitingJoin &w : waiting)
        if (FCon.Connections().contains(w.Socket))
            FCon.Drop(w.Socket);
}

TLTCPServer::TWaitingJoin *TLTCPServer::waitingJoin(TLTcp::Socket s) {
    for (TWaitingJoin &w : waiting_)
        if (w.Socket == s)
            return &w;
    return nullptr;
}

void TLTCPServer::Tick() {
    QList<TLTcp::Socket> late;
    for (const TWaitingJoin &w : std::as_const(waiting_))
        if (!w.Asking && w.Since.elapsed() > JoinProofWaitMs)
            late.append(w.Socket);
    for (TLTcp::Socket s : std::as_const(late))
        refuseWaitingJoin(s, "it did not show " + joiner_ + "'s join token in time");
    if (refusalMinute_.isValid() && refusalMinute_.elapsed() >= RefusalFoldMs)
        sayFoldedRefusals();
}

void TLTCPServer::sayRefusal(const QString &line) {
    if (!refusalMinute_.isValid())
        refusalMinute_.start();
    if (refusalsSaid_ >= RefusalLinesPerMinute) {
        ++refusalsFolded_;
        return;
    }
    ++refusalsSaid_;
    form_.AddChatLine(line, "Status");
}

void TLTCPServer::sayFoldedRefusals() {
    refusalMinute_.invalidate();
    refusalsSaid_ = 0;
    if (refusalsFolded_ > 0)
        form_.AddChatLine("Refused " + QString::number(refusalsFolded_) +
                              (refusalsFolded_ == 1 ? " more connection" : " more connections") +
                              " to your game's port in the last minute.",
                          "Status");
    refusalsFolded_ = 0;
}

void TLTCPServer::refuseWaitingJoin(TLTcp::Socket s, const QString &why) {
    const QString address = FCon.PeerAddress(s);
    waiting_.removeIf([s](const TWaitingJoin &w) { return w.Socket == s; });
    if (FCon.Connections().contains(s))
        FCon.Drop(s);
    sayRefusal("Refused a connection from " + address + ": " + why + ".  Still waiting for " + joiner_ + ".");
}

void TLTCPServer::readWaitingJoin(TWaitingJoin &w, const QByteArray &bytes) {
    w.Received += bytes;
    if (w.Asking) {
        // Kept for the player's answer; a copy that has said this much
        // without an answer is no table waiting politely.
        if (w.Received.size() > MaxReceiveBuffer)
            refuseWaitingJoin(w.Socket, "it sent too much while you were asked about it");
        return;
    }
    w.Uncut += bytes;
    QByteArray cipher;
    const TFrameCut cut = CutFrame(w.Uncut, cipher);
    if (cut == TFrameCut::None) {
        if (w.Uncut.size() > MaxFirstFrameBytes)
            refuseWaitingJoin(w.Socket, "it sent no join token");
        return;
    }
    qint32 packet = 0;
    QByteArray payload;
    if (cut == TFrameCut::Garbage || !DecodeFrame(cipher, form_.Passphrases.PeerCommandPassphrase, packet, payload)) {
        refuseWaitingJoin(w.Socket, "what it sent is no game command");
        return;
    }
    const QList<QByteArray> f = SplitFields(payload);
    if (f.value(0) == "SeatJoin") {
        if (!SameProof(f.value(1), JoinTokenProof(joinToken_, w.Nonce))) {
            refuseWaitingJoin(w.Socket, "it did not show " + joiner_ + "'s join token");
            return;
        }
        seatJoiner(w.Socket, w.Uncut);
        return;
    }
    // A copy that speaks the session knows the token; one that does not
    // may be an older copy, which the player may let in.
    if (IsSessionControl(payload)) {
        refuseWaitingJoin(w.Socket, "it did not show " + joiner_ + "'s join token");
        return;
    }
    w.Asking = true;
    askAboutOlderJoiner(w.Socket);
}

void TLTCPServer::askAboutOlderJoiner(TLTcp::Socket s) {
    const QString address = FCon.PeerAddress(s);
    form_.AddChatLine("Someone at " + address + " connected to your game as " + joiner_ + " without the join token " +
                          joiner_ +
                          "'s copy was given.  Nothing of your table goes to "
                          "it unless you let it in.",
                      "Status");
    form_.AskPeerQuestion(OlderJoinerQuestion, "Someone Joins as " + joiner_,
                          "Someone at " + address + " has connected to your game as " + joiner_ +
                              ", with a copy of the program that cannot show the join token " + joiner_ +
                              "'s copy was given (copies from before join tokens cannot).\n\nLet it take " + joiner_ +
                              "'s seat?  Nothing of your table goes to it unless you say yes.",
                          [this, s](bool yes) {
                              TWaitingJoin *w = waitingJoin(s);
                              if (!w || !w->Asking || joinToken_.isEmpty())
                                  return;
                              if (!yes) {
                                  refuseWaitingJoin(s, "you did not let it in");
                                  return;
                              }
                              seatJoiner(s, w->Received);
                          });
}

void TLTCPServer::seatJoiner(TLTcp::Socket s, QByteArray bytes) {
    // The token served: the seat is taken, and nobody else is let in by it.
    joinToken_.clear();
    form_.ClosePeerQuestion(OlderJoinerQuestion);
    for (const TWaitingJoin &other : std::exchange(waiting_, {}))
        if (other.Socket != s && FCon.Connections().contains(other.Socket))
            FCon.Drop(other.Socket);
    admit(s, bytes);
    if (OnJoinerPresented)
        OnJoinerPresented();
}

TLTCPClient::TLTCPClient(TForm1 &form) : form_(form) {
    bound(FCon, form);
    FCon.OnReceive = [this](TLTcp::Socket) { OnRe(); };
    FCon.OnError = [this](const QString &msg, TLTcp::Socket) { OnEr(msg); };
    FCon.OnDisconnect = [this](TLTcp::Socket) {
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
    if (IPAddress != "127.0.0.1")
        form_.AddChatLine("Connecting directly to the other table at " +
                              (IPAddress.contains(':') ? "[" + IPAddress + "]" : IPAddress) + ":" +
                              QString::number(port) + "...",
                          "Status");
    FQuit = false;
    dialSaysFailure_ = true;
    return true;
}

void TLTCPClient::handshake() {
    form_.DirectConnect = true;
    form_.AddChatLine("Handshake complete.", "Status");
    if (OnHandshake)
        OnHandshake();
}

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
    received_ = discardUntil_ = 0;
    dialSaysFailure_ = false;
    // A dial of the watch's own says hello once the watch takes the link back.
    if (form_.LinkWatch && !form_.LinkWatch->Down() && !form_.ServerSocket->FCon.Listening())
        form_.LinkWatch->SayHello();
}

void TLTCPClient::Dial(const QString &IPAddress, const QString &PortNumber) {
    quint16 port = 0;
    if (!beginDial(IPAddress, PortNumber, port))
        return;
    remoteDial_ = IPAddress != "127.0.0.1";
    FCon.Dial(IPAddress, port);
}

void TLTCPClient::OnConnected() {
    Connected();
    if (remoteDial_) {
        remoteDial_ = false;
        handshake();
    }
    if (OnDialled)
        OnDialled();
}

bool TLTCPClient::AbandonDial() {
    if (!remoteDial_)
        return false;
    remoteDial_ = false;
    FCon.Disconnect(true);
    return true;
}

void TLTCPClient::OnRe() {
    QByteArray m = FCon.GetMessage();
    const qint64 from = received_;
    received_ += m.size();
    if (discardUntil_ > from)
        m = m.mid(qMin<qint64>(discardUntil_ - from, m.size()));
    if (!m.isEmpty())
        form_.TessaroldeCommand(m);
}

void TLTCPClient::DiscardUpTo(qint64 count) {
    discardUntil_ = qMax(discardUntil_, count);
}

void TLTCPClient::SendFrame(const QByteArray &frame) {
    if (!joinToken_.isEmpty()) {
        waitingFrames_.append(frame);
        return;
    }
    FCon.SendMessage(frame);
}

void TLTCPClient::ShowJoinToken(const QByteArray &token) {
    joinToken_ = token;
    waitingFrames_.clear();
}

void TLTCPClient::JoinNonce(const QByteArray &nonce) {
    // Only the join this side was given a token for, once, and only a nonce
    // the hub could have made.
    if (joinToken_.isEmpty() || !FCon.Connected() || !IsHexText(QString::fromLatin1(nonce), 32, 64))
        return;
    FCon.SendMessage(CommandFrame(0, "SeatJoin|" + JoinTokenProof(joinToken_, nonce) + "|",
                                  form_.Passphrases.PeerCommandPassphrase));
    joinToken_.clear();
    for (const QByteArray &frame : std::exchange(waitingFrames_, {}))
        FCon.SendMessage(frame);
}

void TLTCPClient::OnDs() {
    ++form_.GameLinkGeneration;
    // A join whose connection closed before the token was shown is over.
    joinToken_.clear();
    waitingFrames_.clear();
    // A game's link says itself what the loss means, once; its own dials
    // that fail are its business.
    if (!form_.LinkWatch || !(form_.LinkWatch->InGame() || form_.LinkWatch->Down()))
        form_.AddChatLine("The connection to the other table closed.", "Status");
    ControlsUsableAgain();
}

void TLTCPClient::ControlsUsableAgain() {
    if (OnControlsUsable)
        OnControlsUsable(true);
}

void TLTCPClient::OnEr(const QString &msg) {
    FQuit = true;
    remoteDial_ = false;
    if (OnControlsUsable)
        OnControlsUsable(false);
    // A lost game link's own dials fail quietly: the link watch says what
    // it is doing, once. Its dials go on after the link came back another
    // way, and one of them failing then says nothing either.
    const bool says = dialSaysFailure_;
    dialSaysFailure_ = false;
    if (!says || (form_.LinkWatch && form_.LinkWatch->Down()))
        return;
    if (msg == TLTcp::RefusedMessage()) {
        form_.AddChatLine("Could not connect directly.", "Status");
        if (OnDirectConnectTimerRunning && OnDirectConnectTimerRunning())
            form_.AddChatLine("Attempting to connect via the central server...", "Status");
    } else if (msg == TLTcp::TimedOutMessage()) {
        form_.AddChatLine("Could not connect directly: the other table did not answer.", "Status");
    } else {
        form_.AddChatLine("Could not connect directly: " + msg, "Status");
    }
}
