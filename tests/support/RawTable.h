#pragma once
// A connection that is no table: it sends frames as a table would (an older
// copy, a stranger, a forger of the session's answers) and keeps every
// command it is sent.
#include "TwoTables.h"
#include "core/GameSession.h"
#include "core/Protocol.h"

#include <QList>
#include <QTcpSocket>
#include <algorithm>

struct RawTable {
    QTcpSocket socket;
    QByteArray received;
    QList<QByteArray> commands; // every command received, in order
    QList<qint32> numbers;

    bool connectTo(quint16 port) {
        socket.connectToHost("127.0.0.1", port);
        return socket.waitForConnected(2000);
    }
    void send(qint32 packet, const QByteArray &command) {
        socket.write(CommandFrame(packet, command, DefaultPeerKey()));
        socket.flush();
    }
    void read() {
        received += socket.readAll();
        QByteArray cipher;
        for (TFrameCut cut; (cut = CutFrame(received, cipher)) != TFrameCut::None;) {
            qint32 packet = 0;
            QByteArray payload;
            if (cut == TFrameCut::Frame && DecodeFrame(cipher, DefaultPeerKey(), packet, payload)) {
                commands.append(payload);
                numbers.append(packet);
            }
        }
    }
    bool closed() const { return socket.state() == QAbstractSocket::UnconnectedState; }
    // A command received that starts so.
    bool got(const QByteArray &start) const {
        return std::any_of(commands.begin(), commands.end(), [&](const QByteArray &c) { return c.startsWith(start); });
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
