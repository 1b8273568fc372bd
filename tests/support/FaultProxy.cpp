#include "FaultProxy.h"

#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>
#include <climits>

// One direction of a link: what came in on `from` and waits to go out on `to`.
struct FaultProxy::Direction {
    QTcpSocket *from = nullptr;
    QTcpSocket *to = nullptr;
    QByteArray pending;
    // A piece is on its way (its timer runs); pieces leave one at a time.
    bool busy = false;
    bool fromClosed = false;
};

// The accepted connection and the one dialled to the target. The object is
// also the context of the piece timers, so they die with the link.
struct FaultProxy::Link : QObject {
    QTcpSocket *in = nullptr;
    QTcpSocket *out = nullptr;
    Direction up, down;
    bool dropped = false;
    // Taken during a stall: dialled onward only when it ends.
    bool waitsForDial = false;
};

FaultProxy::FaultProxy(const QString &targetHost, quint16 targetPort, QObject *parent)
    : QObject(parent), targetHost_(targetHost), targetPort_(targetPort), dice_(1) {}

FaultProxy::~FaultProxy() {
    for (Link *link : QList<Link *>(links_))
        drop(link);
    closeServer();
}

bool FaultProxy::Listen(quint16 port, const QHostAddress &address) {
    closeServer();
    port_ = port;
    address_ = address;
    if (admit_ == Admit::Refuse)
        return true;
    return openServer();
}

void FaultProxy::SetTarget(const QString &host, quint16 port) {
    targetHost_ = host;
    targetPort_ = port;
}

void FaultProxy::Cut(int minBytes, int maxBytes, quint32 seed) {
    minBytes_ = qMax(0, minBytes);
    maxBytes_ = qMax(minBytes_, maxBytes);
    dice_.seed(seed);
}

void FaultProxy::Delay(int minMs, int maxMs) {
    minMs_ = qMax(0, minMs);
    maxMs_ = qMax(minMs_, maxMs);
}

void FaultProxy::SetAdmit(Admit admit) {
    if (admit == admit_)
        return;
    admit_ = admit;
    closeServer();
    if (admit != Admit::Refuse && port_ != 0)
        openServer();
}

bool FaultProxy::openServer() {
    server_ = new QTcpServer(this);
    if (admit_ == Admit::Ignore)
        server_->setListenBacklogSize(0);
    if (!server_->listen(address_, port_)) {
        delete server_;
        server_ = nullptr;
        return false;
    }
    port_ = server_->serverPort();
    if (admit_ == Admit::Ignore) {
        // Nothing is taken from the queue, and one connection fills it: the
        // system then drops every further attempt unanswered.
        server_->pauseAccepting();
        filler_ = new QTcpSocket(this);
        filler_->connectToHost(address_, port_);
        filler_->waitForConnected(2000);
        return true;
    }
    connect(server_, &QTcpServer::newConnection, this, &FaultProxy::accept);
    return true;
}

void FaultProxy::closeServer() {
    delete filler_;
    filler_ = nullptr;
    if (server_) {
        server_->close();
        delete server_;
        server_ = nullptr;
    }
}

void FaultProxy::accept() {
    while (QTcpSocket *s = server_ ? server_->nextPendingConnection() : nullptr) {
        auto *link = new Link;
        link->setParent(this);
        s->setParent(link);
        link->in = s;
        link->out = new QTcpSocket(link);
        // Left unread, the target's bytes stay with the system, not here.
        link->out->setReadBufferSize(64 * 1024);
        link->up = {link->in, link->out};
        link->down = {link->out, link->in};
        links_.append(link);
        ++linksMade_;
        for (QTcpSocket *socket : {link->in, link->out}) {
            Direction *d = socket == link->in ? &link->up : &link->down;
            connect(socket, &QTcpSocket::readyRead, link, [this, link, d] { readInto(link, *d); });
            connect(socket, &QTcpSocket::disconnected, link, [this, link, d] { finish(link, *d); });
            connect(socket, &QTcpSocket::errorOccurred, link, [this, link, d] { finish(link, *d); });
        }
        connect(link->out, &QTcpSocket::connected, link, [this, link] {
            link->out->setSocketOption(QAbstractSocket::LowDelayOption, 1);
            schedule(link, link->up);
            schedule(link, link->down);
        });
        link->in->setSocketOption(QAbstractSocket::LowDelayOption, 1);
        // A stalled route passes no new connection either: it goes on when
        // the stall ends.
        link->waitsForDial = stalled_ && !newDialsPass_;
        if (!link->waitsForDial)
            link->out->connectToHost(targetHost_, targetPort_);
        if (link->in->bytesAvailable() > 0)
            readInto(link, link->up);
    }
}

