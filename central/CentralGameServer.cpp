#include "CentralGameServer.h"

#include "AccountStore.h"
#include "platform/Cipher.h"

#include <QDateTime>
#include <QTcpServer>
#include <QTcpSocket>

namespace {

const QByteArray EnvelopeBegin = QByteArrayLiteral("ServerBegin ");
const QByteArray EnvelopeEnd = QByteArrayLiteral(" ServerEnd");
const QByteArray FrameBegin = QByteArrayLiteral("BeginCommand ");
const QByteArray FrameEnd = QByteArrayLiteral(" EndCommand");

QList<QByteArray> splitFields(const QByteArray &payload) {
    QList<QByteArray> out = payload.split('|');
    // Every field is followed by "|": the empty tail is no field.
    if (!out.isEmpty() && out.last().isEmpty())
        out.removeLast();
    return out;
}

QByteArray field(const QList<QByteArray> &f, int i) {
    return i < f.size() ? f[i] : QByteArray();
}

QString peerText(const QTcpSocket *s) {
    bool v4 = false;
    const QHostAddress a(s->peerAddress().toIPv4Address(&v4));
    return v4 ? a.toString() : s->peerAddress().toString();
}

} // namespace

TCentralGameServer::TCentralGameServer(const QByteArray &envelopeKey, TAccountStore &accounts, QObject *parent)
    : QObject(parent), key_(envelopeKey), accounts_(accounts), server_(new QTcpServer(this)) {
    connect(server_, &QTcpServer::newConnection, this, &TCentralGameServer::accept);
}

TCentralGameServer::~TCentralGameServer() {
    Stop();
}

bool TCentralGameServer::Listen(const QHostAddress &address, quint16 port) {
    if (!server_->listen(address, port))
        return false;
    log(QStringLiteral("listening on %1 port %2").arg(address.toString()).arg(server_->serverPort()));
    return true;
}

QString TCentralGameServer::errorString() const {
    return server_->errorString();
}

quint16 TCentralGameServer::Port() const {
    return server_->serverPort();
}

void TCentralGameServer::Stop() {
    const bool wasListening = server_->isListening();
    server_->close();
    for (TConnection *c : connections_.values())
        close(c, "server stopping");
    if (wasListening)
        log("stopped");
}

void TCentralGameServer::log(const QString &line) {
    if (OnLog)
        OnLog(QDateTime::currentDateTimeUtc().toString(Qt::ISODate) + " " + line);
}

void TCentralGameServer::accept() {
    while (QTcpSocket *s = server_->nextPendingConnection()) {
        auto *c = new TConnection;
        c->Socket = s;
        c->Peer = peerText(s) + ":" + QString::number(s->peerPort());
        c->Since.start();
        c->Refill.start();
        c->Tokens = 2.0 * MessagesPerSecond;
        connections_.insert(s, c);
        connect(s, &QTcpSocket::readyRead, this, [this, s] {
            if (TConnection *c = connections_.value(s))
                read(c);
        });
        connect(s, &QTcpSocket::disconnected, this, [this, s] {
            if (TConnection *c = connections_.value(s))
                close(c, "closed by the client");
        });
        if (s->bytesAvailable() > 0)
            read(c);
    }
}

bool TCentralGameServer::takeToken(TConnection *c) {
    const double burst = 2.0 * MessagesPerSecond;
    c->Tokens = qMin(burst, c->Tokens + c->Refill.restart() * MessagesPerSecond / 1000.0);
    if (c->Tokens < 1.0)
        return false;
    c->Tokens -= 1.0;
    return true;
}

void TCentralGameServer::read(TConnection *c) {
    QTcpSocket *s = c->Socket;
    c->Buffer += s->readAll();
    // Envelopes may arrive cut or several at once: cut whole ones from the
    // front, keep an unfinished one for the next read.
    for (;;) {
        const qsizetype begin = c->Buffer.indexOf(EnvelopeBegin);
        if (begin < 0) {
            // Nothing that starts a message: keep only what could be the
            // start of its marker.
            c->Buffer = c->Buffer.right(EnvelopeBegin.size() - 1);
            break;
        }
        const qsizetype end = c->Buffer.indexOf(EnvelopeEnd, begin + EnvelopeBegin.size());
        if (end < 0) {
            if (begin > 0)
                c->Buffer.remove(0, begin);
            break;
        }
        const QByteArray cipherText = c->Buffer.mid(begin + EnvelopeBegin.size(), end - begin - EnvelopeBegin.size());
        c->Buffer.remove(0, end + EnvelopeEnd.size());
        if (!takeToken(c)) {
            close(c, "flood: more than " + QString::number(MessagesPerSecond) + " messages a second");
            return;
        }
        ++c->Messages;
        const QList<QByteArray> fields = splitFields(Decrypt(cipherText, key_));
        handle(c, fields);
        if (!connections_.contains(s))
            return;
    }
    if (c->Buffer.size() > MaxMessageBytes)
        close(c, "message longer than " + QString::number(MaxMessageBytes) + " bytes");
}

