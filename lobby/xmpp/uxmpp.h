#pragma once
// The lobby's chat client: one XMPP connection with STARTTLS, SASL, resource
// binding and the session, then rooms, presences and messages. Everything
// runs on the GUI thread; the transport hands its events over there.
#include "lobby/xmpp/tcpsynapse.h"
#include "lobby/xmpp/xmltag.h"

#include <QByteArray>
#include <QDateTime>
#include <QHash>
#include <QList>
#include <QObject>
#include <QSet>
#include <QString>
#include <QTimer>
#include <functional>
#include <memory>

enum TMessageType : quint8 { mtRoom = 0, mtPersonal = 1 };

class TXmpp;
// The transport's TTCPEvent and TNotifyEvent name its own sender; these are
// the client's.
using TXmppNotifyEvent = std::function<void(TXmpp *Sender)>;
using TXmppTextEvent = std::function<void(TXmpp *Sender, const QByteArray &Value)>;
using TErrorEvent = std::function<void(TXmpp *Sender, const QByteArray &ErrMsg)>;
using TChatMessageEvent =
    std::function<void(TXmpp *Sender, const QByteArray &From, const QByteArray &MsgText, const QByteArray &MsgHTML,
                       const QDateTime &TimeStamp, TMessageType MsgType)>;
using TRoomPresence = std::function<void(TXmpp *Sender, const QByteArray &RoomName, const QByteArray &JID)>;
using TRoomListEvent = std::function<void(TXmpp *Sender, const QByteArray &RoomName)>;
using TStanzaEvent = std::function<void(TXmpp *Sender, TXMLTag *Stanza)>;
using TRosterEvent = std::function<void(TXmpp *Sender, const QByteArray &JID, const QByteArray &Name,
                                        const QByteArray &Subscription, const QByteArray &Group)>;

// The chat service's usual port; the host is the lobby's setting.
inline constexpr char DefaultXmppPort[] = "5222";
inline constexpr int DefaultPingIntervalMs = 60000;
// The most of one unfinished stanza the client keeps before it gives up on the stream.
inline constexpr qsizetype MaxUnfinishedStanza = 1 << 20;

// Errors that end the log-in before anything private crosses; the lobby
// words each for the user.
inline constexpr char SslFailedError[] = "SSL connection failed!";
// The server offers no encryption, and the user has not allowed that.
inline constexpr char NoStartTlsError[] = "STARTTLS not offered!";
// The server answered the request for encryption with a refusal.
inline constexpr char StartTlsFailedError[] = "STARTTLS failed!";
// The server claimed the log-in succeeded without the steps of the exchange
// (a mechanism's challenge and answer, or its proof of the password).
inline constexpr char SaslSkippedError[] = "SASL exchange incomplete!";
// The server offers no mechanism but PLAIN on a clear stream: it would
// show the password to anyone on the path, so it is not used.
inline constexpr char PlainInTheClearError[] = "PLAIN offered only on a clear stream!";
// One stanza grew past MaxUnfinishedStanza: the stream is closed.
inline constexpr char StanzaTooLargeError[] = "Received a stanza larger than the limit; connection closed.";

// Handlers must not delete the client they are called for (deleteLater is
// fine). An exception a handler throws is caught where the client handles the
// transport's event and reported through OnError; it never reaches Qt.
class TXmpp : public QObject {
public:
    TXmpp();
    ~TXmpp() override;

    void Login();
    void Logout();
    void SendCommand(const QByteArray &XML);
    void SendXmppHeader(const QByteArray &AHost);
    void SendMD5Auth();
    void SendCramMD5Auth();
    void SendPlainAuth();
    void BindingResource();
    void BindingSession();
    QByteArray GenerateID();
    QByteArray GetJID() const;
    // Raises OnError, or throws EXMLStream when no handler is set.
    void DoError(const QByteArray &ErrMsg);

