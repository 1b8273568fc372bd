/*
 * Plays the central server inside the test's own process, on a loopback port. Bytes from a client
 * go through readFrom(), which cuts out envelopes, decrypts and records them, and then handle(),
 * which answers. CheckIn ties a user name to a socket, and forwarding, sendTo() and writeRaw()
 * find their target through that. It all runs on signals, so the event loop must turn for anything
 * to be answered.
 */
#include "CentralStandIn.h"

#include "core/Protocol.h"
#include "platform/Cipher.h"

#include <QHostAddress>
#include <QPointer>
#include <QTcpServer>
#include <QTcpSocket>

CentralStandIn::CentralStandIn(const QByteArray &key) : key_(key), server_(new QTcpServer(this)) {
    server_->listen(QHostAddress::LocalHost, 0);
    connect(server_, &QTcpServer::newConnection, this, [this] {
        while (QTcpSocket *s = server_->nextPendingConnection()) {
            connect(s, &QTcpSocket::readyRead, this, [this, s] { readFrom(s); });
            connect(s, &QTcpSocket::disconnected, this, [this, s] {
                buffers_.remove(s);
                // One socket may have checked in under several names. All of them go, or users_
                // would keep pointers to a deleted socket.
                for (auto it = users_.begin(); it != users_.end();)
                    it = it.value() == s ? users_.erase(it) : std::next(it);
                // Deferred because this runs inside a signal of that same socket.
                s->deleteLater();
            });
        }
    });
}

CentralStandIn::~CentralStandIn() = default;

quint16 CentralStandIn::port() const {
    return server_->serverPort();
}

// The bar is part of the match, so "Login" does not find "LoginReply|...", and a message without
// fields is not found either.
QList<QByteArray> CentralStandIn::receivedNamed(const QByteArray &name) const {
    QList<QByteArray> out;
    for (const QByteArray &m : received)
        if (m.startsWith(name + '|'))
            out.append(m);
    return out;
}

void CentralStandIn::readFrom(QTcpSocket *s) {
    // Worked on outside the map: an answer written may close the socket,
    // whose buffer then goes.
    QByteArray buffer = buffers_.take(s) + s->readAll();
    // A real server reassembles what TCP splits.
    QPointer<QTcpSocket> alive(s);
    for (qsizetype end; alive && (end = buffer.indexOf(" ServerEnd")) >= 0;) {
        // Searches backwards from the end mark, so stray bytes before the nearest begin mark are
        // dropped. With the begin mark at 0 and the end mark at 17, the cipher is the 5 bytes from
        // 12.
        const qsizetype begin = buffer.lastIndexOf("ServerBegin ", end);
        const QByteArray cipher = begin >= 0 ? buffer.mid(begin + 12, end - begin - 12) : QByteArray();
        buffer.remove(0, end + 10);
        const QByteArray plain = Decrypt(cipher, key_);
        received.append(plain);
        handle(s, SplitFields(plain));
    }
    // Keeps an incomplete envelope for the next read, but not for a closed socket, whose entry
    // nothing would remove any more.
    if (alive && s->state() == QAbstractSocket::ConnectedState)
        buffers_.insert(s, buffer);
}

void CentralStandIn::handle(QTcpSocket *s, const QList<QByteArray> &f) {
    const QByteArray name = f.value(0);
    auto reply = [this, s](const QList<QByteArray> &fields) {
        s->write(ServerEnvelope(fields, key_));
        s->flush();
    };
    if (name == "CheckIn") {
        const QString user = QString::fromUtf8(f.value(1));
        // A second check-in under the same name takes the name over for the newer socket.
        users_[user] = s;
        last_ = user;
        if (!reportedAddress.isEmpty())
            reply({"IPAddress", reportedAddress.toUtf8()});
        reply({"CheckInReply", checkInOk ? "1" : "0", checkInMessage});
    } else if (name == "Login") {
        reply({"LoginReply", "True", "ok"});
    } else if (name == "Register") {
        reply({"RegisterReply", "True", "ok"});
    } else if (name == "ForwardPacket") {
        // The packet goes out as it came, without an envelope. If the user is not checked in,
        // nothing is sent or counted and the sender gets "0".
        QTcpSocket *to = users_.value(QString::fromUtf8(f.value(1)));
        if (to) {
            to->write(f.value(2));
            to->flush();
            ++relayed;
        }
        reply({"ForwardPacketReply", to ? "1" : "0"});
    }
}

// With trailingBar the fields A and B become "A|B|" instead of "A|B".
void CentralStandIn::sendTo(const QString &user, const QList<QByteArray> &fields, bool trailingBar) {
    QByteArray plain = fields.join('|');
    if (trailingBar)
        plain += '|';
    writeRaw(user, "ServerBegin " + Encrypt(plain, key_) + " ServerEnd");
}

void CentralStandIn::writeRaw(const QString &user, const QByteArray &bytes) {
    // An empty name means the user who checked in last. If that user has gone, the lookup gives
    // null and nothing is written.
    QTcpSocket *s = users_.value(user.isEmpty() ? last_ : user);
    if (s) {
        s->write(bytes);
        s->flush();
    }
}
