/*
 * Runs a client's TCP connection, plain or TLS, on a worker thread. Calls on TTCPClient become
 * commands in a queue guarded by FCS, which the worker empties in order. Results travel back
 * through Synchronize, which runs the callbacks on the client's thread while the worker waits.
 * FConnected is changed by those handed-over handlers, so data, TLS and disconnect requests made
 * before the connected event are dropped.
 */
#include "lobby/xmpp/tcpsynapse.h"

#include <QElapsedTimer>
#include <QMutexLocker>
#include <QNetworkProxy>
#include <QScopeGuard>
#include <QSslConfiguration>
#include <QSslSocket>
#include <QWaitCondition>

namespace {

constexpr int IdleSleepMs = 200;
// During a connection the worker waits on the socket, not on Changed, so this bounds how long that
// wait can hold up a queued command.
constexpr int ReadWaitMs = 20;
constexpr int BlockingTimeoutMs = 30000; // connect, handshake and writes
constexpr uint WorkerStackSize = 4194304;

// What the worker and the GUI thread share for the hand-over of events. It
// outlives either side, so a late handler never touches a freed thread.
struct TSyncState {
    QMutex Lock;
    QWaitCondition Changed;
    // Never goes back to false; it ends the worker's loops and both waits on Changed.
    bool Terminate = false;
    // Serial numbers of events: after posting the third, the worker waits until Handled reaches 3.
    quint64 Posted = 0;
    quint64 Handled = 0;
};

// Code 1 with the text "closed" becomes "1,closed". The text may hold commas itself, so only the
// first one separates.
QByteArray ErrorText(int code, const QString &description) {
    return QByteArray::number(code) + "," + description.toUtf8();
}

} // namespace

// Serves one connection at a time and then goes back to waiting for commands, so the same thread
// also handles a later reconnect.
class TTCPThread : public QThread {
public:
    explicit TTCPThread(TTCPClient *owner) : FOwner(owner), FSync(std::make_shared<TSyncState>()) {
        setStackSize(WorkerStackSize);
    }
    // Must finish while the owner's queue still exists, because run() uses it. A blocking socket
    // call under way runs to its end or timeout first.
    ~TTCPThread() override {
        Terminate();
        wait();
    }

    // A queued command is taken at once rather than after the idle sleep.
    void Wake() {
        QMutexLocker lock(&FSync->Lock);
        FSync->Changed.wakeAll();
    }

    // The wake-up also frees a worker waiting in Synchronize. Without it, the thread destroying
    // the client would wait for the worker while the worker waits for that thread's event loop.
    void Terminate() {
        QMutexLocker lock(&FSync->Lock);
        FSync->Terminate = true;
        FSync->Changed.wakeAll();
    }

protected:
    void run() override {
        while (!Terminated()) {
            std::unique_ptr<TTCPCommand> command = FOwner->PopCommand();
            if (!command) {
                Pause(IdleSleepMs);
                continue;
            }
            // Commands left over from a connection that has ended are discarded here.
            if (command->Status == tsConnect) // anything else needs a connection
                Serve(command->Info);
        }
    }

private:
    bool Terminated() const {
        QMutexLocker lock(&FSync->Lock);
        return FSync->Terminate;
    }

    void Pause(int ms) {
        QMutexLocker lock(&FSync->Lock);
        // Checked under the same lock that Terminate() takes, so a stop requested just before the
        // wait is not missed.
        if (!FSync->Terminate)
            FSync->Changed.wait(&FSync->Lock, ms);
    }

    // Runs handler on the GUI thread and waits until it has returned. Once
    // the client is being destroyed nothing more is handed over.
    void Synchronize(std::function<void(TTCPClient *)> handler) {
        // The queued handler holds its own reference, which keeps the lock and counters alive
        // after the thread object is gone.
        std::shared_ptr<TSyncState> sync = FSync;
        QMutexLocker lock(&sync->Lock);
        if (sync->Terminate)
            return;
        const quint64 serial = ++sync->Posted;
        TTCPClient *owner = FOwner;
        // A plain queued call with its own wait is used, since Qt's blocking variant could not be
        // given up when Terminate is set.
        QMetaObject::invokeMethod(
            owner,
            [sync, owner, handler, serial] {
                // The worker goes on even when a handler throws.
                const auto release = qScopeGuard([&] {
                    QMutexLocker done(&sync->Lock);
                    sync->Handled = serial;
                    sync->Changed.wakeAll();
                });
                // The lock is not held here, so a handler may call SendData or Disconnect, which
                // take it in Wake().
                handler(owner);
            },
            Qt::QueuedConnection);
        // Wake() signals the same condition, so waking up alone does not mean that the handler has
        // run.
        while (sync->Handled < serial && !sync->Terminate)
            sync->Changed.wait(&sync->Lock);
    }