    // Rooms and messages, once the session is established.
    void JoinRoom(const QByteArray &RoomName);
    // Sends the join of an already listed room slot again.
    void RejoinRoom(int room);
    void LeaveRoom();
    void GetRoomList();
    void SendChatMessage(const QByteArray &ToJID, const QByteArray &MsgText, const QByteArray &MsgHTML,
                         TMessageType MsgType);
    void SendPersonalMessage(const QByteArray &ToJID, const QByteArray &MsgText);
    void SendRoomMessage(const QByteArray &ChannelName, const QByteArray &MsgText);
    QByteArray GenerateMsgID();

    // Account properties.
    const QByteArray &JabberID() const { return FUser; }
    void SetJabberID(const QByteArray &v) { FUser = v; }
    const QByteArray &Password() const { return FPass; }
    void SetPassword(const QByteArray &v) { FPass = v; }
    const QByteArray &Resource() const { return FResource; }
    void SetResource(const QByteArray &v) { FResource = v; }
    bool Registered() const { return FRegistered; }
    void SetRegistered(bool v) { FRegistered = v; }
    const QString &Server() const { return FServer; }
    void SetServer(const QString &v) { FServer = v; }
    const QByteArray &Host() const { return FHost; }
    void SetHost(const QByteArray &v) { FHost = v; }
    const QString &Port() const { return FPort; }
    void SetPort(const QString &v) { FPort = v; }
    // PEM file of one more trusted certificate authority (a setting).
    void SetCAFile(const QString &v) { FSocket->FCAFile = v; }
    // A server that offers no encryption, or whose certificate nobody
    // vouches for, is still used (a setting, off by default).
    void SetAllowUnencrypted(bool v) {
        FAllowUnencrypted = v;
        FSocket->FAllowUnverified = v;
    }
    bool AllowUnencrypted() const { return FAllowUnencrypted; }
    // The stream runs over TLS with a certificate a trusted authority
    // vouched for.
    bool Private() const { return FSecured && WireUnverifiedReason().isEmpty(); }
    bool Secured() const { return FSecured; }
    bool Authenticated() const { return FAuthd; }
    // Why the server's certificate was not vouched for (empty when it was);
    // why the last TLS upgrade failed.
    QByteArray UnverifiedReason() const { return WireUnverifiedReason(); }
    const QByteArray &TlsFailure() const { return FTlsFailure; }
    // The keep-alive interval; tests shorten it.
    void SetPingInterval(int ms) { FTimer.setInterval(ms); }
    int PingInterval() const { return FTimer.interval(); }
    bool PingTimerActive() const { return FTimer.isActive(); }

    TXmppNotifyEvent OnLogin;
    TXmppNotifyEvent OnLogout;
    TXmppTextEvent OnDebugXML;
    TErrorEvent OnError;
    // The connection to the server could not be made ("code,description").
    TErrorEvent OnConnectFailed;
    TChatMessageEvent OnMessage;
    TRoomPresence OnUserJoinedRoom;
    TRoomPresence OnUserLeftRoom;
    TRoomListEvent OnRoomList;
    TRosterEvent OnRoster;
    // Every received stanza, parsed, before the client acts on it: what a
    // handler sets here takes effect for that stanza.
    TStanzaEvent OnStanza;

    // Public state the lobby reads and writes.
    QByteArray FJID;
    bool FMD5 = false;
    bool FCramMD5 = false;
    bool FPlain = false;
    QByteArray FConference;
    QList<QByteArray> FRoomName;
    QList<QList<QByteArray>> FNicksInRoom;
    QList<QByteArray> FRoomRoster;

protected:
    // The wire under the stream. Tests override these to feed stanzas
    // without a socket and to see what goes out.
    virtual bool WireConnected() const;
    virtual void WireConnect();
    virtual void WireDisconnect();
    virtual void WireSend(const QByteArray &Data);
    virtual void WireStartTLS();
    virtual QByteArray WireUnverifiedReason() const;

