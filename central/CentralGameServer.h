#pragma once
// The central game server: players check in with their account, and a game
// whose players cannot reach each other directly is relayed through here.
// Messages travel in the lobby link's envelopes; the frames it relays are
// delivered unwrapped to the addressee's connection, and only between two
// players who have each named the other as their game partner.
#include "LoginThrottle.h"
#include "TlsChannel.h"

#include <QByteArray>
#include <QElapsedTimer>
#include <QHash>
#include <QHostAddress>
#include <QList>
#include <QObject>
#include <QString>
#include <functional>
#include <memory>

class QSocketNotifier;
class QTimer;
class TCentralListener;
class TAccountStore;
class TPasswordWorkers;

// The bounds the server keeps under load and abuse; FOLDER/central.ini
// section [Limits] may set each (see ReadCentralLimits).
struct TCentralLimits {
    int MaxConnections = 5000;
    int MaxConnectionsPerAddress = 20;
    // A connection must check in this soon after it opens.
    qint64 CheckInTimeoutMs = 30000;
    // A checked-in connection that sends nothing (the lobby pings every
    // minute) for this long is closed.
    qint64 IdleTimeoutMs = 300000;
    // Password hashing: threads and how many checks may wait for them.
    int PasswordWorkers = 2;
    int PasswordQueue = 64;
    // Failed log-ins per account and per address that cost no wait, and the
    // first and the longest wait after them.
    int FreeLogInFailures = 5;
    qint64 FirstBackOffMs = 1000;
    qint64 MaxBackOffMs = 300000;
};

class TCentralGameServer : public QObject {
    Q_OBJECT
public:
    TCentralGameServer(const QByteArray &envelopeKey, TAccountStore &accounts, QObject *parent = nullptr);
    TCentralGameServer(const QByteArray &envelopeKey, TAccountStore &accounts, const TCentralLimits &limits,
                       QObject *parent = nullptr);
    ~TCentralGameServer() override;

    // Bounds per connection: unread bytes of one unfinished message, the
    // message rate (a burst may reach twice the rate), and what may wait
    // unsent to a slow reader before relayed frames to it are refused.
    qsizetype MaxMessageBytes = 64 * 1024;
    int MessagesPerSecond = 1000;
    qint64 MaxPendingOutBytes = 1024 * 1024;

    // One line per closed connection, per limit that acts, and the start
    // and stop lines.
    std::function<void(const QString &)> OnLog;
    // The clock of the time-outs and back-offs in ms (tests may set it).
    std::function<qint64()> Now;

    // Connections start with a TLS handshake with this certificate and key
    // (see TTlsContext::Load). False with errorString() set when they
    // cannot be used.
    bool UseTls(const QString &certFile, const QString &keyFile);
    bool TlsEnabled() const { return tls_.Loaded(); }
    const TTlsContext &Tls() const { return tls_; }
    // Connections without TLS are served too (older copies of the program).
    // Without it and without a certificate, Listen refuses.
    bool AllowPlain = false;

    bool Listen(const QHostAddress &address, quint16 port);
    QString errorString() const;
    quint16 Port() const;
    // Closes every connection (each logs its line) and stops listening.
    void Stop();

    const TCentralLimits &Limits() const { return limits_; }
    int ConnectionCount() const { return int(connections_.size()); }
    int CheckedInCount() const { return int(users_.size()); }
    // Frames relayed since the start.
    qint64 RelayedCount() const { return relayedTotal_; }
    // Both users name the other as their game partner.
    bool InOneGame(const QByteArray &a, const QByteArray &b) const {
        return partners_.value(a) == b && partners_.value(b) == a;
    }
    // Password checks waiting for or running on the workers.
    int PendingChecks() const { return pendingChecks_; }

private:
    struct TConnection {
        quint64 Id = 0;
        // The connection's socket, non-blocking, and what could not be sent
        // to it yet.
        int Fd = -1;
        QByteArray Out;
        bool Broken = false;
        // Told by its first byte: a TLS handshake, else plain envelopes.
        enum class TTransport { Unknown, Plain, Tls } Transport = TTransport::Unknown;
        std::unique_ptr<TTlsChannel> Tls;
        QString Address;
        QString Peer;
        QByteArray Buffer;
        QByteArray User;
        QElapsedTimer Since;
        QElapsedTimer Refill;
        double Tokens = 0;
        // When it opened and last sent a message (ms of Now); whether it
        // has ever checked in.
        qint64 Opened = 0;
        qint64 LastHeard = 0;
        bool CheckedIn = false;
        // A password check is under way: its further messages wait.
        bool Waiting = false;
        qint64 Messages = 0;
        qint64 Relayed = 0;
        qint64 BadEnvelopes = 0;
    };
    // What a password check answers and does once it is done.
    enum class TCheck { CheckInLogin, CheckInRegister, LoginNotice, RegisterNotice };

