/*
 * Turns socket signals into queued events that CallAction later hands to the handlers one at a
 * time. Listen, Connect, Dial and DialTls each start with Disconnect, so an object has one role at
 * a time, and each socket goes through watch, which ties its signals to post. The queue holds bare
 * socket pointers, so whatever gives a socket up must also deal with its queued events; client_,
 * accepted_ and events_ have to change together. Sockets are released with deleteLater, which
 * keeps a pointer usable while a handler is still running with it.
 */
#include "PolledSocket.h"

#include <QHostAddress>
#include <QSslConfiguration>
#include <QSslSocket>
#include <QTcpServer>
#include <QTcpSocket>

TLTcp::TLTcp(QObject *parent) : QObject(parent) {}

TLTcp::~TLTcp() {
    Disconnect(true);
}

void TLTcp::post(Kind kind, Socket s, const QString &message) {
    // One pending receive per connection is enough: it reads everything.
    if (kind == Kind::Receive)
        for (const Event &e : events_)
            if (e.kind == Kind::Receive && e.socket == s)
                return;
    // Arrival order is kept, so data announced before a disconnect is delivered first, while the
    // socket is still held and GetMessage can read it.
    events_.append({kind, s, message});
    if (OnArrival && !arrivalPosted_) {
        // Folds a burst into one wake-up: five events queued before the event loop runs again give
        // a single OnArrival call.
        arrivalPosted_ = true;
        QMetaObject::invokeMethod(
            this,
            [this] {
                // Cleared before the handler runs, so that events queued while it works can post a
                // wake-up of their own.
                arrivalPosted_ = false;
                // A timer poll may have emptied the queue in the meantime; then there is nothing
                // to announce.
                if (!events_.isEmpty() && OnArrival)
                    OnArrival();
            },
            Qt::QueuedConnection);
    }
}

QString TLTcp::errorText(Socket s) const {
    switch (s->error()) {
    case QAbstractSocket::ConnectionRefusedError:
        return RefusedMessage();
    case QAbstractSocket::SocketTimeoutError:
        return TimedOutMessage();
    default:
        return s->errorString();
    }
}

void TLTcp::watch(Socket s) {
    // Commands are small writes in quick succession: left to Nagle's rule, a
    // second write waits for the acknowledgement of the first (tens of ms).
    if (s->state() == QAbstractSocket::ConnectedState)
        s->setSocketOption(QAbstractSocket::LowDelayOption, 1);
    else
        connect(s, &QTcpSocket::connected, this, [s] { s->setSocketOption(QAbstractSocket::LowDelayOption, 1); });
    // Having this as the context object is what lets a single s->disconnect(this) cut all of these
    // connections; forget, overflow and CallAction count on it.
    connect(s, &QTcpSocket::readyRead, this, [this, s] { post(Kind::Receive, s); });
    connect(s, &QTcpSocket::disconnected, this, [this, s] { post(Kind::Disconnect, s); });
    connect(s, &QTcpSocket::errorOccurred, this, [this, s](QAbstractSocket::SocketError e) {
        // A closed peer is reported as a disconnect, not as an error.
        if (e != QAbstractSocket::RemoteHostClosedError)
            post(Kind::Error, s, errorText(s));
    });
}

// Gives a socket up without a trace in the queue. The signals are cut before the abort, because
// aborting an open connection emits disconnected, which would queue a new event for a socket about
// to be deleted. The queue is walked backwards so that a removal does not shift entries still to
// be looked at.
void TLTcp::forget(Socket s) {
    accepted_.removeAll(s);
    for (qsizetype i = events_.size() - 1; i >= 0; --i)
        if (events_[i].socket == s)
            events_.removeAt(i);
    s->disconnect(this);
    s->abort();
    s->deleteLater();
}

bool TLTcp::Listen(quint16 port) {
    Disconnect(true);
    server_ = new QTcpServer(this);
    connect(server_, &QTcpServer::newConnection, this, [this] {
        // One signal may stand for several waiting connections, so the loop runs until none is
        // left.
        while (QTcpSocket *s = server_->nextPendingConnection()) {
            accepted_.append(s);
            watch(s);
            post(Kind::Accept, s);
            // Data that came in before watch connected readyRead has had its signal already;
            // without this event it would lie unread until more arrived. Accept is queued first,
            // so the owner meets the connection before its data.
            if (s->bytesAvailable() > 0)
                post(Kind::Receive, s);
        }
    });
    if (server_->listen(ListenAddress, port))
        return true;
    // There is no connection to name, so OnError gets a null socket. The text is taken before the
    // server that holds it is deleted.
    post(Kind::Error, nullptr, server_->errorString());
    delete server_;
    server_ = nullptr;
    return false;
}