    // The transport's events.
    void HandleConnected();
    void HandleDisconnected();
    void HandleData(const QByteArray &Chunk);
    void HandleError(const QByteArray &Text);
    void HandleAfterSSL();
    void HandleSSLFailed(const QByteArray &Text);
    void HandleTimer();

private:
    void Guarded(const std::function<void()> &fn);
    void SetDefaultVal();
    void ProsesData(const QByteArray &Chunk);
    bool GetFullTag(QByteArray &Fragment);
    void DropBuffer();
    void ParseTags(const QByteArray &Fragment);
    // Whether the stanza may be acted on. A stanza that breaks the log-in's
    // rules ends the connection (Abandon); one that has no business before
    // the log-in is dropped.
    bool Acceptable(TXMLTag *Tag);
    void Abandon(const QByteArray &ErrMsg);
    bool SaslSuccessAcceptable(TXMLTag *Tag) const;
    // The server's DIGEST-MD5 proof (rspauth) in a challenge or success text.
    bool DigestServerProven(const QByteArray &Text) const;
    void ProsesTags(TXMLTag *Tag);
    void HandleFeatures(TXMLTag *Tag);
    void HandleChallenge(TXMLTag *Tag);
    void HandleFailure(TXMLTag *Tag);
    void HandleIqBeforeSession(TXMLTag *Tag);
    void SendSASLAuth(const QByteArray &Mechanism, const QByteArray &Content);
    QByteArray SASLUser() const;

    // Presence, roster, rooms and messages.
    void HandleIqResult(TXMLTag *Tag);
    void HandlePresence(TXMLTag *Tag);
    void HandleMessage(TXMLTag *Tag);
    void SendDiscovery(const QByteArray &To, const QByteArray &Namespace);
    void EnablePing();
    // FRoomRoster's index: its addresses, and per nickname (the part before
    // "@") its addresses in roster order. Rebuilt when the roster changed
    // behind the client's back.
    void SyncRosterIndex();
    void RosterAdd(const QByteArray &JID);
    void RosterRemove(const QByteArray &JID);

    std::unique_ptr<TTCPClient> FSocket;
    QByteArray FHost;
    QString FPort;
    QString FServer;
    QByteArray FUser;
    QByteArray FPass;
    QByteArray FResource = "Home";
    QByteArray FCurServer;
    bool FRegistered = false;
    bool FAuthd = false;
    bool FSessAuth = false;
    bool FPresenceSet = false;
    // The stream runs over TLS: only then may PLAIN carry the password.
    bool FSecured = false;
    bool FAllowUnencrypted = false;
    // The connection is being ended for a broken rule: nothing more it
    // brings is read.
    bool FAbandoned = false;
    QByteArray FTlsFailure;
    // The SASL mechanism under way (empty: none started) and, for
    // DIGEST-MD5, the proof the server must give.
    QByteArray FSaslMechanism;
    QByteArray FRspAuth;
    QByteArray FRoot;
    QByteArray FRootTag = "stream:stream";
    QByteArray FBuff;
    // Where FBuff's unread text starts: taken pieces are cut off once per
    // chunk, not one by one.
    qsizetype FBuffAt = 0;
    // End of the unfinished stanza's start tag name in FBuff (-1: none), and
    // where the search for its end resumes.
    qsizetype FStagEnd = -1;
    qsizetype FScanFrom = 0;
    QByteArray FSessID;
    // 0: not answered yet, 1: answered, 2 (DIGEST-MD5): the server proved
    // it knows the password.
    int FMD5Step = 0;
    int FCramMD5Step = 0;
    int FMyID = 0;
    int FMsgID = 0;
    TXMLTagParser FParser;
    QSet<QByteArray> FRosterJids;
    QHash<QByteArray, QList<QByteArray>> FRosterByNick;
    QTimer FTimer;
    QByteArray FCurrentID;
};

// A XEP-0082 date-time stamp as local time; the current time when it does
// not parse.
QDateTime XEP82DateTimeToDateTime(const QByteArray &DateStr);
