#pragma once
// The game's two sockets: the relay hub a hosting program listens with, and
// the game client every program sends its commands through. Both are polled
// by the main window's 10 ms timers.
#include "platform/PolledSocket.h"

#include <QElapsedTimer>
#include <QString>
#include <functional>

class TForm1;

// Bytes written to the game link (the client, and the hub's connections)
// that are still waiting in this program to be sent.
qint64 GameLinkUnsentBytes(const TForm1 &form);

// A game link is up: the relay's link to the central server in a relayed
// game, else the game client (dialled, or looped back to the own hub); or a
// game's link is lost and being got back, so that what is sent now goes
// later (or is said not to reach the other table). Every command that needs
// the other table waits for it.
bool GameLinkUp(const TForm1 &form);

class TLTCPServer {
public:
    explicit TLTCPServer(TForm1 &form);
    virtual ~TLTCPServer() = default;

    TLTcp FCon;

    void Run(const QString &PortNumber);

    // The hub serves its own program's client and one joiner: it passes
    // what each sends to the other, and nothing of a connection it has not
    // taken for the other seat.
    static constexpr int MaxConnections = 2;
    // Closes the other player's connections without an event: a link that
    // carries nothing is given up.
    void DropOpponents();
    // Where the other player's newest connection comes from ("" for none).
    QString OpponentAddress() const;

    // A lobby accepted joiner's request and gave it token: until it comes,
    // a connection is taken only if the first frame it sends shows the
    // token, bound to the nonce the hub sends it first ("SeatJoinNonce|");
    // one that does not gets nothing more and is closed. The token serves
    // once. A connection that speaks like an older copy (which cannot show
    // it) is taken only if the player says so.
    void ExpectJoiner(const QString &joiner, const QByteArray &token);
    // The join ended otherwise: no token is awaited; waiting connections close.
    void ForgetJoiner();
    bool ExpectsJoiner() const { return !joinToken_.isEmpty(); }
    // The joiner has shown its token and has the seat (set by the lobby).
    std::function<void()> OnJoinerPresented;
    // How long a connection has to show it, and how many may try at once.
    int JoinProofWaitMs = 10000;
    static constexpr int MaxWaitingJoins = 8;
    // Closes the connections whose time to show the token is up, and says
    // how many refusals a minute of them folded.
    void Tick();
    // Refusals of connections to the game's port: the first few of a minute
    // are said, the rest are counted and said as one line when the minute is
    // up, so a flood of dials does not flood the pane.
    int RefusalFoldMs = 60000;
    int RefusalLinesPerMinute = 3;

private:
    void sayRefusal(const QString &line);
    void sayFoldedRefusals();
    QElapsedTimer refusalMinute_;
    int refusalsSaid_ = 0;
    int refusalsFolded_ = 0;
    void OnAc(TLTcp::Socket s);
    void OnRe(TLTcp::Socket s);
    void OnEr(const QString &msg);
    void OnDs(TLTcp::Socket s);
    // The connection has the other seat: what it sends reaches this program.
    void admit(TLTcp::Socket s, const QByteArray &already = QByteArray());
    // Passes bytes from the other seat to this program's own client.
    void toOwn(const QByteArray &bytes);
    // A connection that may yet show the join token.
    struct TWaitingJoin {
        TLTcp::Socket Socket = nullptr;
        QByteArray Nonce;
        // Everything it sent, and what is not cut into frames yet.
        QByteArray Received, Uncut;
        QElapsedTimer Since;
        // The player is asked whether to let it in.
        bool Asking = false;
    };
    void readWaitingJoin(TWaitingJoin &w, const QByteArray &bytes);
    void refuseWaitingJoin(TLTcp::Socket s, const QString &why);
    void askAboutOlderJoiner(TLTcp::Socket s);
    // The joiner has the seat; bytes: what it sent that this program reads.
    void seatJoiner(TLTcp::Socket s, QByteArray bytes);
    TWaitingJoin *waitingJoin(TLTcp::Socket s);

    TForm1 &form_;
    // This program's own client, and the other player's connections.
    TLTcp::Socket own_ = nullptr;
    QList<TLTcp::Socket> opponents_;
    // Bytes passed to the own client on its connection so far.
    qint64 toOwn_ = 0;
    QByteArray joinToken_;
    QString joiner_;
    QList<TWaitingJoin> waiting_;
};

class TLTCPClient {
public:
    explicit TLTCPClient(TForm1 &form);
    virtual ~TLTCPClient() = default;

    bool FQuit = false;
    TLTcp FCon;

    void Run(const QString &IPAddress, const QString &PortNumber);
    // Dials without waiting: the window goes on meanwhile. A connection to a
    // remote address then completes as Run's does, on a later poll; a
    // failure reaches OnEr.
    void Dial(const QString &IPAddress, const QString &PortNumber);
    // Gives up a remote dial that has not completed its handshake yet (also
    // one whose connection is up but not yet delivered). True when there was one.
    bool AbandonDial();

    // How long Run waits for a connection before giving up.
    int ConnectWaitMs = 10000;
    // Set by the New Game dialog: the connection controls become usable again
    // (after a lost connection also with the joined-players list emptied).
    std::function<void(bool lost)> OnControlsUsable;
    // Set by the lobby: the direct-connect completion after a handshake.
    std::function<void()> OnHandshake;
    // A connection started by Dial is up (a remote one after its handshake).
    std::function<void()> OnDialled;
    // Set by the lobby: whether its direct-connect timer is running.
    std::function<bool()> OnDirectConnectTimerRunning;

    // The disconnect handling: said, and the connection controls usable again.
    void OnDs();
    // The controls usable again after a close that was said otherwise (the
    // other player left).
    void ControlsUsableAgain();
    // A connection to another program is up (not this host's own loopback):
    // the session says hello on it.
    void Connected();

    // Writes a frame on the connection; while a join token is to be shown,
    // frames wait until it has been.
    void SendFrame(const QByteArray &frame);
    // A lobby join whose host gave a token: the next connection shows it in
    // its first frame, bound to the nonce the host's hub sends, and sends
    // nothing before. Empty: nothing to show (an older host).
    void ShowJoinToken(const QByteArray &token);
    // The host's hub sent its nonce ("SeatJoinNonce|"): the token goes,
    // then what waited.
    void JoinNonce(const QByteArray &nonce);
    // The bytes this program's own hub had passed to this connection up to
    // count belong to a link that is gone: they are not read.
    void DiscardUpTo(qint64 count);

private:
    void OnRe();
    void OnEr(const QString &msg);
    void OnConnected();
    // The port, the dial to remember and the first status line of a dial;
    // false (and the controls usable again) when the port is no number.
    bool beginDial(const QString &IPAddress, const QString &PortNumber, quint16 &port);
    // A remote host answered: the game is direct.
    void handshake();
    // A remote dial started by Dial awaits its handshake.
    bool remoteDial_ = false;
    // The player's (or the lobby's) dial is under way: its failure is said.
    bool dialSaysFailure_ = false;
    // The join token to show on the next connection, and the frames that
    // wait for it to be shown.
    QByteArray joinToken_;
    QList<QByteArray> waitingFrames_;
    // Bytes read on this connection, and how many of them are not taken.
    qint64 received_ = 0, discardUntil_ = 0;

    TForm1 &form_;
};
