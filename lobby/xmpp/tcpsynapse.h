#pragma once
// The chat client's transport: one TCP connection, upgradable to TLS in the
// middle of the stream. The GUI thread queues commands; one worker thread
// carries them out on a blocking socket and hands every event back to the
// GUI thread, waiting until its handler has run.
#include <QByteArray>
#include <QMutex>
#include <QObject>
#include <QString>
#include <QThread>
#include <deque>
#include <functional>
#include <memory>

enum TProxyType : quint8 { pHTTP = 0, pSocks5 = 1 };

struct THostInfo {
    QString Host;
    QString Port;
    QString ProxyHost; // empty: a direct connection
    QString ProxyPort;
    QString ProxyUserName;
    QString ProxyPassword;
    TProxyType ProxyType = pHTTP;
    // PEM file of one more certificate authority to trust besides the
    // system's; empty for none.
    QString CAFile;
    // A server certificate no trusted authority vouches for is taken (the
    // link is then encrypted but not private); otherwise it ends the
    // connection.
    bool AllowUnverified = false;
};

// The most one hand-over of received data carries: the GUI thread handles
// each in one turn of its event loop, so a flood arrives in small bites.
inline constexpr qint64 MaxReceivedChunk = 8192;

enum TTCPStatus : quint8 { tsConnect = 0, tsDisconnect = 1, tsSSLConnect = 2, tsData = 3 };

struct TTCPCommand {
    TTCPStatus Status = tsConnect;
    THostInfo Info;  // for tsConnect
    QByteArray Data; // for tsData
};

class TTCPClient;
class TTCPThread;
using TNotifyEvent = std::function<void(TTCPClient *Sender)>;
using TTCPEvent = std::function<void(TTCPClient *Sender, const QByteArray &Value)>;

// Handlers must not delete the client they are called for (deleteLater is
// fine): the worker's hand-over is still under way while they run.
class TTCPClient : public QObject {
public:
    TTCPClient();
    ~TTCPClient() override;

    void Connect();
    void Disconnect();
    void SendData(const QByteArray &Data);
    void DoOpenSSL();
    bool IsConnected() const { return FConnected; }
    // Once the TLS upgrade is done: whether a trusted authority vouched for
    // the server's certificate, and when not, why.
    bool PeerVerified() const { return FPeerVerified; }
    const QByteArray &UnverifiedReason() const { return FUnverifiedReason; }

    // Set by the owner; each runs on the GUI thread.
    TNotifyEvent FOnConnected;
    TNotifyEvent FOnDisconnected;
    TNotifyEvent FOnAfterSSL;
    TTCPEvent FOnSSLFailed;
    TTCPEvent FOnData;
    TTCPEvent FOnError;
    TTCPEvent FOnConnectFailed;

    QString FHost;
    QString FPort;
    // The extra trusted authority (a setting): tests pass their own.
    QString FCAFile;
    // Take a certificate nobody vouches for (a setting, off by default).
    bool FAllowUnverified = false;
    TProxyType FProxyType = pHTTP;
    QString FProxyHost;
    QString FProxyPort;
    QString FProxyUser;
    QString FProxyPass;

private:
    friend class TTCPThread;

    void QueueCommand(TTCPStatus Status, const QByteArray &Data = {});
    void PushCommand(std::unique_ptr<TTCPCommand> Value);
    std::unique_ptr<TTCPCommand> PopCommand();
    void CreateTCPThread();
    void FreeTCPThread();

    std::unique_ptr<TTCPThread> FTCPHandle;
    std::deque<std::unique_ptr<TTCPCommand>> FCommands;
    QMutex FCS;
    bool FConnected = false;
    bool FPeerVerified = false;
    QByteArray FUnverifiedReason;
};
