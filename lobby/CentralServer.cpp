#include "CentralServer.h"

#include "CentralServerTrust.h"
#include "LobbyCommands.h"
#include "core/Protocol.h"
#include "platform/Cipher.h"
#include "platform/Compat.h"

namespace {
const QByteArray EnvelopeBegin = QByteArrayLiteral("ServerBegin ");
const QByteArray EnvelopeEnd = QByteArrayLiteral(" ServerEnd");

// The first envelope or peer frame that opens at or after from; -1 when none.
qsizetype firstOpening(const QByteArray &buffer, qsizetype from) {
    const qsizetype envelope = buffer.indexOf(EnvelopeBegin, from), frame = buffer.indexOf(FrameBegin, from);
    return envelope < 0 ? frame : frame < 0 ? envelope : qMin(envelope, frame);
}
} // namespace

QList<TServerStream::TItem> TServerStream::Feed(const QByteArray &chunk, bool &overflow) {
    overflow = false;
    QList<TItem> out;
    buffer_ += chunk;
    for (;;) {
        const qsizetype start =
            buffer_.startsWith(EnvelopeBegin) || buffer_.startsWith(FrameBegin) ? 0 : firstOpening(buffer_, 0);
        if (start < 0) {
            // Only the start of a marker that the next chunk completes is kept.
            buffer_ = buffer_.right(FrameBegin.size() - 1);
            searched_ = 0;
            break;
        }
        if (start > 0) {
            buffer_.remove(0, start);
            searched_ = 0;
        }
        const bool peerFrame = buffer_.startsWith(FrameBegin);
        const QByteArray &begin = peerFrame ? FrameBegin : EnvelopeBegin;
        const QByteArray &end = peerFrame ? FrameEnd : EnvelopeEnd;
        // What was searched before is not searched again, but for a marker
        // that the last chunk cut.
        const qsizetype from = qMax(begin.size(), searched_ - FrameBegin.size());
        const qsizetype stop = buffer_.indexOf(end, from);
        // A relayed frame is the other player's text to its end marker:
        // nothing inside it is ever read as the server's. Only an envelope,
        // which the server writes itself, gives way to a message that starts
        // inside it (it was cut off).
        if (!peerFrame) {
            const qsizetype next = firstOpening(buffer_, qMax<qsizetype>(1, from));
            if (next >= 0 && (stop < 0 || next < stop)) {
                buffer_.remove(0, next);
                searched_ = 0;
                continue;
            }
        }
        if (stop < 0) {
            searched_ = buffer_.size();
            if (buffer_.size() > MaxServerMessageBytes) {
                Clear();
                overflow = true;
            }
            break;
        }
        if (!peerFrame)
            out.append({false, buffer_.mid(begin.size(), stop - begin.size())});
        else if (IsOneCommandFrame(QByteArrayView(buffer_).first(stop + end.size())))
            out.append({true, buffer_.left(stop + end.size())});
        else
            ++dropped_;
        buffer_.remove(0, stop + end.size());
        searched_ = 0;
    }
    return out;
}

QList<QByteArray> ReadServerEnvelope(const QByteArray &cipherText, const QByteArray &key) {
    const QByteArray plain = Decrypt(cipherText, key);
    return plain.isEmpty() ? QList<QByteArray>() : SplitFields(plain);
}

QByteArray ServerField(const QList<QByteArray> &fields, int index) {
    return index < fields.size() ? fields[index] : QByteArray();
}

bool ServerReplyOk(const QList<QByteArray> &fields, int index) {
    const QString text = QString::fromUtf8(ServerField(fields, index)).trimmed();
    qint32 n = 0;
    if (TryStrToInt(text, n))
        return n != 0;
    return text.compare("true", Qt::CaseInsensitive) == 0;
}

