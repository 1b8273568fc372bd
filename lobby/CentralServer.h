#pragma once
// The link to the central game server: its envelope reader and the client
// connection that carries check-in, notices, pings and relayed games.
#include "core/CentralLink.h"
#include "core/RetryPace.h"
#include "platform/PolledSocket.h"

#include <QByteArray>
#include <QElapsedTimer>
#include <QList>
#include <QString>
#include <QTimer>
#include <functional>

// The central server's usual port; the address and port are settings.
inline constexpr char DefaultCentralServerPort[] = "4447";
inline constexpr char DefaultCentralServerAddress[] = "127.0.0.1";
// The link says "Ping" this often while it is up, well inside the time the
// server lets a checked-in connection stay silent.
inline constexpr int CentralPingIntervalMs = 60000;

// The largest message (envelope or relayed peer frame) the link waits for;
// an unfinished one past it is taken for a broken stream.
inline constexpr qsizetype MaxServerMessageBytes = 256 * 1024;

// The central server's byte stream cut into whole envelopes and whole peer
// frames, in arrival order, however the transport cut it. Text outside them
// is dropped. A peer frame runs to its end marker whatever it holds: an
// envelope is read only outside relayed frames, and a frame that is not one
// whole command frame (cipher text between its markers) is dropped.
class TServerStream {
public:
    struct TItem {
        // A peer frame ("BeginCommand " ... " EndCommand", as sent), else the
        // cipher text of an envelope.
        bool PeerFrame = false;
        QByteArray Text;
    };
    // Appends one received chunk and returns what it completed. Sets
    // overflow (and empties the buffer) when an unfinished message has grown
    // past MaxServerMessageBytes.
    QList<TItem> Feed(const QByteArray &chunk, bool &overflow);
    void Clear() {
        buffer_.clear();
        searched_ = 0;
    }
    qsizetype Pending() const { return buffer_.size(); }
    // Peer frames dropped as broken so far.
    qsizetype Dropped() const { return dropped_; }

private:
    QByteArray buffer_;
    qsizetype dropped_ = 0;
    // How much of the unfinished message has been searched for its end.
    qsizetype searched_ = 0;
};

// An envelope's cipher text deciphered and split into fields; empty when it
// deciphers to nothing.
QList<QByteArray> ReadServerEnvelope(const QByteArray &cipherText, const QByteArray &key);

// A reply's "ok" field: a number (0 false, else true) or True/False in any
// letter case. Anything else, or a missing field, reads as false.
bool ServerReplyOk(const QList<QByteArray> &fields, int index);
// Field index of a message, empty when the message is too short.
QByteArray ServerField(const QList<QByteArray> &fields, int index);

// Whether the link to the central server is up, and if so private.
enum class TLinkPrivacy { Down, Private, NotPrivate };

class TSTCPClient : public TCentralLink {
public:
    TSTCPClient();
    ~TSTCPClient() override;

    // Connections go through TLS ([Settings] "CentralServerTLS"); the
    // server's certificate must be vouched for by the system's authorities,
    // by ExtraAuthorities ("CentralServerCAFile"), or else match the
    // fingerprint trusted for that server in SettingsFile (trusted on first
    // use, said to the user; another one is refused).
    bool UseTls = true;
    QList<QSslCertificate> ExtraAuthorities;
    QString SettingsFile;
    TLinkPrivacy Privacy() const { return privacy_; }
    // Privacy has changed.
    std::function<void()> OnPrivacyChanged;
    // Lines about the link's privacy and the server's certificate, which the
    // user must see where they look (the lobby); OnStatus when unset.
    std::function<void(const QString &)> OnPrivacyLine;
    // "address:port" of the server dialled last.
    QString Server() const;

    // The current connection attempt has given up.
    bool FQuit = false;
    TLTcp FCon;
    // The envelope pass phrase and the chat account (user@domain).
    QByteArray Key;
    QString Account;
    // Gives up a connection attempt (5000 ms); runs only while one is made.
    QTimer tiCentralServerConnect;
    // Keeps the link alive while the chat service asks for no pings.
    QTimer PingTimer;
    // Listens for the server while the link is up: a link that stays silent
    // is asked for an answer, said, and at last given up as lost, well
    // inside the server's own idle time-out.
    QTimer HeartbeatTimer;
    int HeartbeatMs = 5000;
    int SilentSayMs = 10000;
    int SilentLostMs = 25000;
    // The partner named to the server ("GamePartner"), empty for none.
    QString GamePartner;

