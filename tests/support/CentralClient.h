#pragma once
// A bare client of the central game server for its tests and benchmarks:
// sends envelopes, collects the replies and the relayed frames.
#include "TwoTables.h"
#include "core/Protocol.h"
#include "platform/Cipher.h"

#include <QByteArray>
#include <QHostAddress>
#include <QList>
#include <QTcpSocket>

inline const QByteArray CentralKey = "%7/\\KW,!(5|\\|\\8M";

struct CentralClient {
    QTcpSocket socket;
    QByteArray buffer;
    QList<QList<QByteArray>> replies;
    QByteArray frames;

    // from: the loopback address to connect from (each counts as another
    // source address for the server's limits).
    bool connectTo(quint16 port, const QHostAddress &from = QHostAddress()) {
        if (!from.isNull())
            socket.bind(from);
        socket.connectToHost("127.0.0.1", port);
        return socket.waitForConnected(3000);
    }
    void send(const QList<QByteArray> &fields, const QByteArray &key = CentralKey) {
        socket.write(ServerEnvelope(fields, key));
        socket.flush();
    }
    // Reads what has arrived: envelopes into replies, the rest into frames.
    void read() {
        buffer += socket.readAll();
        for (;;) {
            const qsizetype begin = buffer.indexOf("ServerBegin ");
            const qsizetype frame = buffer.indexOf("BeginCommand ");
            if (frame >= 0 && (begin < 0 || frame < begin)) {
                const qsizetype end = buffer.indexOf(" EndCommand", frame);
                if (end < 0)
                    return;
                frames += buffer.mid(frame, end + 11 - frame);
                buffer.remove(0, end + 11);
                continue;
            }
            if (begin < 0)
                return;
            const qsizetype end = buffer.indexOf(" ServerEnd", begin);
            if (end < 0)
                return;
            replies.append(SplitFields(Decrypt(buffer.mid(begin + 12, end - begin - 12), CentralKey)));
            buffer.remove(0, end + 10);
        }
    }
    // Sends and waits (the event loop running) for the reply of that name.
    QList<QByteArray> ask(const QList<QByteArray> &fields, const QByteArray &replyName) {
        replies.clear();
        send(fields);
        WaitUntil([&] {
            read();
            return !reply(replyName).isEmpty();
        });
        return reply(replyName);
    }
    QList<QByteArray> reply(const QByteArray &name) const {
        for (const auto &r : replies)
            if (r.value(0) == name)
                return r;
        return {};
    }
};
