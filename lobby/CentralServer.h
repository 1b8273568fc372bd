#pragma once
// The link to the central game server: its envelope reader and the client
// connection that carries check-in, notices, pings and relayed games.
#include "core/CentralLink.h"
#include "platform/PolledSocket.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QTimer>
#include <functional>

// The central server's usual port; the address and port are settings.
inline constexpr char DefaultCentralServerPort[] = "4447";
inline constexpr char DefaultCentralServerAddress[] = "127.0.0.1";

// What one received chunk holds. A chunk with a peer frame anywhere goes
// whole to the peer dispatcher, even when it also carries envelopes.
enum class TServerChunk { Dropped, PeerFrames, Envelopes };
TServerChunk ClassifyServerChunk(const QByteArray &chunk);

// The envelopes at the front of one chunk, deciphered and split into fields,
// in order. An envelope cut by the transport is not reassembled: its part in
// this chunk is dropped. Empty messages are skipped.
QList<QList<QByteArray>> ReadServerEnvelopes(const QByteArray &chunk, const QByteArray &key);

// A reply's "ok" field: a number (0 false, else true) or True/False in any
// letter case. Anything else, or a missing field, reads as false.
bool ServerReplyOk(const QList<QByteArray> &fields, int index);
// Field index of a message, empty when the message is too short.
QByteArray ServerField(const QList<QByteArray> &fields, int index);

class TSTCPClient : public TCentralLink {
public:
    TSTCPClient();
    ~TSTCPClient() override;

    // The current connection attempt has given up.
    bool FQuit = false;
    TLTcp FCon;
    // The envelope pass phrase and the chat account (user@domain).
    QByteArray Key;
    QString Account;
    // Gives up a connection attempt (5000 ms); runs only while one is made.
    QTimer tiCentralServerConnect;

    // Main-window "Status" lines: progress, errors, a lost connection.
    std::function<void(const QString &)> OnStatus;
    // A received chunk that carries peer frames.
    std::function<void(const QByteArray &)> OnPeerFrames;
    // One message from the server, split into fields.
    std::function<void(const QList<QByteArray> &)> OnMessage;
    // The attempt started by Run has ended: connected (and checked in) or
    // given up when the time-out ran out.
    std::function<void(bool connected)> OnRunDone;
    // The connection dropped.
    std::function<void()> OnLost;

    // Starts connecting and returns at once; the check-in goes out as soon
    // as the link is up (the owner keeps polling with CallAction). False
    // when the port is not a number.
    bool Run(const QString &IPAddress, const QString &PortNumber, const QList<QByteArray> &checkIn);
    // An attempt is under way.
    bool Connecting() const override { return attempting_; }
    // Sends one message as an envelope (lost when the link is down).
    void Send(const QList<QByteArray> &fields);
    bool Connected() const { return FCon.Connected(); }
    // The server has answered a check-in on this connection with ok.
    void CheckedIn();
    // The attempt under way was started by Reconnect.
    bool Reconnecting() const { return reconnecting_; }
    // The user name of the last check-in.
    QByteArray CheckedInUser() const { return checkIn_.value(1); }
    // Delivers what has arrived since the last poll.
    void CallAction() { FCon.CallAction(); }

    // TCentralLink
    void SendMessage(const QByteArray &text) override;
    QString AccountIdentifier() const override { return Account; }
    bool Up() const override { return checkedIn_ && FCon.Connected(); }
    bool CanReconnect() const override { return everCheckedIn_; }
    // Dials the last address again and checks in to the existing account.
    void Reconnect() override;

private:
    void OnRe();
    void OnConnected();
    void tiCentralServerConnectTimer();
    void endAttempt();
    QList<QByteArray> checkIn_;
    QString address_, port_;
    bool attempting_ = false;
    bool reconnecting_ = false;
    bool checkedIn_ = false;
    bool everCheckedIn_ = false;
    void status(const QString &line);
};
