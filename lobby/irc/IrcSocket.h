#pragma once
// The IRC client's connection: a TCP socket whose events (connected,
// received, error, lost) reach their handlers only while the owner polls it.
// Dialling does not wait: the owner polls and asks Connected().
#include <QByteArray>
#include <QObject>
#include <QString>
#include <functional>

class QTcpSocket;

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
    // Everything that has arrived.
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
