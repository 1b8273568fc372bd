#pragma once
// A bare client of the central game server for its tests and benchmarks:
// sends envelopes, collects the replies and the relayed frames.
#include "TwoTables.h"
#include "core/Protocol.h"
#include "platform/Cipher.h"

#include <QByteArray>
#include <QHostAddress>
#include <QList>
#include <QSslConfiguration>
#include <QSslSocket>

inline const QByteArray CentralKey = "%7/\\KW,!(5|\\|\\8M";

struct CentralClient {
    QSslSocket socket;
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
    // The same through TLS: the server's certificate must be for "localhost"
    // and signed by the authority in caFile. False when the handshake or the
    // check fails (socket.sslHandshakeErrors() says why).
    bool connectEncrypted(quint16 port, const QString &caFile, const QHostAddress &from = QHostAddress()) {
        QSslConfiguration config = QSslConfiguration::defaultConfiguration();
        config.setCaCertificates(QSslCertificate::fromPath(caFile));
        config.setProtocol(QSsl::TlsV1_2OrLater);
        socket.setSslConfiguration(config);
        if (!from.isNull())
            socket.bind(from);
        socket.connectToHostEncrypted("127.0.0.1", port, "localhost");
        // The event loop runs meanwhile: the server may be in this process.
        return WaitUntil([&] { return socket.isEncrypted() || socket.state() == QAbstractSocket::UnconnectedState; },
                         10000) &&
               socket.isEncrypted();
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
    // Waits until the server has closed the connection; what it sent before
    // is read.
    bool closedByServer() {
        const bool closed = WaitUntil([&] {
            socket.waitForReadyRead(10);
            read();
            return socket.state() == QAbstractSocket::UnconnectedState;
        });
        read();
        return closed;
    }
    QList<QByteArray> reply(const QByteArray &name) const {
        for (const auto &r : replies)
            if (r.value(0) == name)
                return r;
        return {};
    }
};