    // Main-window "Status" lines: progress, errors, a lost connection.
    std::function<void(const QString &)> OnStatus;
    // Whole peer frames, in arrival order.
    std::function<void(const QByteArray &)> OnPeerFrames;
    // One message from the server, split into fields.
    std::function<void(const QList<QByteArray> &)> OnMessage;
    // The attempt started by Run has ended: connected (and checked in) or
    // given up when the time-out ran out.
    std::function<void(bool connected)> OnRunDone;
    // The connection dropped (closed, or taken for lost by its silence).
    std::function<void()> OnLost;

    // A link that was checked in and is lost is dialled again by itself,
    // with growing pauses and then at a slow steady pace, until it is back,
    // the user logs off or the account is taken over elsewhere.
    TRetryPace ReturnPace;
    QTimer ReturnTimer;
    bool Returning() const { return ReturnPace.Running(); }
    // Ends the link's own tries (its check-in was refused: trying again
    // would only be refused again).
    void StopReturning();

    // Starts connecting and returns at once; the check-in goes out as soon
    // as the link is up (the owner keeps polling with CallAction). False
    // when the port is not a number.
    bool Run(const QString &IPAddress, const QString &PortNumber, const QList<QByteArray> &checkIn);
    // An attempt is under way.
    bool Connecting() const override { return attempting_; }
    // Ends the connection, or the attempt, at once and quietly.
    void Close();
    // Sends one message as an envelope (lost when the link is down).
    void Send(const QList<QByteArray> &fields);
    bool Connected() const override { return FCon.Connected(); }
    // The server has answered a check-in on this connection with ok.
    void CheckedIn();
    // The server closes this connection because the account logged in from
    // another place: no attempt is made to get it back (that would push the
    // other one out) until the user logs in again.
    void LoggedInElsewhere() { displaced_ = true; }
    // The attempt under way was started by Reconnect.
    bool Reconnecting() const { return reconnecting_; }
    // The user name of the last check-in.
    QByteArray CheckedInUser() const { return checkIn_.value(1); }
    // Delivers what has arrived since the last poll.
    void CallAction() { FCon.CallAction(); }
    // What has arrived and is not yet a whole message.
    TServerStream Stream;

    // TCentralLink
    void SendMessage(const QByteArray &text) override;
    void SendRelayed(const QByteArray &text) override;
    QString Partner() const override { return GamePartner; }
    QString AccountIdentifier() const override { return Account; }
    bool Up() const override { return checkedIn_ && FCon.Connected(); }
    bool CanReconnect() const override { return everCheckedIn_ && !displaced_; }
    // Dials the last address again and checks in to the existing account.
    void Reconnect() override;

private:
    void OnRe();
    void OnConnected();
    void tiCentralServerConnectTimer();
    void endAttempt();
    void heartbeat();
    // The link is gone: said, handed on, and got back by itself.
    void linkLost();
    void startReturning();
    void returnTick();
    bool returnTry_ = false;
    // Every relayed frame and every probe gets one "ForwardPacketReply", in
    // order: true marks a probe's, which is the link's own business.
    QList<bool> forwards_;
    QElapsedTimer heard_, probed_;
    bool saidSilent_ = false;
    // Tries of Reconnect since the link was last checked in; the second and
    // later ones are quiet.
    int retries_ = 0;
    bool nextTryQuiet_ = false, quietTry_ = false;
    void setPrivacy(TLinkPrivacy privacy);
    void privacyLine(const QString &line);
    // Judges a certificate the authorities did not vouch for (inside the
    // handshake).
    bool acceptCertificate(const QSslCertificate &certificate);
    // A TLS attempt that did not come up: says why, once.
    void tlsFailed(const QString &why);
    QList<QByteArray> checkIn_;
    TLinkPrivacy privacy_ = TLinkPrivacy::Down;
    // Of the attempt under way: its TCP connection is up (the TLS handshake
    // runs); why its certificate was refused; a fingerprint trusted on first
    // use, kept once the handshake is done; the failure has been said.
    bool reached_ = false;
    QString refusal_;
    QString trustNow_;
    bool failureSaid_ = false;
    // The last server that gave this link TLS: a later try that fails there
    // meets a route or server in trouble, not a plain-only server.
    QString privateServer_;
    bool displaced_ = false;
    QString address_, port_;
    bool attempting_ = false;
    bool reconnecting_ = false;
    bool checkedIn_ = false;
    bool everCheckedIn_ = false;
    // Broken relayed frames before this connection, and whether one on it
    // has been reported.
    qsizetype droppedSeen_ = 0;
    bool droppedSaid_ = false;
    void status(const QString &line);
};