    void RaiseConnected() {
        Synchronize([](TTCPClient *c) {
            // Set before the callback, so that the callback can already send data or ask for TLS.
            c->FConnected = true;
            if (c->FOnConnected)
                c->FOnConnected(c);
        });
    }
    void RaiseDisconnected() {
        Synchronize([](TTCPClient *c) {
            // Cleared before the callback, so that Connect() called from within it is not turned
            // away.
            c->FConnected = false;
            if (c->FOnDisconnected)
                c->FOnDisconnected(c);
        });
    }
    // An empty text means the certificate passed; otherwise it lists the faults that were
    // accepted.
    void RaiseAfterSSL(const QByteArray &unverified) {
        Synchronize([unverified](TTCPClient *c) {
            c->FPeerVerified = unverified.isEmpty();
            c->FUnverifiedReason = unverified;
            if (c->FOnAfterSSL)
                c->FOnAfterSSL(c);
        });
    }
    // The callback is looked up when the handler runs on the client's thread, not when the worker
    // raises the event.
    void Raise(TTCPEvent TTCPClient::*event, const QByteArray &value) {
        Synchronize([event, value](TTCPClient *c) {
            if (c->*event)
                (c->*event)(c, value);
        });
    }

    static void Configure(QSslSocket &sock, const THostInfo &info) {
        if (info.ProxyHost.isEmpty()) {
            // Set explicitly, because a socket otherwise follows the application-wide proxy.
            sock.setProxy(QNetworkProxy::NoProxy);
        } else {
            const auto type = info.ProxyType == pSocks5 ? QNetworkProxy::Socks5Proxy : QNetworkProxy::HttpProxy;
            sock.setProxy(
                QNetworkProxy(type, info.ProxyHost, info.ProxyPort.toUShort(), info.ProxyUserName, info.ProxyPassword));
        }
        // The chain and the host name are always verified; the trusted
        // authorities are the system's and the one extra from the setting.
        QSslConfiguration conf = QSslConfiguration::defaultConfiguration();
        QList<QSslCertificate> authorities = QSslConfiguration::systemCaCertificates();
        if (!info.CAFile.isEmpty())
            authorities += QSslCertificate::fromPath(info.CAFile, QSsl::Pem);
        conf.setCaCertificates(authorities);
        conf.setPeerVerifyMode(QSslSocket::VerifyPeer);
        sock.setSslConfiguration(conf);
        sock.setPeerVerifyName(info.Host);
    }

    // The TLS client handshake on the open connection; false when it failed
    // (the connection is then ended: nothing continues in the clear).
    bool StartTLS(QSslSocket &sock, bool allowUnverified) {
        // The certificate's faults are told during the handshake; taken
        // only when the user allows a server nobody vouches for.
        QStringList unverified;
        const QMetaObject::Connection watch = QObject::connect(
            &sock, &QSslSocket::sslErrors, [&sock, &unverified, allowUnverified](const QList<QSslError> &errors) {
                if (!allowUnverified)
                    return;
                for (const QSslError &e : errors)
                    unverified += e.errorString();
                // Has to be called while the signal is being delivered; later the handshake would
                // already have failed.
                sock.ignoreSslErrors(errors);
            });
        sock.startClientEncryption();
        const bool encrypted = sock.waitForEncrypted(BlockingTimeoutMs);
        QObject::disconnect(watch);
        if (encrypted) {
            RaiseAfterSSL(unverified.join("; ").toUtf8());
            return true;
        }
        // FOnError comes first, then FOnSSLFailed with the certificate faults, or with the
        // socket's error text when there are none.
        Raise(&TTCPClient::FOnError, ErrorText(sock.error(), sock.errorString()));
        QStringList reasons;
        for (const QSslError &e : sock.sslHandshakeErrors())
            reasons += e.errorString();
        const QString tlsText = reasons.isEmpty() ? sock.errorString() : reasons.join("; ");
        if (!tlsText.isEmpty())
            Raise(&TTCPClient::FOnSSLFailed, tlsText.toUtf8());
        return false;
    }

    // Loops because one wait may cover only part of the data. It gives up on a timeout or error; a
    // lost connection is then noticed by the state check in Serve.
    static void Write(QSslSocket &sock, const QByteArray &data) {
        sock.write(data);
        while (sock.bytesToWrite() > 0 && sock.state() == QAbstractSocket::ConnectedState)
            if (!sock.waitForBytesWritten(BlockingTimeoutMs))
                break;
    }