void TCentralGameServer::send(TConnection *c, const QList<QByteArray> &fields) {
    QByteArray plain;
    for (const QByteArray &f : fields)
        plain += f + '|';
    c->Socket->write(EnvelopeBegin + Encrypt(plain, key_) + EnvelopeEnd);
}

void TCentralGameServer::bind(TConnection *c, const QByteArray &user) {
    unbind(c);
    // The newest check-in of a name holds it; an older connection keeps
    // running but no longer receives that user's frames.
    if (TConnection *old = users_.value(user))
        old->User.clear();
    c->User = user;
    users_.insert(user, c);
}

void TCentralGameServer::unbind(TConnection *c) {
    if (!c->User.isEmpty() && users_.value(c->User) == c)
        users_.remove(c->User);
    c->User.clear();
}

void TCentralGameServer::handle(TConnection *c, const QList<QByteArray> &f) {
    const QByteArray name = field(f, 0);
    if (name == "CheckIn") {
        checkIn(c, f);
    } else if (name == "Login") {
        const auto r = accounts_.Check(field(f, 1), field(f, 2));
        if (r == TAccountStore::TResult::Ok) {
            bind(c, field(f, 1));
            send(c, {"LoginReply", "1", "Logged in."});
        } else {
            send(c, {"LoginReply", "0",
                     r == TAccountStore::TResult::Unknown ? "There is no account with that username."
                                                          : "Wrong username or password."});
        }
    } else if (name == "Register") {
        // The check-in has usually made the account already.
        auto r = accounts_.Check(field(f, 1), field(f, 2));
        if (r == TAccountStore::TResult::Unknown)
            r = accounts_.Create(field(f, 1), field(f, 2));
        if (r == TAccountStore::TResult::Ok) {
            bind(c, field(f, 1));
            send(c, {"RegisterReply", "1", "Registered."});
        } else {
            send(c, {"RegisterReply", "0",
                     r == TAccountStore::TResult::BadName ? "Please choose a username of 1 to 64 characters."
                                                          : "That username is already taken."});
        }
    } else if (name == "Logoff") {
        if (!c->User.isEmpty() && c->User == field(f, 1))
            unbind(c);
    } else if (name == "ForwardPacket") {
        forward(c, f);
    } else if (name != "Ping") {
        // Anything else, undecipherable envelopes included, is ignored.
        ++c->BadEnvelopes;
    }
}

void TCentralGameServer::checkIn(TConnection *c, const QList<QByteArray> &f) {
    const QByteArray user = field(f, 1), password = field(f, 2), mode = field(f, 3);
    using R = TAccountStore::TResult;
    R r = R::Failed;
    QByteArray refusal;
    if (mode == "Register") {
        r = accounts_.Create(user, password);
        if (r == R::Taken)
            refusal = "That username is already taken.  Please choose another one.";
        else if (r == R::BadName)
            refusal = "Please choose a username of 1 to 64 characters.";
    } else if (mode == "Login") {
        r = accounts_.Check(user, password);
        if (r == R::Unknown)
            refusal = "There is no account with that username.  Clear the account box to create one.";
        else if (r == R::WrongPassword || r == R::BadName)
            refusal = "Wrong username or password.";
    } else {
        refusal = "Unknown check-in mode.";
    }
    if (r != R::Ok) {
        send(c, {"CheckInReply", "0", refusal.isEmpty() ? "The server could not check you in." : refusal});
        return;
    }
    bind(c, user);
    send(c, {"IPAddress", peerText(c->Socket).toUtf8()});
    send(c, {"CheckInReply", "1", "Welcome, " + user + "."});
}

void TCentralGameServer::forward(TConnection *c, const QList<QByteArray> &f) {
    const QByteArray frame = field(f, 2);
    TConnection *to = c->User.isEmpty() ? nullptr : users_.value(field(f, 1));
    // Only checked-in players relay, only whole frames, only to a player
    // who is checked in and keeps up with reading.
    const bool ok = to && frame.startsWith(FrameBegin) && frame.endsWith(FrameEnd) &&
                    to->Socket->bytesToWrite() + frame.size() <= MaxPendingOutBytes;
    if (ok) {
        to->Socket->write(frame);
        ++c->Relayed;
        ++relayedTotal_;
    }
    send(c, {"ForwardPacketReply", ok ? "1" : "0"});
}

void TCentralGameServer::close(TConnection *c, const QString &reason) {
    QTcpSocket *s = c->Socket;
    connections_.remove(s);
    const QByteArray user = c->User;
    unbind(c);
    log(QStringLiteral("%1 user=%2 messages=%3 relayed=%4 ignored=%5 seconds=%6 %7")
            .arg(c->Peer, user.isEmpty() ? QStringLiteral("-") : QString::fromUtf8(user))
            .arg(c->Messages)
            .arg(c->Relayed)
            .arg(c->BadEnvelopes)
            .arg(c->Since.elapsed() / 1000.0, 0, 'f', 1)
            .arg(reason));
    s->disconnect(this);
    if (s->state() == QAbstractSocket::ConnectedState)
        s->flush();
    s->abort();
    s->deleteLater();
    delete c;
}
