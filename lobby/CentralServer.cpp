#include "CentralServer.h"

#include "core/Protocol.h"
#include "platform/Cipher.h"
#include "platform/Compat.h"

namespace {
const QByteArray EnvelopeBegin = QByteArrayLiteral("ServerBegin ");
const QByteArray EnvelopeEnd = QByteArrayLiteral(" ServerEnd");
} // namespace

TServerChunk ClassifyServerChunk(const QByteArray &chunk) {
    if (chunk.contains("BeginCommand"))
        return TServerChunk::PeerFrames;
    if (chunk.contains("ServerBegin"))
        return TServerChunk::Envelopes;
    return TServerChunk::Dropped;
}

QList<QList<QByteArray>> ReadServerEnvelopes(const QByteArray &chunk, const QByteArray &key) {
    QList<QList<QByteArray>> out;
    QByteArray buffer = chunk;
    for (qsizetype end; (end = buffer.indexOf(EnvelopeEnd)) >= 0;) {
        // The envelope is expected at the front; whatever stands there is cut
        // as its text and dropped with it when it does not decipher.
        const QByteArray cipherText =
            end > EnvelopeBegin.size() ? buffer.mid(EnvelopeBegin.size(), end - EnvelopeBegin.size()) : QByteArray();
        buffer.remove(0, end + EnvelopeEnd.size());
        const QByteArray plain = Decrypt(cipherText, key);
        if (plain.isEmpty())
            continue;
        out.append(SplitFields(plain));
    }
    return out;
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
        status(msg);
        // A try to get a lost link back ends at once when the dial failed.
        if (reconnecting_ && attempting_ && !FCon.Dialling() && !FCon.Connected())
            endAttempt();
    };
    FCon.OnDisconnect = [this](TLTcp::Socket) {
        checkedIn_ = false;
        status("Connection lost.");
        if (OnLost)
            OnLost();
    };
    FCon.OnConnect = [this](TLTcp::Socket) { OnConnected(); };
    tiCentralServerConnect.setObjectName("tiCentralServerConnect");
    tiCentralServerConnect.setSingleShot(true);
    tiCentralServerConnect.setInterval(5000);
    QObject::connect(&tiCentralServerConnect, &QTimer::timeout, [this] { tiCentralServerConnectTimer(); });
}

TSTCPClient::~TSTCPClient() {
    FCon.OnReceive = nullptr;
    FCon.OnError = nullptr;
    FCon.OnDisconnect = nullptr;
    FCon.OnConnect = nullptr;
}

void TSTCPClient::status(const QString &line) {
    if (OnStatus)
        OnStatus(line);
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
    attempting_ = true;
    reconnecting_ = false;
    checkedIn_ = false;
    checkIn_ = checkIn;
    address_ = IPAddress;
    port_ = PortNumber;
    // No blocking wait: the poll delivers the connection, the timer the
    // give-up, and the window stays responsive meanwhile.
    tiCentralServerConnect.start();
    FCon.Dial(IPAddress, port);
    status("Attempting talk to the central server...");
    return true;
}

void TSTCPClient::OnConnected() {
    if (!attempting_)
        return;
    attempting_ = false;
    tiCentralServerConnect.stop();
    status("Connected to the central server.");
    Send(checkIn_);
    if (OnRunDone)
        OnRunDone(true);
}

void TSTCPClient::Reconnect() {
    QList<QByteArray> checkIn = checkIn_;
    // The account exists by now, whatever the first check-in was.
    if (checkIn.size() > 3)
        checkIn[3] = "Login";
    if (Run(address_, port_, checkIn))
        reconnecting_ = true;
}

void TSTCPClient::CheckedIn() {
    checkedIn_ = everCheckedIn_ = true;
    reconnecting_ = false;
}

void TSTCPClient::tiCentralServerConnectTimer() {
    if (!attempting_)
        return;
    // Events queued by the dial still come first: a late connection wins,
    // a refusal's text reaches the status line.
    FCon.CallAction();
    if (!attempting_)
        return;
    endAttempt();
}

void TSTCPClient::endAttempt() {
    tiCentralServerConnect.stop();
    attempting_ = false;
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

void TSTCPClient::OnRe() {
    const QByteArray chunk = FCon.GetMessage();
    switch (ClassifyServerChunk(chunk)) {
    case TServerChunk::PeerFrames:
        if (OnPeerFrames)
            OnPeerFrames(chunk);
        break;
    case TServerChunk::Envelopes:
        for (const QList<QByteArray> &message : ReadServerEnvelopes(chunk, Key))
            if (OnMessage)
                OnMessage(message);
        break;
    case TServerChunk::Dropped:
        break;
    }
}