    void accept(qintptr fd);
    bool admit(int fd, const QString &address);
    void events();
    void watch(TConnection *c);
    void read(TConnection *c);
    void write(TConnection *c, const QByteArray &bytes);
    void writeWire(TConnection *c, const QByteArray &bytes);
    // Takes bytes received: through TLS or as they are. False when the
    // connection was closed.
    bool take(TConnection *c, const char *data, qsizetype size);
    void flush(TConnection *c);
    void handle(TConnection *c, const QList<QByteArray> &fields);
    void startCheck(TConnection *c, TCheck kind, const QByteArray &user, const QByteArray &password);
    // verified: a stored hash was checked (else a new one was made).
    void finishCheck(TConnection *c, TCheck kind, const QByteArray &user, bool verified, bool ok,
                     const QByteArray &hash);
    void answer(TConnection *c, TCheck kind, bool ok, const QByteArray &text);
    void welcome(TConnection *c, TCheck kind, const QByteArray &user);
    void forward(TConnection *c, const QList<QByteArray> &f);
    QByteArray envelope(const QList<QByteArray> &fields) const;
    void send(TConnection *c, const QList<QByteArray> &fields);
    void bind(TConnection *c, const QByteArray &user);
    void unbind(TConnection *c);
    bool takeToken(TConnection *c);
    void sweep();
    void close(TConnection *c, const QString &reason);
    void log(const QString &line);
    // A limit's line, at most one per key every ten seconds with the count
    // of the times it acted meanwhile.
    void logLimit(const QString &key, const QString &line);
    qint64 now() const;

    // The text cipher's key (the envelope pass phrase), digested once.
    QByteArray keyDigest_;
    QByteArray forwardOk_, forwardRefused_;
    TAccountStore &accounts_;
    TCentralLimits limits_;
    TCentralListener *server_;
    TTlsContext tls_;
    QString error_;
    // Every connection's socket in one kernel event set, watched through one
    // notifier: the event loop's cost stays the same however many connect.
    int epoll_ = -1;
    QSocketNotifier *epollNotifier_;
    QTimer *sweep_;
    QElapsedTimer clock_;
    std::unique_ptr<TPasswordWorkers> workers_;
    TLoginThrottle accountFailures_;
    TLoginThrottle addressFailures_;
    QHash<int, TConnection *> connections_;
    QHash<quint64, TConnection *> byId_;
    QHash<QString, int> perAddress_;
    QHash<QByteArray, TConnection *> users_;
    // Each user's named game partner; a frame passes only between two users
    // who name each other.
    QHash<QByteArray, QByteArray> partners_;
    struct TLimitLog {
        qint64 At = -1;
        int Since = 0;
    };
    QHash<QString, TLimitLog> limitLog_;
    quint64 nextId_ = 1;
    int pendingChecks_ = 0;
    qint64 relayedTotal_ = 0;
};

class TIniFile;
// The limits from [Limits] of central.ini; missing or bad values keep the
// defaults. Keys: MaxConnections, MaxConnectionsPerAddress,
// CheckInTimeoutSeconds, IdleTimeoutSeconds, PasswordWorkers, PasswordQueue,
// FreeLogInFailures, FirstBackOffSeconds, MaxBackOffSeconds.
TCentralLimits ReadCentralLimits(const TIniFile &ini);
