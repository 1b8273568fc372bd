#pragma once
// The central game server: players check in with their account, and a game
// whose players cannot reach each other directly is relayed through here.
// Messages travel in the lobby link's envelopes; the frames it relays are
// delivered unwrapped to the addressee's connection.
#include <QByteArray>
#include <QElapsedTimer>
#include <QHash>
#include <QHostAddress>
#include <QList>
#include <QObject>
#include <QString>
#include <functional>

class QTcpServer;
class QTcpSocket;
class TAccountStore;

class TCentralGameServer : public QObject {
    Q_OBJECT
public:
    TCentralGameServer(const QByteArray &envelopeKey, TAccountStore &accounts, QObject *parent = nullptr);
    ~TCentralGameServer() override;

    // Bounds per connection: unread bytes of one unfinished message, the
    // message rate (a burst may reach twice the rate), and what may wait
    // unsent to a slow reader before relayed frames to it are refused.
    qsizetype MaxMessageBytes = 64 * 1024;
    int MessagesPerSecond = 1000;
    qint64 MaxPendingOutBytes = 1024 * 1024;

    // One line per closed connection (and the start and stop lines).
    std::function<void(const QString &)> OnLog;

    bool Listen(const QHostAddress &address, quint16 port);
    QString errorString() const;
    quint16 Port() const;
    // Closes every connection (each logs its line) and stops listening.
    void Stop();

    int ConnectionCount() const { return int(connections_.size()); }
    int CheckedInCount() const { return int(users_.size()); }
    // Frames relayed since the start.
    qint64 RelayedCount() const { return relayedTotal_; }

private:
    struct TConnection {
        QTcpSocket *Socket = nullptr;
        QString Peer;
        QByteArray Buffer;
        QByteArray User;
        QElapsedTimer Since;
        QElapsedTimer Refill;
        double Tokens = 0;
        qint64 Messages = 0;
        qint64 Relayed = 0;
        qint64 BadEnvelopes = 0;
    };

    void accept();
    void read(TConnection *c);
    void handle(TConnection *c, const QList<QByteArray> &fields);
    void checkIn(TConnection *c, const QList<QByteArray> &f);
    void forward(TConnection *c, const QList<QByteArray> &f);
    void send(TConnection *c, const QList<QByteArray> &fields);
    void bind(TConnection *c, const QByteArray &user);
    void unbind(TConnection *c);
    bool takeToken(TConnection *c);
    void close(TConnection *c, const QString &reason);
    void log(const QString &line);

    QByteArray key_;
    TAccountStore &accounts_;
    QTcpServer *server_;
    QHash<QTcpSocket *, TConnection *> connections_;
    QHash<QByteArray, TConnection *> users_;
    qint64 relayedTotal_ = 0;
};
