#pragma once
// The central game server: players check in with their account, and a game
// whose players cannot reach each other directly is relayed through here.
// Messages travel in the lobby link's envelopes; the frames it relays are
// delivered unwrapped to the addressee's connection, and only between two
// players who have each named the other as their game partner.
#include "CentralLimits.h"
#include "LoginThrottle.h"
#include "RelayLoop.h"
#include "TlsChannel.h"

#include <QByteArray>
#include <QElapsedTimer>
#include <QHash>
#include <QHostAddress>
#include <QList>
#include <QObject>
#include <QSet>
#include <QString>
#include <functional>
#include <memory>

class QTimer;
class TCentralListener;
class TAccountStore;
class TPasswordWorkers;
class TRelayLoop;

class TCentralGameServer : public QObject {
    Q_OBJECT
public:
    TCentralGameServer(const QByteArray &envelopeKey, TAccountStore &accounts, QObject *parent = nullptr);
    TCentralGameServer(const QByteArray &envelopeKey, TAccountStore &accounts, const TCentralLimits &limits,
                       QObject *parent = nullptr);
    ~TCentralGameServer() override;

    // One line per closed connection, per limit that acts, and the start
    // and stop lines; always on the server's thread.
    std::function<void(const QString &)> OnLog;
    // The clock of the time-outs and back-offs in ms (tests may set it);
    // read on the server's thread only.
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

    // Starts the relay threads and listens.
    bool Listen(const QHostAddress &address, quint16 port);
    QString errorString() const;
    quint16 Port() const;
    // Closes every connection (each logs its line) and stops listening.
    void Stop();

    const TCentralLimits &Limits() const { return shared_.Limits; }
    int ConnectionCount() const { return int(byId_.size()); }
    int CheckedInCount() const { return int(users_.size()); }
    // Frames relayed since the start.
    qint64 RelayedCount() const { return shared_.RelayedTotal.load(); }
    // Both users name the other as their game partner (names in any case).
    bool InOneGame(const QByteArray &a, const QByteArray &b) const;
    // Password checks waiting for or running on the workers.
    int PendingChecks() const { return pendingChecks_; }

private:
    // What a password check answers and does once it is done.
    enum class TCheck { CheckInLogin, CheckInRegister, LoginNotice, RegisterNotice };

    void accept(qintptr fd);
    bool admit(int fd, const QString &address, const QString &key, const QString &network);
    // Closes the connection that has not checked in and has been idle
    // longest, to make room for a new one; false when there is none.
    bool shed();
    void handle(const TConnectionPtr &c, const QList<QByteArray> &fields);
    // True when a password check now holds the connection.
    bool startCheck(const TConnectionPtr &c, TCheck kind, const QByteArray &user, const QByteArray &password);
    // verified: a stored hash was checked (else a new one was made); owner:
    // from the account's last good address.
    void finishCheck(const TConnectionPtr &c, TCheck kind, const QByteArray &user, bool verified, bool owner, bool ok,
                     const QByteArray &hash);
    void answer(const TConnectionPtr &c, TCheck kind, bool ok, const QByteArray &text);
    void welcome(const TConnectionPtr &c, TCheck kind, const QByteArray &user);
    QByteArray envelope(const QList<QByteArray> &fields) const;
    void send(const TConnectionPtr &c, const QList<QByteArray> &fields);
    void resume(const TConnectionPtr &c);
    void bind(const TConnectionPtr &c, const QByteArray &user);
    // The user's name as typed at the connection's check-in.
    static QByteArray spelling(const TConnectionPtr &c, const QByteArray &user);
    void unbind(const TConnectionPtr &c);
    void setPartner(const QByteArray &user, const QByteArray &partner);
    // Recomputes where the user's frames may go.
    void route(const QByteArray &user);
    void sweep();
    // A loop closed c: its bookkeeping and its line.
    void retire(const TConnectionPtr &c, const QString &reason);
    void log(const QString &line);
    // A limit's line, at most one per key every ten seconds with the count
    // of the times it acted meanwhile.
    void logLimit(const QString &key, const QString &line);
    // shown: the user's name as typed.
    void logBackOff(const QByteArray &user, const QByteArray &shown, qint64 accountWait, const QString &addressKey,
                    qint64 addressWait);
    qint64 now() const;

    TRelayShared shared_;
    TAccountStore &accounts_;
    TCentralListener *server_;
    TTlsContext tls_;
    QString error_;
    QTimer *sweep_;
    QElapsedTimer clock_;
    std::vector<std::unique_ptr<TRelayLoop>> loops_;
    size_t nextLoop_ = 0;
    std::unique_ptr<TPasswordWorkers> workers_;
    TLoginThrottle accountFailures_;
    TLoginThrottle addressFailures_;
    TLoginThrottle registrations_;
    QHash<quint64, TConnectionPtr> byId_;
    QHash<QString, int> perAddress_, perNetwork_;
    // Connections closed to make room whose loops have not retired them yet:
    // they no longer count against the cap.
    QSet<quint64> shedding_;
    QHash<QByteArray, TConnectionPtr> users_;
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
};