bool TLTcp::Connect(const QString &address, quint16 port, int waitMs) {
    Disconnect(true);
    client_ = new QTcpSocket(this);
    watch(client_);
    client_->connectToHost(address, port);
    // The state has the last word: a wait that reports failure still counts as success if the
    // socket is connected.
    if (!client_->waitForConnected(waitMs) && client_->state() != QAbstractSocket::ConnectedState) {
        QTcpSocket *failed = client_;
        bool reported = false;
        // The errorOccurred signal may have queued the error during the wait; a second one would
        // report the same failure twice.
        for (const Event &e : events_)
            reported = reported || (e.kind == Kind::Error && e.socket == failed);
        if (!reported)
            post(Kind::Error, failed, errorText(failed));
        // Cut off first, so that the abort adds no events for a socket that is going away.
        failed->disconnect(this);
        failed->abort();
        // The error stays queued for the caller's next poll; the socket goes.
        for (Event &e : events_)
            if (e.socket == failed)
                e.socket = nullptr;
        failed->deleteLater();
        client_ = nullptr;
        return false;
    }
    return true;
}

void TLTcp::Dial(const QString &address, quint16 port) {
    Disconnect(true);
    startDial(new QTcpSocket(this), address, port, nullptr);
}

void TLTcp::DialTls(const QString &address, quint16 port, const TTlsCheck &check) {
    Disconnect(true);
    startDial(new QSslSocket(this), address, port, &check);
}

// Shared by both kinds of dial. The check is read only during this call: its name goes into the
// socket and its two functions are copied into the connections, so the caller's struct need not
// outlive the dial.
void TLTcp::startDial(Socket s, const QString &address, quint16 port, const TTlsCheck *tls) {
    client_ = s;
    watch(s);
    auto *secure = qobject_cast<QSslSocket *>(s);
    if (!tls || !secure) {
        // A plain dial is up when TCP is; a TLS dial posts the same event from encrypted instead,
        // after the handshake.
        connect(s, &QTcpSocket::connected, this, [this, s] { post(Kind::Connect, s); });
        s->connectToHost(address, port);
        return;
    }
    // The system's authorities are looked up as a handshake needs them;
    // with more of them the whole list is given, read once (reading it
    // takes a noticeable moment).
    QSslConfiguration conf = QSslConfiguration::defaultConfiguration();
    if (!tls->ExtraAuthorities.isEmpty()) {
        static const QList<QSslCertificate> system = QSslConfiguration::systemCaCertificates();
        conf.setCaCertificates(system + tls->ExtraAuthorities);
    }
    // With this mode a certificate error ends the handshake unless the slot below ignores it.
    conf.setPeerVerifyMode(QSslSocket::VerifyPeer);
    conf.setProtocol(QSsl::TlsV1_2OrLater);
    secure->setSslConfiguration(conf);
    secure->setPeerVerifyName(tls->PeerName.isEmpty() ? address : tls->PeerName);
    // Decided inside the handshake: the judge sees the certificate and why
    // the authorities did not vouch for it.
    connect(secure, &QSslSocket::sslErrors, this, [secure, accept = tls->Accept](const QList<QSslError> &errors) {
        // Only the errors the judge was shown are ignored, and this has to happen before the slot
        // returns, as the handshake goes on or fails right after it.
        if (accept && accept(secure->peerCertificate(), errors))
            secure->ignoreSslErrors(errors);
    });
    if (tls->Reached)
        connect(secure, &QSslSocket::connected, this, [reached = tls->Reached] { reached(); });
    connect(secure, &QSslSocket::encrypted, this, [this, s] { post(Kind::Connect, s); });
    secure->connectToHostEncrypted(address, port);
}

// A failed dial falls back to UnconnectedState and so no longer counts as dialling, which lets a
// waiting caller stop.
bool TLTcp::Dialling() const {
    return client_ && client_->state() != QAbstractSocket::ConnectedState &&
           client_->state() != QAbstractSocket::UnconnectedState;
}

bool TLTcp::Handshaking() const {
    // The cast gives null for a plain socket as well as for none, so both answer false here and in
    // Encrypted, and an empty certificate in PeerCertificate.
    const auto *secure = qobject_cast<const QSslSocket *>(client_);
    return secure && secure->state() == QAbstractSocket::ConnectedState && !secure->isEncrypted();
}

bool TLTcp::Encrypted() const {
    const auto *secure = qobject_cast<const QSslSocket *>(client_);
    return secure && secure->isEncrypted();
}

QSslCertificate TLTcp::PeerCertificate() const {
    const auto *secure = qobject_cast<const QSslSocket *>(client_);
    return secure ? secure->peerCertificate() : QSslCertificate();
}

