#pragma once
// A connection that is no table: a raw socket speaking the game's frames,
// as a stranger on a game's routes does. It dials a table's port, or is
// what a table dials (listening), sends frames as a table would and keeps
// every command it is sent.
#include "core/Protocol.h"
#include "session/GameSession.h"
#include "support/TwoTables.h"

#include <QTcpServer>
#include <QTcpSocket>
#include <algorithm>
#include <memory>

// The commands a stranger was sent, as it cut and deciphered them.
struct ReceivedCommands {
    QList<QByteArray> commands; // every command received, in order
    QList<qint32> numbers;

    // Cuts the whole frames at the front of bytes into commands.
    void take(QByteArray &bytes) {
        QByteArray cipher;
        for (TFrameCut cut; (cut = CutFrame(bytes, cipher)) != TFrameCut::None;) {
            qint32 packet = 0;
            QByteArray payload;
            if (cut == TFrameCut::Frame && DecodeFrame(cipher, DefaultPeerKey(), packet, payload)) {
                commands.append(payload);
                numbers.append(packet);
            }
        }
    }
    // The first command received that starts with prefix ("" when none).
    QByteArray first(const QByteArray &prefix) const {
        const auto at = std::find_if(commands.begin(), commands.end(),
                                     [&prefix](const QByteArray &c) { return c.startsWith(prefix); });
        return at == commands.end() ? QByteArray() : *at;
    }
    int count(const QByteArray &prefix) const {
        return int(std::count_if(commands.begin(), commands.end(),
                                 [&prefix](const QByteArray &c) { return c.startsWith(prefix); }));
    }
    // A command the game is played with (not the session's own).
    QList<QByteArray> gameCommands() const {
        QList<QByteArray> out;
        for (const QByteArray &c : commands)
            if (!IsSessionControl(c))
                out.append(c);
        return out;
    }
};

struct RawPeer : ReceivedCommands {
    std::unique_ptr<QTcpSocket> owned = std::make_unique<QTcpSocket>();
    QTcpSocket *socket = owned.get();
    QTcpServer server;
    QByteArray received, uncut;

    bool connectTo(quint16 port) {
        socket->connectToHost("127.0.0.1", port);
        return socket->waitForConnected(2000);
    }
    // Listens on a free loopback port; the first connection made to it is
    // the one it speaks on.
    quint16 listen() {
        server.listen(QHostAddress::LocalHost, 0);
        return server.serverPort();
    }
    bool accepted() {
        if (QTcpSocket *s = server.nextPendingConnection()) {
            owned.reset(s);
            s->setParent(nullptr);
            socket = s;
        }
        return socket->state() == QAbstractSocket::ConnectedState;
    }
    void send(qint32 packet, const QByteArray &command) {
        socket->write(CommandFrame(packet, command, DefaultPeerKey()));
        socket->flush();
    }
    void read() {
        const QByteArray got = socket->readAll();
        received += got;
        uncut += got;
        take(uncut);
    }
    bool closed() const { return socket->state() == QAbstractSocket::UnconnectedState; }
    // Waits (reading) until a command starting with prefix has come.
    bool await(const QByteArray &prefix, int ms = 10000) {
        return WaitUntil(
            [&] {
                accepted();
                read();
                return !first(prefix).isEmpty();
            },
            ms);
    }
    // A hello as a table that speaks the session says it, claiming game.
    void hello(const QByteArray &game, const QByteArray &epoch = RandomHex(8)) {
        send(0, "SessionHello|1|" + epoch + "||0|0|" + game + "|0|0|");
    }
};