TSTCPClient::TSTCPClient() {
    FCon.OnReceive = [this](TLTcp::Socket) { OnRe(); };
    FCon.OnError = [this](const QString &msg, TLTcp::Socket) {
        // A TLS attempt that reached the server and failed says why in
        // words of its own.
        if (attempting_ && UseTls && reached_)
            tlsFailed(msg);
        else if (msg == TLTcp::RefusedMessage())
            status("Could not reach the central server at " + Server() + ": the connection was refused.");
        else if (msg == TLTcp::TimedOutMessage())
            status("Could not reach the central server at " + Server() + ": it did not answer.");
        else
            status(msg);
        // A try to get a lost link back ends at once when the dial failed.
        if (reconnecting_ && attempting_ && !FCon.Dialling() && !FCon.Connected())
            endAttempt();
    };
    FCon.OnDisconnect = [this](TLTcp::Socket) {
        checkedIn_ = false;
        HeartbeatTimer.stop();
        setPrivacy(TLinkPrivacy::Down);
        if (attempting_) {
            // Closed during the TLS handshake: the attempt has failed.
            tlsFailed("the server closed the connection at once");
            endAttempt();
            return;
        }
        status("The connection to the central server closed.");
        linkLost();
    };
    FCon.OnConnect = [this](TLTcp::Socket) { OnConnected(); };
    tiCentralServerConnect.setObjectName("tiCentralServerConnect");
    tiCentralServerConnect.setSingleShot(true);
    tiCentralServerConnect.setInterval(5000);
    QObject::connect(&tiCentralServerConnect, &QTimer::timeout, [this] { tiCentralServerConnectTimer(); });
    HeartbeatTimer.setObjectName("CentralServerHeartbeat");
    HeartbeatTimer.setInterval(250);
    QObject::connect(&HeartbeatTimer, &QTimer::timeout, [this] { heartbeat(); });
    heard_.start();
    probed_.start();
    ReturnTimer.setObjectName("CentralServerReturn");
    ReturnTimer.setInterval(250);
    QObject::connect(&ReturnTimer, &QTimer::timeout, [this] { returnTick(); });
    PingTimer.setObjectName("CentralServerPing");
    PingTimer.setInterval(CentralPingIntervalMs);
    QObject::connect(&PingTimer, &QTimer::timeout, [this] {
        if (Connected())
            Send({"Ping"});
    });
}

TSTCPClient::~TSTCPClient() {
    FCon.OnReceive = nullptr;
    FCon.OnError = nullptr;
    FCon.OnDisconnect = nullptr;
    FCon.OnConnect = nullptr;
}

void TSTCPClient::status(const QString &line) {
    // The tries after the first of a lost link's return say nothing of
    // their own: the game's link watch says what changes, once.
    if (quietTry_)
        return;
    if (OnStatus)
        OnStatus(line);
}

void TSTCPClient::privacyLine(const QString &line) {
    if (quietTry_)
        return;
    if (OnPrivacyLine)
        OnPrivacyLine(line);
    else
        status(line);
}

void TSTCPClient::setPrivacy(TLinkPrivacy privacy) {
    if (privacy_ == privacy)
        return;
    privacy_ = privacy;
    if (OnPrivacyChanged)
        OnPrivacyChanged();
}

QString TSTCPClient::Server() const {
    quint16 port = 0;
    try {
        port = ::PortNumber(port_);
    } catch (const EConvertError &) {
        return address_ + ":" + port_;
    }
    // Always with its port: the same address may serve on several.
    return (address_.contains(':') ? "[" + address_ + "]" : address_) + ":" + QString::number(port);
}

bool TSTCPClient::acceptCertificate(const QSslCertificate &certificate) {
    const QString seen = CertificateFingerprint(certificate);
    if (seen.isEmpty())
        return false;
    const QString trusted = TCentralServerPins(SettingsFile).Pinned(Server());
    if (trusted.isEmpty()) {
        trustNow_ = seen;
        return true;
    }
    if (trusted == seen)
        return true;
    refusal_ = CentralServerWords::CertificateChanged(Server(), seen, trusted);
    return false;
}

void TSTCPClient::tlsFailed(const QString &why) {
    if (failureSaid_)
        return;
    failureSaid_ = true;
    privacyLine(!refusal_.isEmpty()
                    ? refusal_
                    : CentralServerWords::NoPrivateConnection(Server(), why, Server() == privateServer_));
}

