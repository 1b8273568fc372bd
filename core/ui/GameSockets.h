#pragma once
// The game's two sockets: the relay hub a hosting program listens with, and
// the game client every program sends its commands through. Both are polled
// by the main window's 10 ms timers.
#include "platform/PolledSocket.h"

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

    // The hub serves its own program's client and one joiner.
    static constexpr int MaxConnections = 2;
    // Closes the other player's connections without an event: a link that
    // carries nothing is given up.
    void DropOpponents();
    // Where the other player's newest connection comes from ("" for none).
    QString OpponentAddress() const;

private:
    void OnAc(TLTcp::Socket s);
    void OnRe(TLTcp::Socket s);
    void OnEr(const QString &msg);
    void OnDs(TLTcp::Socket s);

    TForm1 &form_;
    // The other player's connections (not this program's own client).
    QList<TLTcp::Socket> opponents_;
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

    TForm1 &form_;
};
