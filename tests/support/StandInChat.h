#pragma once
// Stand-ins for the chat service.
//
// WireStandInChat: between lobbies in one process, a room message reaches
// every lobby (the sender's too), a personal message its addressee, each a
// moment later, as a server hands them on.
//
// StandInChatServer: a chat server on a loopback port of its own choosing,
// on a thread of its own (its work never shows in the lobby's event loop),
// that speaks just enough of the protocol for a lobby to log in and join its
// rooms, and can be told to misbehave: offer no encryption, skip the steps
// of the log-in, flood a room with occupants, send huge messages and names.
#include "support/TestCertificates.h"

#include <QByteArray>
#include <QList>
#include <QMutex>
#include <QString>
#include <QStringList>
#include <QThread>
#include <memory>

class TLobbyGames;

void WireStandInChat(const QList<TLobbyGames *> &lobbies);

class StandInChatWorker;

class StandInChatServer {
public:
    struct Options {
        // STARTTLS is offered (with a certificate for "localhost" signed by
        // caFile()); without it the stream stays in the clear.
        bool offerStartTls = true;
        // The SASL mechanisms offered: "PLAIN" and "DIGEST-MD5" are done as a
        // server that knows the password does them.
        QList<QByteArray> mechanisms{"PLAIN"};
        // Any log-in is answered with success at once, without the
        // mechanism's challenge or proof.
        bool skipSaslSteps = false;
        // The accounts' password (DIGEST-MD5 proves the server knows it).
        QByteArray password = "pw";
    };

    explicit StandInChatServer(const Options &options);
    ~StandInChatServer();
    StandInChatServer(const StandInChatServer &) = delete;
    StandInChatServer &operator=(const StandInChatServer &) = delete;

    bool ok() const { return port_ != 0 && certs_.ok(); }
    quint16 port() const { return port_; }
    QString host() const { return "localhost"; }
    QString conferenceHost() const { return "conference.localhost"; }
    // The authority that signed the server's certificate.
    QString caFile() const { return certs_.caFile(); }

    // What the server has seen (safe from the test's thread).
    struct Seen {
        // Element names received, in order; those received before TLS.
        QStringList elements, inTheClear;
        QList<QByteArray> mechanismsTried;
        bool encrypted = false;
        bool sessionStarted = false; // the session request was answered
        QStringList roomsJoined;     // bare room addresses
        QList<QByteArray> messages;  // the bodies of messages received
        bool connected = false;
    };
    Seen seen() const;

    // Sent to the lobby on the server's thread, in order.
    // count occupants "<prefix>N" (N from first) come into the room, in one
    // write; each shows its real address "<prefix>N@localhost/Home".
    void sendPresences(const QByteArray &room, int count, const QByteArray &prefix = "user", int first = 0);
    // A room message from the occupant nick, or anything at all.
    void sendRoomMessage(const QByteArray &room, const QByteArray &nick, const QByteArray &body);
    void sendRaw(const QByteArray &bytes);

private:
    friend class StandInChatWorker;
    void post(std::function<void(StandInChatWorker &)> job);

    TestCertificates certs_;
    QThread thread_;
    StandInChatWorker *worker_ = nullptr;
    quint16 port_ = 0;
    mutable QMutex lock_;
    Seen seen_;
};