void FaultProxy::Deaf(bool deaf) {
    deaf_ = deaf;
    if (!deaf)
        for (Link *link : QList<Link *>(links_))
            readInto(link, link->down);
}

void FaultProxy::readInto(Link *link, Direction &d) {
    if (link->dropped || (deaf_ && &d == &link->down))
        return;
    const QByteArray got = d.from->readAll();
    (&d == &link->up ? towardTarget_ : fromTarget_) += got;
    d.pending += got;
    schedule(link, d);
}

void FaultProxy::schedule(Link *link, Direction &d) {
    if (link->dropped || d.busy || stalled_)
        return;
    if (d.pending.isEmpty()) {
        if (d.fromClosed)
            drop(link);
        return;
    }
    if (d.to->state() != QAbstractSocket::ConnectedState)
        return;
    d.busy = true;
    Direction *direction = &d;
    QTimer::singleShot(pieceDelay(), link, [this, link, direction] { writePiece(link, *direction); });
}

void FaultProxy::writePiece(Link *link, Direction &d) {
    d.busy = false;
    if (link->dropped)
        return;
    // A piece whose timer ran out during a stall waits for its end.
    if (stalled_)
        return;
    qint64 n = qMin<qint64>(pieceSize(), d.pending.size());
    const bool lastBeforeClose = closeAfter_ >= 0 && bytesPassed_ + n >= closeAfter_;
    if (lastBeforeClose)
        n = closeAfter_ - bytesPassed_;
    if (n > 0) {
        d.to->write(d.pending.constData(), n);
        d.to->flush();
        d.pending.remove(0, n);
        bytesPassed_ += n;
        ++pieces_;
    }
    if (lastBeforeClose) {
        closeAfter_ = -1;
        CloseAll();
        return;
    }
    schedule(link, d);
}

void FaultProxy::finish(Link *link, Direction &d) {
    if (link->dropped || d.fromClosed)
        return;
    // What arrived before the close still goes on; then both sides close.
    if (d.from->bytesAvailable() > 0)
        d.pending += d.from->readAll();
    d.fromClosed = true;
    schedule(link, d);
}

void FaultProxy::drop(Link *link) {
    if (link->dropped)
        return;
    link->dropped = true;
    links_.removeAll(link);
    for (QTcpSocket *s : {link->in, link->out}) {
        s->disconnect(link);
        if (s->state() == QAbstractSocket::ConnectedState)
            s->flush();
        s->disconnectFromHost();
    }
    link->deleteLater();
}

void FaultProxy::Stall(bool stalled, TNewDials newDials) {
    stalled_ = stalled;
    newDialsPass_ = newDials == TNewDials::Reach;
    if (stalled)
        return;
    for (Link *link : QList<Link *>(links_)) {
        if (link->waitsForDial) {
            link->waitsForDial = false;
            link->out->connectToHost(targetHost_, targetPort_);
            continue;
        }
        schedule(link, link->up);
        if (!link->dropped)
            schedule(link, link->down);
    }
}

void FaultProxy::CloseAll() {
    for (Link *link : QList<Link *>(links_))
        drop(link);
}

void FaultProxy::CloseAfter(qint64 bytes) {
    closeAfter_ = bytesPassed_ + qMax<qint64>(0, bytes);
    if (bytes <= 0)
        CloseAll();
}

int FaultProxy::pieceSize() {
    if (maxBytes_ <= 0)
        return INT_MAX;
    return std::uniform_int_distribution<int>(qMax(1, minBytes_), maxBytes_)(dice_);
}

int FaultProxy::pieceDelay() {
    if (maxMs_ <= 0)
        return 0;
    return std::uniform_int_distribution<int>(minMs_, maxMs_)(dice_);
}
