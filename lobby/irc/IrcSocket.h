#pragma once
// The IRC client's connection: a TCP socket whose events (connected,
// received, error, lost) reach their handlers only while the owner polls it.
// Dialling does not wait: the owner polls and asks Connected().
#include <QByteArray>
#include <QObject>
#include <QString>
#include <functional>

class QTcpSocket;

// The most one poll reads: a flood is handled a bite per turn of the event
// loop, and what waits beyond the socket's buffer waits at the server.
inline constexpr qint64 MaxIrcChunk = 8192;
inline constexpr qint64 IrcReadBufferSize = 1 << 20;

class TLIrcSocket : public QObject {
    Q_OBJECT
public:
    explicit TLIrcSocket(QObject *parent = nullptr);
    ~TLIrcSocket() override;

    std::function<void()> OnConnect;
    std::function<void()> OnReceive;
    std::function<void(const QString &msg)> OnError;
    std::function<void()> OnDisconnect;

    // Starts dialling; false when the address is empty or the port is 0.
    bool Connect(const QString &address, quint16 port);
    // Delivers the events that have arrived since the last call.
    void CallAction();
    bool Connected() const;
    // Queues text on the connection; 0 when it is not up.
    qint64 SendMessage(const QByteArray &text);
    // What has arrived, at most MaxIrcChunk bytes; the rest is delivered by
    // the next poll.
    QByteArray GetMessage();
    // Closes at once, without events.
    void Disconnect();

private:
    enum class Kind { Connect, Receive, Error, Disconnect };
    void post(Kind kind, const QString &message = QString());

    QTcpSocket *socket_ = nullptr;
    struct Event {
        Kind kind;
        QString message;
    };
    QList<Event> events_;
};