bool TSTCPClient::Run(const QString &IPAddress, const QString &PortNumber, const QList<QByteArray> &checkIn) {
    quint16 port = 0;
    try {
        port = ::PortNumber(PortNumber);
    } catch (const EConvertError &e) {
        // The original ends the program here; a status line is enough.
        status(e.Message());
        return false;
    }
    FQuit = false;
    quietTry_ = nextTryQuiet_;
    nextTryQuiet_ = false;
    attempting_ = true;
    reconnecting_ = false;
    checkedIn_ = false;
    displaced_ = false;
    reached_ = failureSaid_ = false;
    refusal_.clear();
    trustNow_.clear();
    setPrivacy(TLinkPrivacy::Down);
    Stream.Clear();
    forwards_.clear();
    droppedSeen_ = Stream.Dropped();
    droppedSaid_ = false;
    checkIn_ = checkIn;
    address_ = IPAddress;
    port_ = PortNumber;
    // No blocking wait: the poll delivers the connection, the timer the
    // give-up, and the window stays responsive meanwhile.
    tiCentralServerConnect.start();
    status("Connecting to the central server at " + Server() + "...");
    if (UseTls) {
        TTlsCheck check;
        check.ExtraAuthorities = ExtraAuthorities;
        check.Accept = [this](const QSslCertificate &certificate, const QList<QSslError> &) {
            return acceptCertificate(certificate);
        };
        check.Reached = [this] { reached_ = true; };
        FCon.DialTls(IPAddress, port, check);
    } else {
        FCon.Dial(IPAddress, port);
    }
    return true;
}

void TSTCPClient::OnConnected() {
    if (!attempting_)
        return;
    attempting_ = false;
    tiCentralServerConnect.stop();
    if (FCon.Encrypted()) {
        if (!trustNow_.isEmpty()) {
            TCentralServerPins(SettingsFile).Pin(Server(), trustNow_);
            privacyLine(CentralServerWords::TrustedOnFirstUse(Server(), trustNow_));
        }
        setPrivacy(TLinkPrivacy::Private);
        privateServer_ = Server();
        status("The connection to the central server is private (TLS). Checking in...");
    } else {
        setPrivacy(TLinkPrivacy::NotPrivate);
        privacyLine(CentralServerWords::NotPrivate());
        status("Checking in with the central server...");
    }
    Send(checkIn_);
    PingTimer.start();
    heard_.restart();
    saidSilent_ = false;
    HeartbeatTimer.start();
    if (OnRunDone)
        OnRunDone(true);
}

void TSTCPClient::Close() {
    StopReturning();
    tiCentralServerConnect.stop();
    attempting_ = false;
    checkedIn_ = false;
    FCon.Disconnect(true);
    setPrivacy(TLinkPrivacy::Down);
}

void TSTCPClient::Reconnect() {
    // One try at a time: one under way, or a link up, is that try.
    if (displaced_ || attempting_ || FCon.Connected())
        return;
    QList<QByteArray> checkIn = checkIn_;
    // The account exists by now, whatever the first check-in was.
    if (checkIn.size() > 3)
        checkIn[3] = "Login";
    nextTryQuiet_ = retries_++ > 0;
    if (Run(address_, port_, checkIn))
        reconnecting_ = true;
}

void TSTCPClient::CheckedIn() {
    // Said once the server has answered; a link got back says so itself.
    if (!reconnecting_)
        status("Connected to the central server.");
    checkedIn_ = everCheckedIn_ = true;
    reconnecting_ = false;
    quietTry_ = false;
    retries_ = 0;
    StopReturning();
}

void TSTCPClient::linkLost() {
    if (OnLost)
        OnLost();
    startReturning();
}

void TSTCPClient::startReturning() {
    if (!CanReconnect() || Returning())
        return;
    ReturnPace.Start();
    returnTry_ = false;
    ReturnTimer.start();
    if (OnPrivacyChanged)
        OnPrivacyChanged();
}

void TSTCPClient::StopReturning() {
    const bool was = Returning();
    ReturnPace.Stop();
    ReturnTimer.stop();
    returnTry_ = false;
    if (was && OnPrivacyChanged)
        OnPrivacyChanged();
}

void TSTCPClient::returnTick() {
    if (!CanReconnect() || Up()) {
        StopReturning();
        return;
    }
    // Dialling, or connected and checking in: the try goes on.
    if (attempting_ || FCon.Connected())
        return;
    if (returnTry_) {
        returnTry_ = false;
        ReturnPace.Failed();
    }
    if (!ReturnPace.Due())
        return;
    returnTry_ = true;
    Reconnect();
}

