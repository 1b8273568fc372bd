#pragma once
// A TCP connection whose events (accept, receive, error, disconnect) reach
// their handlers only while the owner polls it with CallAction, from a timer
// or a wait loop, or when OnArrival asks the owner to poll at once. One
// object either listens (and holds the connections it accepted) or dials out.
#include <QByteArray>
#include <QHostAddress>
#include <QList>
#include <QObject>
#include <QSslCertificate>
#include <QSslError>
#include <QString>
#include <functional>

class QTcpServer;
class QTcpSocket;

// How a dial through TLS checks the server it reaches.
struct TTlsCheck {
    // The name the certificate must carry; the dialled address when empty.
    QString PeerName;
    // Authorities trusted besides the system's.
    QList<QSslCertificate> ExtraAuthorities;
    // Asked inside the handshake when the authorities do not vouch for the
    // certificate (errors say why); true lets the handshake go on. Unset:
    // such a certificate ends the connection.
    std::function<bool(const QSslCertificate &certificate, const QList<QSslError> &errors)> Accept;
    // The connection is open and the handshake begins.
    std::function<void()> Reached;
};

class TLTcp : public QObject {
    Q_OBJECT
public:
    // One connection: the outgoing one, or one accepted by a listener.
    using Socket = QTcpSocket *;

    explicit TLTcp(QObject *parent = nullptr);
    ~TLTcp() override;

    // Handlers, called from CallAction (and from Connect's wait) only.
    std::function<void(Socket)> OnAccept;
    std::function<void(Socket)> OnReceive;
    std::function<void(const QString &msg, Socket)> OnError;
    std::function<void(Socket)> OnDisconnect;
    // The connection started by Dial is up.
    std::function<void(Socket)> OnConnect;
    // Events are waiting. Called from the event loop soon after they are
    // queued (never from inside the socket's own signal, so further data keeps
    // being announced while a handler lets events run), once per batch; the
    // owner polls now instead of on its next timer tick.
    std::function<void()> OnArrival;

    // Listens on ListenAddress: every local interface. False (and OnError on
    // the next poll) when it cannot. Port 0 lets the system pick one.
    bool Listen(quint16 port);
    // Tests keep their listeners to the loopback interface.
    QHostAddress ListenAddress = QHostAddress(QHostAddress::AnyIPv4);
    // The port the listener listens on (0 when it does not).
    quint16 ListeningPort() const;
    // Dials out and waits up to waitMs for the connection, delivering only
    // this connection's events meanwhile. True when it is up.
    bool Connect(const QString &address, quint16 port, int waitMs);
    // Dials out without waiting: OnConnect, or OnError, follows on a later
    // poll. The caller decides how long to wait.
    void Dial(const QString &address, quint16 port);
    // The same through TLS (1.2 or later): OnConnect follows once the
    // handshake is done and the server's certificate passed the check.
    void DialTls(const QString &address, quint16 port, const TTlsCheck &check);
    // A dial is under way and not connected yet.
    bool Dialling() const;
    // A TLS dial has its connection but not yet its handshake.
    bool Handshaking() const;
    // The outgoing connection runs through TLS, its handshake done.
    bool Encrypted() const;
    // The certificate the server of the outgoing TLS connection presented.
    QSslCertificate PeerCertificate() const;

    // Delivers the events that have arrived since the last call.
    void CallAction();

    // The outgoing connection is up (a listener: it is listening).
    bool Connected() const;
    bool Listening() const;
    // Accepted connections, oldest first.
    QList<Socket> Connections() const { return accepted_; }
    QString PeerAddress(Socket s) const;
    // The local port of the outgoing connection (0 without one).
    quint16 LocalPort() const;

    // Queues text on a connection (the outgoing one when s is null); returns
    // the number of bytes accepted.
    qint64 SendMessage(const QByteArray &text, Socket s = nullptr);
    // What may wait unsent on one connection, in bytes (0: no bound). A
    // connection that would hold more is given up as lost at once: nothing
    // more is written to it, and its OnOverflow, then its OnDisconnect,
    // follow on the next poll.
    qint64 MaxUnsentBytes = 0;
    std::function<void(Socket)> OnOverflow;
    // Bytes queued on the connections and not yet taken by the system.
    qint64 UnsentBytes() const;
    // Everything that has arrived on a connection.
    QByteArray GetMessage(Socket s = nullptr);
    // Closes at once: the outgoing connection, or the listener with every
    // connection it accepted. No events are delivered for it.
    void Disconnect(bool forced = true);
    // Closes one accepted connection without an event.
    void Drop(Socket s);

    // The wording of a refused dial.
    static QString RefusedMessage() { return QStringLiteral("Error on connect: connection refused"); }
    static QString TimedOutMessage() { return QStringLiteral("Error on connect: timed out"); }

private:
    enum class Kind { Accept, Receive, Error, Disconnect, Connect, Overflow };
    struct Event {
        Kind kind;
        Socket socket;
        QString message;
    };
    void watch(Socket s);
    void startDial(Socket s, const QString &address, quint16 port, const TTlsCheck *tls);
    void post(Kind kind, Socket s, const QString &message = QString());
    void forget(Socket s);
    void overflow(Socket s);
    QString errorText(Socket s) const;

    QTcpServer *server_ = nullptr;
    QTcpSocket *client_ = nullptr;
    QList<Socket> accepted_;
    QList<Event> events_;
    bool arrivalPosted_ = false;
};