    // A failure before the connection stands raises only FOnConnectFailed. Once RaiseConnected was
    // called, every way out of the loop leads to RaiseDisconnected.
    void Serve(const THostInfo &info) {
        QSslSocket sock;
        Configure(sock, info);
        bool portOk = false;
        const quint16 port = info.Port.toUShort(&portOk);
        // Text such as "70000" fails the conversion, but "0" converts and needs its own test.
        if (!portOk || port == 0) {
            Raise(&TTCPClient::FOnConnectFailed,
                  ErrorText(QAbstractSocket::UnsupportedSocketOperationError, "Invalid port: " + info.Port));
            return;
        }
        sock.connectToHost(info.Host, port);
        if (!sock.waitForConnected(BlockingTimeoutMs)) {
            Raise(&TTCPClient::FOnConnectFailed, ErrorText(sock.error(), sock.errorString()));
            sock.abort();
            return;
        }
        RaiseConnected();
        while (!Terminated()) {
            // At most one command per round, followed by a read, so a long queue does not hold up
            // incoming data.
            if (std::unique_ptr<TTCPCommand> command = FOwner->PopCommand()) {
                if (command->Status == tsDisconnect)
                    break;
                // A second upgrade request on a secured stream changes nothing.
                if (command->Status == tsSSLConnect && !sock.isEncrypted() && !StartTLS(sock, info.AllowUnverified))
                    break;
                if (command->Status == tsData)
                    Write(sock, command->Data);
            }
            // Waits only with an empty buffer; the rest of a large delivery is read in the next
            // round without delay.
            if (sock.bytesAvailable() == 0 && sock.state() == QAbstractSocket::ConnectedState)
                sock.waitForReadyRead(ReadWaitMs);
            const QByteArray chunk = sock.read(MaxReceivedChunk);
            if (!chunk.isEmpty())
                Raise(&TTCPClient::FOnData, chunk);
            // What came before the close is handed over first.
            if (sock.state() != QAbstractSocket::ConnectedState && sock.bytesAvailable() == 0) {
                Raise(&TTCPClient::FOnError, ErrorText(sock.error(), sock.errorString()));
                break;
            }
        }
        sock.abort();
        RaiseDisconnected();
    }

    TTCPClient *FOwner;
    std::shared_ptr<TSyncState> FSync;
};

TTCPClient::TTCPClient() = default;

TTCPClient::~TTCPClient() {
    FreeTCPThread();
}

void TTCPClient::Connect() {
    if (FConnected)
        return;
    // The result of an earlier connection must not be taken for that of the new one.
    FPeerVerified = false;
    FUnverifiedReason.clear();
    auto command = std::make_unique<TTCPCommand>();
    command->Status = tsConnect;
    // Settings are captured now, so later changes count from the next Connect(). The values follow
    // the field order of THostInfo and must stay in step with it.
    command->Info = {FHost,      FPort,      FProxyHost, FProxyPort,      FProxyUser,
                     FProxyPass, FProxyType, FCAFile,    FAllowUnverified};
    PushCommand(std::move(command));
}

// Goes through the queue like data, so whatever was queued earlier is written before the
// connection ends.
void TTCPClient::Disconnect() {
    if (FConnected)
        QueueCommand(tsDisconnect);
}

void TTCPClient::SendData(const QByteArray &Data) {
    if (FConnected)
        QueueCommand(tsData, Data);
}

void TTCPClient::DoOpenSSL() {
    if (FConnected)
        QueueCommand(tsSSLConnect);
}

void TTCPClient::QueueCommand(TTCPStatus Status, const QByteArray &Data) {
    auto command = std::make_unique<TTCPCommand>();
    command->Status = Status;
    command->Data = Data;
    PushCommand(std::move(command));
}

// The worker is created with the first command. The command is queued before Wake(), so the woken
// worker finds it.
void TTCPClient::PushCommand(std::unique_ptr<TTCPCommand> Value) {
    if (!FTCPHandle)
        CreateTCPThread();
    {
        QMutexLocker lock(&FCS);
        FCommands.push_back(std::move(Value));
    }
    FTCPHandle->Wake();
}

// Called on the worker thread; never blocks for a command but returns null when the queue is
// empty. Ownership passes to the caller.
std::unique_ptr<TTCPCommand> TTCPClient::PopCommand() {
    QMutexLocker lock(&FCS);
    if (FCommands.empty())
        return nullptr;
    std::unique_ptr<TTCPCommand> command = std::move(FCommands.front());
    FCommands.pop_front();
    return command;
}

void TTCPClient::CreateTCPThread() {
    FTCPHandle = std::make_unique<TTCPThread>(this);
    FTCPHandle->start();
}

void TTCPClient::FreeTCPThread() {
    // Runs the thread's destructor, which stops the worker and waits for it; without a thread this
    // does nothing.
    FTCPHandle.reset();
}