void TSTCPClient::tiCentralServerConnectTimer() {
    if (!attempting_)
        return;
    // Events queued by the dial still come first: a late connection wins,
    // a refusal's text reaches the status line.
    FCon.CallAction();
    if (!attempting_)
        return;
    // The server took the connection but set up no TLS in time.
    if (UseTls && (reached_ || FCon.Handshaking()))
        tlsFailed(QString());
    endAttempt();
}

void TSTCPClient::endAttempt() {
    tiCentralServerConnect.stop();
    attempting_ = false;
    setPrivacy(TLinkPrivacy::Down);
    FQuit = true;
    FCon.Disconnect(true);
    if (OnRunDone)
        OnRunDone(false);
}

void TSTCPClient::Send(const QList<QByteArray> &fields) {
    SendMessage(ServerEnvelope(fields, Key));
}

void TSTCPClient::SendMessage(const QByteArray &text) {
    FCon.SendMessage(text);
}

void TSTCPClient::SendRelayed(const QByteArray &text) {
    if (!FCon.Connected())
        return;
    forwards_.append(false);
    FCon.SendMessage(text);
}

void TSTCPClient::heartbeat() {
    if (!FCon.Connected()) {
        HeartbeatTimer.stop();
        return;
    }
    const qint64 quiet = heard_.elapsed();
    if (quiet >= SilentLostMs) {
        // No close reaches a peer that is gone: the link is closed here and
        // handled as any lost link.
        HeartbeatTimer.stop();
        FCon.Disconnect(true);
        setPrivacy(TLinkPrivacy::Down);
        if (!checkedIn_) {
            // A check-in never answered is no link to lose.
            status("The central server did not answer the check-in; the connection is closed.");
            startReturning();
            return;
        }
        checkedIn_ = false;
        status(QString("No answer from the central server for %1 s: the connection is taken for lost.")
                   .arg(SilentLostMs / 1000));
        linkLost();
        return;
    }
    // Silence is said only of a link that carries something (checked in).
    if (quiet >= SilentSayMs && !saidSilent_ && checkedIn_) {
        saidSilent_ = true;
        status(QString("No answer from the central server for %1 s; a game relayed through it may not be arriving.")
                   .arg(SilentSayMs / 1000));
    }
    // The server answers every forward, even one it refuses: a forward to
    // nobody is the question that gets an answer from any server.
    if (checkedIn_ && quiet >= HeartbeatMs && probed_.elapsed() >= HeartbeatMs) {
        probed_.restart();
        forwards_.append(true);
        FCon.SendMessage(ServerEnvelope({"ForwardPacket", CheckedInUser(), ""}, Key));
    }
}

void TSTCPClient::OnRe() {
    bool overflow = false;
    const QByteArray chunk = FCon.GetMessage();
    if (!chunk.isEmpty()) {
        heard_.restart();
        if (saidSilent_) {
            saidSilent_ = false;
            status("The central server answers again.");
        }
    }
    const QList<TServerStream::TItem> items = Stream.Feed(chunk, overflow);
    for (const TServerStream::TItem &item : items) {
        if (item.PeerFrame) {
            if (OnPeerFrames)
                OnPeerFrames(item.Text);
        } else if (const QList<QByteArray> message = ReadServerEnvelope(item.Text, Key);
                   !message.isEmpty() && OnMessage) {
            if (message.value(0) == "ForwardPacketReply" && !forwards_.isEmpty() && forwards_.takeFirst())
                continue;
            OnMessage(message);
        }
    }
    // Said once a connection: a partner's garbage must not flood the pane.
    if (Stream.Dropped() > droppedSeen_ && !droppedSaid_) {
        droppedSaid_ = true;
        status("The central server passed on a broken relayed command; it was dropped.");
    }
    if (overflow) {
        // A stream that never closes its message cannot be trusted further.
        FCon.Disconnect(true);
        status("The central server sent a message longer than " + QString::number(MaxServerMessageBytes) +
               " bytes; the link to it is closed.");
    }
}