void TLTcp::CallAction() {
    while (!events_.isEmpty()) {
        // Copied out and removed before any handler runs, since a handler may call Drop or
        // Disconnect and change the queue. Events queued by a handler are delivered in this same
        // call.
        const Event e = events_.takeFirst();
        switch (e.kind) {
        case Kind::Accept:
            if (OnAccept)
                OnAccept(e.socket);
            break;
        case Kind::Receive:
            if (OnReceive)
                OnReceive(e.socket);
            break;
        case Kind::Error:
            if (OnError)
                OnError(e.message, e.socket);
            break;
        case Kind::Connect:
            if (e.socket == client_ && OnConnect)
                OnConnect(e.socket);
            break;
        case Kind::Overflow:
            if ((e.socket == client_ || accepted_.contains(e.socket)) && OnOverflow)
                OnOverflow(e.socket);
            break;
        case Kind::Disconnect:
            // The connection is taken off the books before OnDisconnect, so the handler can dial
            // again at once; the pointer it gets is good for the length of the call. A socket that
            // is neither the outgoing one nor an accepted one is passed over.
            if (e.socket == client_) {
                client_->disconnect(this);
                client_->deleteLater();
                client_ = nullptr;
            } else if (accepted_.contains(e.socket)) {
                accepted_.removeAll(e.socket);
                e.socket->disconnect(this);
                e.socket->deleteLater();
            } else {
                break;
            }
            if (OnDisconnect)
                OnDisconnect(e.socket);
            break;
        }
    }
}

bool TLTcp::Connected() const {
    // A TLS connection is up once its handshake is done.
    if (client_ && client_->state() == QAbstractSocket::ConnectedState)
        return !Handshaking();
    return Listening();
}

bool TLTcp::Listening() const {
    return server_ && server_->isListening();
}

quint16 TLTcp::ListeningPort() const {
    return Listening() ? server_->serverPort() : 0;
}

quint16 TLTcp::LocalPort() const {
    return client_ ? client_->localPort() : 0;
}

QString TLTcp::PeerAddress(Socket s) const {
    if (!s)
        return {};
    // An IPv4 peer that appears in IPv6-mapped form is written in the plain dotted form; a true
    // IPv6 address stays as it is.
    QHostAddress a = s->peerAddress();
    bool ok = false;
    const QHostAddress v4(a.toIPv4Address(&ok));
    return ok ? v4.toString() : a.toString();
}

qint64 TLTcp::SendMessage(const QByteArray &text, Socket s) {
    if (!s)
        s = client_;
    if (!s || s->state() != QAbstractSocket::ConnectedState)
        return 0;
    // The bound itself is still allowed: with a bound of 1000 and 900 bytes waiting, 100 more are
    // queued, while 101 give the connection up.
    if (MaxUnsentBytes > 0 && s->bytesToWrite() + text.size() > MaxUnsentBytes) {
        overflow(s);
        return 0;
    }
    const qint64 n = s->write(text);
    // Hands over what the system will take now instead of waiting for the event loop.
    s->flush();
    // A failed write returns -1, which callers see as 0 bytes accepted.
    return qMax<qint64>(n, 0);
}

void TLTcp::overflow(Socket s) {
    // A peer that takes nothing would make the queue grow without end: the
    // connection goes as a lost one does, reported on the next poll.
    s->disconnect(this);
    s->abort();
    for (qsizetype i = events_.size() - 1; i >= 0; --i)
        if (events_[i].socket == s)
            events_.removeAt(i);
    post(Kind::Overflow, s);
    post(Kind::Disconnect, s);
}

qint64 TLTcp::UnsentBytes() const {
    qint64 n = client_ ? client_->bytesToWrite() : 0;
    for (Socket s : accepted_)
        n += s->bytesToWrite();
    return n;
}

QByteArray TLTcp::GetMessage(Socket s) {
    if (!s)
        s = client_;
    // The pointer is only compared until it is known to be held here; a socket already given up
    // yields an empty result.
    if (!s || !(client_ == s || accepted_.contains(s)))
        return {};
    return s->readAll();
}

void TLTcp::Drop(Socket s) {
    if (accepted_.contains(s))
        forget(s);
}

void TLTcp::Disconnect(bool) {
    // Walks a copy, because forget removes entries from accepted_. The unnamed argument has no
    // effect: both values close at once.
    for (Socket s : QList<Socket>(accepted_))
        forget(s);
    if (client_) {
        forget(client_);
        client_ = nullptr;
    }
    if (server_) {
        server_->close();
        server_->deleteLater();
        server_ = nullptr;
    }
    // Removes what forget cannot match, such as an error queued with a null socket. An unpolled
    // error from a failed Listen or Connect is therefore lost once a new attempt starts.
    events_.clear();
}
