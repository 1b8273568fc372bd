#pragma once
// The threads that carry the central server's connections. Each owns a share
// of them in an epoll set of its own: it reads each fairly (a bounded number
// of bytes per turn), passes the bytes through TLS, cuts out envelopes,
// relays frames between partners and writes what waits. Every other message
// goes to the server's own thread, one at a time per connection: the
// connection reads nothing further until the server has answered it.
#include "CentralLimits.h"
#include "TlsChannel.h"

#include <QByteArray>
#include <QElapsedTimer>
#include <QList>
#include <QString>
#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <unordered_map>
#include <vector>

class TRelayLoop;

struct TCentralConnection {
    // Fixed from the start.
    quint64 Id = 0;
    int Fd = -1;
    QString Address;
    // The per-address limits' key (see AddressKey), and for IPv6 the wider
    // network's (see NetworkKey; empty for IPv4).
    QString AddressKey, NetworkKey;
    QString Peer;
    TRelayLoop *Loop = nullptr;
    QElapsedTimer Since;

    // The owning loop's alone: the unread bytes, the message rate and the
    // bytes outside messages; the counts of the closing log line.
    QByteArray Buffer;
    double Tokens = 0;
    QElapsedTimer Refill;
    qint64 Junk = 0;
    enum class TTransport { Unknown, Plain, Tls } Transport = TTransport::Unknown;
    qint64 Messages = 0, Relayed = 0, Ignored = 0;
    // Messages received, for the server thread's idle time-out.
    std::atomic<qint64> Heard{0};

    // The server thread's alone.
    qint64 Opened = 0, LastHeard = 0, HeardSeen = 0;
    bool CheckedIn = false;
    // A password check for it is under way.
    bool Checking = false;

    // Under Lock, shared by every thread that writes to it.
    std::mutex Lock;
    std::unique_ptr<TTlsChannel> Tls;
    // Bytes for the wire not yet sent, and for a TLS connection what waits
    // to be enciphered with them (the writes of a turn in one record);
    // together bounded by MaxOutputBytes.
    QByteArray Out, Plain;
    // A message is with the server thread: nothing further is read.
    bool Held = false;
    // Waits in a loop's list of connections to write to at the end of its turn.
    bool Dirty = false;
    // The epoll events watched.
    unsigned Watched = 0;
    // Its socket is closed; or it is to be closed, for the reason given.
    bool Closed = false;
    QString Doom;
    // The checked-in user, and the partner its frames may go to (both name
    // each other); set by the server thread.
    QByteArray User;
    // The user name as its user typed it at the last check-in (User is the
    // account's key, in the case the chat server keeps names in).
    QByteArray Spelling;
    std::shared_ptr<TCentralConnection> Route;
    QByteArray RouteUser;
};
using TConnectionPtr = std::shared_ptr<TCentralConnection>;

// What every loop shares with the server: fixed once the loops run.
struct TRelayShared {
    TCentralLimits Limits;
    // The envelope pass phrase.
    QByteArray Key;
    QByteArray ForwardOk, ForwardRefused;
    const TTlsContext *Tls = nullptr;
    bool AllowPlain = false;
    std::atomic<qint64> RelayedTotal{0};
    // Called on a loop's thread; each hands over to the server's thread.
    std::function<void(const TConnectionPtr &, QList<QByteArray>)> Deliver;
    std::function<void(const TConnectionPtr &, QString)> Closed;
};

class TRelayLoop {
public:
    explicit TRelayLoop(TRelayShared &shared);
    // Stops the thread; the connections it still owns stay open (the
    // server closes them).
    ~TRelayLoop();
    TRelayLoop(const TRelayLoop &) = delete;
    TRelayLoop &operator=(const TRelayLoop &) = delete;

    void Start();
    void Stop();

    // Any thread: the loop takes the connection over.
    void Adopt(const TConnectionPtr &c);
    // Any thread: the server has answered the message it held.
    void Resume(const TConnectionPtr &c);

    // Any thread. Queues bytes for c (enciphered when it speaks TLS) and
    // writes them now, or at the end of the loop's turn on a loop's thread.
    // False when c is closed or closing, also when this would put more than
    // MaxOutputBytes in wait for it: it is then closed.
    static bool Write(const TConnectionPtr &c, const QByteArray &bytes);
    // One envelope: the fields, each followed by "|", enciphered.
    static QByteArray Envelope(const QList<QByteArray> &fields, const QByteArray &key);
    // Any thread: c is closed by its loop with this reason.
    static void Doom(const TConnectionPtr &c, const QString &reason);
    // Closes the socket where it is, for a stopped loop's connections.
    static void CloseNow(const TConnectionPtr &c);

private:
    void run();
    void post(std::function<void()> task);
    void runTasks();
    void flushDirty();
    void readFrom(const TConnectionPtr &c, bool hangUp);
    bool take(const TConnectionPtr &c, const char *data, qsizetype size);
    void parse(const TConnectionPtr &c);
    bool takeTokens(TCentralConnection &c, double cost);
    void handle(const TConnectionPtr &c, const QByteArray &cipherText);
    void forward(const TConnectionPtr &c, const QList<QByteArray> &f);
    void close(const TConnectionPtr &c, const QString &reason);
    static void flush(const TConnectionPtr &c);
    // Under c's lock: what waits for TLS goes into its output; false when
    // TLS failed.
    static bool encipher(TCentralConnection &c);
    static void watch(TCentralConnection &c);
    static void doomLocked(const TConnectionPtr &c, const QString &reason);

    TRelayShared &shared_;
    int epoll_ = -1;
    int wake_ = -1;
    std::thread thread_;
    std::atomic<bool> stopping_{false};
    std::mutex tasksLock_;
    std::vector<std::function<void()>> tasks_;
    // The loop thread's alone.
    std::unordered_map<quint64, TConnectionPtr> owned_;
    std::vector<TConnectionPtr> dirty_, closedThisTurn_;
    QByteArray chunk_;
};
