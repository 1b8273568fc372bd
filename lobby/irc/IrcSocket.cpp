/*
 * Qt's socket signals are turned into queued events, and CallAction later hands them to the
 * handlers in the order they came, so no handler runs from inside a socket signal. The bytes stay
 * in the socket until GetMessage reads them; the queue merely notes that some are waiting. A
 * handler may itself close or redial the connection, which is why socket_ is looked at again after
 * callbacks.
 */
#include "IrcSocket.h"

#include <QTcpSocket>

TLIrcSocket::TLIrcSocket(QObject *parent) : QObject(parent) {}

TLIrcSocket::~TLIrcSocket() {
    Disconnect();
}

void TLIrcSocket::post(Kind kind, const QString &message) {
    // One pending receive is enough: it reads everything.
    if (kind == Kind::Receive)
        for (const Event &e : events_)
            if (e.kind == Kind::Receive)
                return;
    events_.append({kind, message});
}

bool TLIrcSocket::Connect(const QString &address, quint16 port) {
    // The former connection is dropped even when the new address then turns out to be unusable.
    Disconnect();
    if (address.trimmed().isEmpty() || port == 0)
        return false;
    socket_ = new QTcpSocket(this);
    socket_->setReadBufferSize(IrcReadBufferSize);
    QTcpSocket *s = socket_;
    connect(s, &QTcpSocket::connected, this, [this] { post(Kind::Connect); });
    connect(s, &QTcpSocket::readyRead, this, [this] { post(Kind::Receive); });
    connect(s, &QTcpSocket::disconnected, this, [this] { post(Kind::Disconnect); });
    connect(s, &QTcpSocket::errorOccurred, this, [this, s](QAbstractSocket::SocketError e) {
        if (e == QAbstractSocket::RemoteHostClosedError)
            return; // reported as a disconnect
        post(Kind::Error, s->errorString());
        // A dial that failed never reports a disconnect of its own.
        if (s->state() != QAbstractSocket::ConnectedState)
            post(Kind::Disconnect);
    });
    // Dialling comes after the signals are connected, so that an early failure is queued as well.
    socket_->connectToHost(address, port);
    return true;
}

void TLIrcSocket::CallAction() {
    while (!events_.isEmpty()) {
        // The event is taken out before its handler runs, since a handler that calls Disconnect
        // empties the list.
        const Event e = events_.takeFirst();
        switch (e.kind) {
        case Kind::Connect:
            if (OnConnect)
                OnConnect();
            break;
        case Kind::Receive:
            if (OnReceive)
                OnReceive();
            break;
        case Kind::Error:
            if (OnError)
                OnError(e.message);
            break;
        case Kind::Disconnect:
            if (socket_) {
                // Text that came with the close is still read first, a bite
                // per poll.
                if (socket_->bytesAvailable() > 0 && OnReceive) {
                    OnReceive();
                    // With 20000 bytes waiting and one GetMessage per call, three polls read 8192,
                    // 8192 and 3616 bytes, and the third closes the connection.
                    if (socket_ && socket_->bytesAvailable() > 0) {
                        events_.prepend(e);
                        return;
                    }
                }
                if (!socket_)
                    break;
                // The order matters: signals are cut so the old socket posts nothing more, and
                // socket_ is null before OnDisconnect, so that handler may dial again. The clear
                // also drops a second Disconnect queued for the same socket.
                socket_->disconnect(this);
                socket_->deleteLater();
                socket_ = nullptr;
                events_.clear();
                if (OnDisconnect)
                    OnDisconnect();
            }
            return;
        }
    }
    // More than one bite had arrived.
    if (socket_ && socket_->bytesAvailable() > 0)
        post(Kind::Receive);
}

bool TLIrcSocket::Connected() const {
    return socket_ && socket_->state() == QAbstractSocket::ConnectedState;
}

qint64 TLIrcSocket::SendMessage(const QByteArray &text) {
    if (!Connected())
        return 0;
    // The count is what Qt took into its buffer, not what the server has received; a failed write
    // gives -1, turned into 0.
    const qint64 n = socket_->write(text);
    socket_->flush();
    return qMax<qint64>(n, 0);
}

QByteArray TLIrcSocket::GetMessage() {
    return socket_ ? socket_->read(MaxIrcChunk) : QByteArray();
}

void TLIrcSocket::Disconnect() {
    events_.clear();
    if (!socket_)
        return;
    // Cut the signals first: abort() would otherwise report a disconnect and post an event.
    socket_->disconnect(this);
    socket_->abort();
    socket_->deleteLater();
    socket_ = nullptr;
}
