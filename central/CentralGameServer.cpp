#include "CentralGameServer.h"

#include "AccountStore.h"
#include "PasswordWorkers.h"
#include "platform/Cipher.h"
#include "platform/IniFile.h"

#include <QDateTime>
#include <QPointer>
#include <QSocketNotifier>
#include <QTcpServer>
#include <QTimer>
#include <algorithm>
#include <cerrno>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/epoll.h>
#include <sys/socket.h>
#include <unistd.h>

// The listening socket hands each accepted connection over as a bare socket:
// the server reads and writes its connections itself.
class TCentralListener : public QTcpServer {
public:
    using QTcpServer::QTcpServer;
    std::function<void(qintptr)> OnIncoming;

protected:
    void incomingConnection(qintptr fd) override { OnIncoming(fd); }
};

namespace {

const QByteArray EnvelopeBegin = QByteArrayLiteral("ServerBegin ");
const QByteArray EnvelopeEnd = QByteArrayLiteral(" ServerEnd");
const QByteArray FrameBegin = QByteArrayLiteral("BeginCommand ");
const QByteArray FrameEnd = QByteArrayLiteral(" EndCommand");

QList<QByteArray> splitFields(const QByteArray &payload) {
    QList<QByteArray> out = payload.split('|');
    // Every field is followed by "|": the empty tail is no field.
    if (!out.isEmpty() && out.last().isEmpty())
        out.removeLast();
    return out;
}

QByteArray field(const QList<QByteArray> &f, int i) {
    return i < f.size() ? f[i] : QByteArray();
}

// The peer's address (an IPv4 one without its IPv6 wrapping) and port.
QString addressText(int fd, quint16 *port) {
    sockaddr_storage peer = {};
    socklen_t size = sizeof peer;
    if (::getpeername(fd, reinterpret_cast<sockaddr *>(&peer), &size) != 0)
        return QStringLiteral("?");
    const QHostAddress address(reinterpret_cast<const sockaddr *>(&peer));
    *port = ntohs(peer.ss_family == AF_INET6 ? reinterpret_cast<const sockaddr_in6 *>(&peer)->sin6_port
                                             : reinterpret_cast<const sockaddr_in *>(&peer)->sin_port);
    bool v4 = false;
    const QHostAddress plain(address.toIPv4Address(&v4));
    return v4 ? plain.toString() : address.toString();
}

QByteArray tooManyAttempts(qint64 waitMs) {
    return "Too many attempts; try again in " + QByteArray::number(qMax<qint64>(1, (waitMs + 999) / 1000)) + " s.";
}

} // namespace

TCentralGameServer::TCentralGameServer(const QByteArray &envelopeKey, TAccountStore &accounts, QObject *parent)
    : TCentralGameServer(envelopeKey, accounts, TCentralLimits{}, parent) {}

TCentralGameServer::TCentralGameServer(const QByteArray &envelopeKey, TAccountStore &accounts,
                                       const TCentralLimits &limits, QObject *parent)
    : QObject(parent), keyDigest_(Sha1Digest(envelopeKey)), accounts_(accounts), limits_(limits),
      server_(new TCentralListener(this)), epoll_(::epoll_create1(EPOLL_CLOEXEC)),
      epollNotifier_(new QSocketNotifier(epoll_, QSocketNotifier::Read, this)), sweep_(new QTimer(this)),
      workers_(std::make_unique<TPasswordWorkers>(this, limits.PasswordWorkers, limits.PasswordQueue)) {
    clock_.start();
    forwardOk_ = envelope({"ForwardPacketReply", "1"});
    forwardRefused_ = envelope({"ForwardPacketReply", "0"});
    for (TLoginThrottle *t : {&accountFailures_, &addressFailures_}) {
        t->FreeFailures = limits_.FreeLogInFailures;
        t->FirstDelayMs = limits_.FirstBackOffMs;
        t->MaxDelayMs = limits_.MaxBackOffMs;
    }
    server_->OnIncoming = [this](qintptr fd) { accept(fd); };
    // Many players may connect at once (a restart): the kernel holds them
    // until they are accepted rather than dropping them.
    server_->setListenBacklogSize(1024);
    connect(epollNotifier_, &QSocketNotifier::activated, this, &TCentralGameServer::events);
    // A quarter of the shorter time-out, so each acts within a quarter late.
    sweep_->setInterval(int(std::clamp<qint64>(qMin(limits_.CheckInTimeoutMs, limits_.IdleTimeoutMs) / 4, 5, 1000)));
    connect(sweep_, &QTimer::timeout, this, &TCentralGameServer::sweep);
}

TCentralGameServer::~TCentralGameServer() {
    Stop();
    // The workers' answers go to this object: they end first.
    workers_.reset();
    delete epollNotifier_;
    ::close(epoll_);
}

qint64 TCentralGameServer::now() const {
    return Now ? Now() : clock_.elapsed();
}

bool TCentralGameServer::UseTls(const QString &certFile, const QString &keyFile) {
    if (tls_.Load(certFile, keyFile))
        return true;
    error_ = tls_.error();
    return false;
}

bool TCentralGameServer::Listen(const QHostAddress &address, quint16 port) {
    if (!tls_.Loaded() && !AllowPlain) {
        error_ = QStringLiteral("no TLS certificate, and plain connections are not allowed");
        return false;
    }
    if (!server_->listen(address, port)) {
        error_ = server_->errorString();
        return false;
    }
    sweep_->start();
    log(QStringLiteral("listening on %1 port %2 (%3)")
            .arg(address.toString())
            .arg(server_->serverPort())
            .arg(!tls_.Loaded() ? QStringLiteral("plain connections only, not private")
                 : AllowPlain   ? QStringLiteral("TLS, and plain connections for older copies")
                                : QStringLiteral("TLS only")));
    return true;
}

QString TCentralGameServer::errorString() const {
    return error_;
}

quint16 TCentralGameServer::Port() const {
    return server_->serverPort();
}

void TCentralGameServer::Stop() {
    const bool wasListening = server_->isListening();
    server_->close();
    sweep_->stop();
    for (TConnection *c : connections_.values())
        close(c, "server stopping");
    if (wasListening)
        log("stopped");
}

void TCentralGameServer::log(const QString &line) {
    if (OnLog)
        OnLog(QDateTime::currentDateTimeUtc().toString(Qt::ISODate) + " " + line);
}

void TCentralGameServer::logLimit(const QString &key, const QString &line) {
    TLimitLog &l = limitLog_[key];
    ++l.Since;
    const qint64 t = now();
    if (l.At >= 0 && t - l.At < 10000)
        return;
    log(line + (l.Since > 1 ? QStringLiteral(" (%1 times since the last such line)").arg(l.Since) : QString()));
    l.At = t;
    l.Since = 0;
}

bool TCentralGameServer::admit(int fd, const QString &address) {
    QString refusal;
    if (connections_.size() >= limits_.MaxConnections)
        refusal = QStringLiteral("refused a connection from %1: %2 connections are open, the most allowed")
                      .arg(address)
                      .arg(connections_.size());
    else if (perAddress_.value(address) >= limits_.MaxConnectionsPerAddress)
        refusal = QStringLiteral("refused a connection from %1: it has %2 open, the most allowed from one address")
                      .arg(address)
                      .arg(perAddress_.value(address));
    if (refusal.isEmpty())
        return true;
    logLimit(connections_.size() >= limits_.MaxConnections ? QStringLiteral("total") : "address " + address, refusal);
    // Refused at once: a reset, no lingering.
    const linger reset = {1, 0};
    ::setsockopt(fd, SOL_SOCKET, SO_LINGER, &reset, sizeof reset);
    ::close(fd);
    return false;
}

void TCentralGameServer::accept(qintptr descriptor) {
    const int fd = int(descriptor);
    quint16 port = 0;
    const QString address = addressText(fd, &port);
    if (!admit(fd, address))
        return;
    auto *c = new TConnection;
    c->Id = nextId_++;
    c->Fd = fd;
    c->Address = address;
    c->Peer = address + ":" + QString::number(port);
    c->Since.start();
    c->Refill.start();
    c->Tokens = 2.0 * MessagesPerSecond;
    c->LastHeard = c->Opened = now();
    // A relayed frame goes out at once, not held back for the
    // acknowledgement of the one before it.
    const int one = 1;
    ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    connections_.insert(fd, c);
    byId_.insert(c->Id, c);
    ++perAddress_[address];
    epoll_event e = {};
    e.events = EPOLLIN;
    e.data.u64 = c->Id;
    if (::epoll_ctl(epoll_, EPOLL_CTL_ADD, fd, &e) != 0)
        close(c, "cannot watch the connection");
}

// What the kernel says is ready, worked off in rounds so that the other
// events of the loop (timers, password answers) keep their turn.
void TCentralGameServer::events() {
    epoll_event ready[256];
    for (int round = 0; round < 16; ++round) {
        const int n = ::epoll_wait(epoll_, ready, 256, 0);
        for (int i = 0; i < n; ++i) {
            TConnection *c = byId_.value(ready[i].data.u64);
            if (!c)
                continue;
            if (ready[i].events & EPOLLOUT)
                flush(c);
            if (!byId_.contains(ready[i].data.u64))
                continue;
            // A waiting connection reads nothing, but its end is noticed.
            if (c->Waiting && (ready[i].events & (EPOLLHUP | EPOLLERR)))
                close(c, "closed by the client");
            else if (ready[i].events & (EPOLLIN | EPOLLHUP | EPOLLERR))
                read(c);
        }
        if (n < 256)
            break;
    }
}

// Reads while the connection reads, writes while something waits to go.
void TCentralGameServer::watch(TConnection *c) {
    epoll_event e = {};
    e.events = (c->Waiting ? 0 : EPOLLIN) | (c->Out.isEmpty() ? 0 : EPOLLOUT);
    e.data.u64 = c->Id;
    ::epoll_ctl(epoll_, EPOLL_CTL_MOD, c->Fd, &e);
}

void TCentralGameServer::write(TConnection *c, const QByteArray &bytes) {
    if (c->Broken)
        return;
    if (c->Tls) {
        QByteArray wire;
        if (!c->Tls->Send(bytes, wire))
            c->Broken = true;
        writeWire(c, wire);
        return;
    }
    writeWire(c, bytes);
}

void TCentralGameServer::writeWire(TConnection *c, const QByteArray &bytes) {
    if (c->Broken || bytes.isEmpty())
        return;
    if (!c->Out.isEmpty()) {
        c->Out += bytes;
        return;
    }
    const ssize_t n = ::send(c->Fd, bytes.constData(), size_t(bytes.size()), MSG_NOSIGNAL | MSG_DONTWAIT);
    if (n == bytes.size())
        return;
    if (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK) {
        // Its end comes with the hang-up event.
        c->Broken = true;
        return;
    }
    c->Out = bytes.mid(qMax<ssize_t>(n, 0));
    watch(c);
}

void TCentralGameServer::flush(TConnection *c) {
    while (!c->Out.isEmpty() && !c->Broken) {
        const ssize_t n = ::send(c->Fd, c->Out.constData(), size_t(c->Out.size()), MSG_NOSIGNAL | MSG_DONTWAIT);
        if (n < 0) {
            if (errno != EAGAIN && errno != EWOULDBLOCK)
                c->Broken = true;
            break;
        }
        c->Out.remove(0, n);
    }
    if (c->Broken)
        c->Out.clear();
    watch(c);
}

bool TCentralGameServer::takeToken(TConnection *c) {
    const double burst = 2.0 * MessagesPerSecond;
    c->Tokens = qMin(burst, c->Tokens + c->Refill.restart() * MessagesPerSecond / 1000.0);
    if (c->Tokens < 1.0)
        return false;
    c->Tokens -= 1.0;
    return true;
}

void TCentralGameServer::read(TConnection *c) {
    const quint64 id = c->Id;
    // A connection whose password check runs reads nothing until it is done;
    // what it sends meanwhile waits here (in bounded pieces) or with the
    // kernel.
    while (!c->Waiting) {
        qsizetype at = 0;
        // Envelopes may arrive cut or several at once: cut whole ones from
        // the front, keep an unfinished one for the next read.
        while (!c->Waiting) {
            const qsizetype begin = c->Buffer.indexOf(EnvelopeBegin, at);
            if (begin < 0) {
                // Nothing that starts a message: keep only what could be the
                // start of its marker.
                at = qMax(at, c->Buffer.size() - (EnvelopeBegin.size() - 1));
                break;
            }
            const qsizetype end = c->Buffer.indexOf(EnvelopeEnd, begin + EnvelopeBegin.size());
            if (end < 0) {
                at = begin;
                break;
            }
            const QByteArray cipherText = QByteArray::fromRawData(c->Buffer.constData() + begin + EnvelopeBegin.size(),
                                                                  end - begin - EnvelopeBegin.size());
            at = end + EnvelopeEnd.size();
            if (!takeToken(c)) {
                close(c, "flood: more than " + QString::number(MessagesPerSecond) + " messages a second");
                return;
            }
            ++c->Messages;
            c->LastHeard = now();
            handle(c, splitFields(Rc4(keyDigest_, QByteArray::fromBase64(cipherText))));
            if (!byId_.contains(id))
                return;
        }
        c->Buffer.remove(0, at);
        if (c->Waiting) {
            watch(c);
            return;
        }
        if (c->Buffer.size() > MaxMessageBytes) {
            close(c, "message longer than " + QString::number(MaxMessageBytes) + " bytes");
            return;
        }
        char chunk[16384];
        const ssize_t n = ::recv(c->Fd, chunk, sizeof chunk, MSG_DONTWAIT);
        if (n == 0 || (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR)) {
            close(c, "closed by the client");
            return;
        }
        if (n < 0)
            return;
        if (!take(c, chunk, n))
            return;
    }
}

bool TCentralGameServer::take(TConnection *c, const char *data, qsizetype size) {
    using T = TConnection::TTransport;
    if (c->Transport == T::Unknown) {
        // A TLS connection opens with a handshake record (type 22).
        if (tls_.Loaded() && data[0] == 0x16) {
            c->Transport = T::Tls;
            c->Tls = std::make_unique<TTlsChannel>(tls_);
        } else if (AllowPlain) {
            c->Transport = T::Plain;
        } else {
            // An older copy: it is told why, in the words it shows.
            c->Transport = T::Plain;
            send(c, {"CheckInReply", "0", "This server takes private (TLS) connections only."});
            close(c, "refused: not TLS, and plain connections are not allowed");
            return false;
        }
    }
    if (!c->Tls) {
        c->Buffer.append(data, size);
        return true;
    }
    QByteArray wire;
    const bool ok = c->Tls->Receive(data, size, c->Buffer, wire);
    writeWire(c, wire);
    if (!ok) {
        close(c, c->Tls->Ended() ? QStringLiteral("closed by the client") : c->Tls->error());
        return false;
    }
    return true;
}

QByteArray TCentralGameServer::envelope(const QList<QByteArray> &fields) const {
    QByteArray plain;
    for (const QByteArray &f : fields)
        plain += f + '|';
    return EnvelopeBegin + Rc4(keyDigest_, plain).toBase64() + EnvelopeEnd;
}

void TCentralGameServer::send(TConnection *c, const QList<QByteArray> &fields) {
    write(c, envelope(fields));
}

void TCentralGameServer::bind(TConnection *c, const QByteArray &user) {
    unbind(c);
    // The newest check-in of a name holds it; an older connection keeps
    // running but no longer receives that user's frames.
    if (TConnection *old = users_.value(user))
        old->User.clear();
    c->User = user;
    c->CheckedIn = true;
    users_.insert(user, c);
}

void TCentralGameServer::unbind(TConnection *c) {
    if (!c->User.isEmpty() && users_.value(c->User) == c)
        users_.remove(c->User);
    c->User.clear();
}

void TCentralGameServer::handle(TConnection *c, const QList<QByteArray> &f) {
    const QByteArray name = field(f, 0);
    if (name == "CheckIn") {
        const QByteArray mode = field(f, 3);
        if (mode == "Register")
            startCheck(c, TCheck::CheckInRegister, field(f, 1), field(f, 2));
        else if (mode == "Login")
            startCheck(c, TCheck::CheckInLogin, field(f, 1), field(f, 2));
        else
            send(c, {"CheckInReply", "0", "Unknown check-in mode."});
    } else if (name == "Login") {
        startCheck(c, TCheck::LoginNotice, field(f, 1), field(f, 2));
    } else if (name == "Register") {
        startCheck(c, TCheck::RegisterNotice, field(f, 1), field(f, 2));
    } else if (name == "Logoff") {
        if (!c->User.isEmpty() && c->User == field(f, 1)) {
            partners_.remove(c->User);
            unbind(c);
        }
    } else if (name == "GamePartner") {
        // The game this user now plays is with that user (empty: none).
        if (!c->User.isEmpty()) {
            if (field(f, 1).isEmpty())
                partners_.remove(c->User);
            else
                partners_.insert(c->User, field(f, 1));
        }
    } else if (name == "ForwardPacket") {
        forward(c, f);
    } else if (name != "Ping") {
        // Anything else, undecipherable envelopes included, is ignored.
        ++c->BadEnvelopes;
    }
}

void TCentralGameServer::answer(TConnection *c, TCheck kind, bool ok, const QByteArray &text) {
    static const QByteArray names[] = {"CheckInReply", "CheckInReply", "LoginReply", "RegisterReply"};
    send(c, {names[int(kind)], ok ? "1" : "0", text});
}

void TCentralGameServer::welcome(TConnection *c, TCheck kind, const QByteArray &user) {
    bind(c, user);
    switch (kind) {
    case TCheck::CheckInLogin:
    case TCheck::CheckInRegister:
        send(c, {"IPAddress", c->Address.toUtf8()});
        answer(c, kind, true, "Welcome, " + user + ".");
        break;
    case TCheck::LoginNotice:
        answer(c, kind, true, "Logged in.");
        break;
    case TCheck::RegisterNotice:
        answer(c, kind, true, "Registered.");
        break;
    }
}

void TCentralGameServer::startCheck(TConnection *c, TCheck kind, const QByteArray &user, const QByteArray &password) {
    const bool creating = kind == TCheck::CheckInRegister;
    if (!TAccountStore::ValidName(user)) {
        answer(c, kind, false,
               creating || kind == TCheck::RegisterNotice ? "Please choose a username of 1 to 64 characters."
                                                          : "Wrong username or password.");
        return;
    }
    // A log-in that must wait is refused before the database is asked: a
    // flood of them costs little.
    if (kind == TCheck::CheckInLogin || kind == TCheck::LoginNotice) {
        const qint64 t = now();
        const qint64 wait = qMax(accountFailures_.WaitMs(user, t), addressFailures_.WaitMs(c->Address.toUtf8(), t));
        if (wait > 0) {
            answer(c, kind, false, tooManyAttempts(wait));
            return;
        }
    }
    bool failed = false;
    const QByteArray stored = accounts_.StoredHash(user, &failed);
    if (failed) {
        answer(c, kind, false, creating ? "The server could not check you in." : "The account database failed.");
        return;
    }
    if (creating && !stored.isEmpty()) {
        answer(c, kind, false, "That username is already taken.  Please choose another one.");
        return;
    }
    const bool verifying = !stored.isEmpty();
    if (!verifying && (kind == TCheck::CheckInLogin || kind == TCheck::LoginNotice)) {
        // Guessing names costs as guessing passwords does.
        const qint64 t = now();
        if (addressFailures_.Failure(c->Address.toUtf8(), t) > 0)
            log(QStringLiteral("log-ins from %1 wait %2 s after %3 failures")
                    .arg(c->Address)
                    .arg(addressFailures_.WaitMs(c->Address.toUtf8(), t) / 1000.0)
                    .arg(addressFailures_.Failures(c->Address.toUtf8())));
        answer(c, kind, false,
               kind == TCheck::CheckInLogin
                   ? "There is no account with that username.  Clear the account box to create one."
                   : "There is no account with that username.");
        return;
    }
    if (verifying && kind == TCheck::RegisterNotice) {
        const qint64 t = now();
        const qint64 wait = qMax(accountFailures_.WaitMs(user, t), addressFailures_.WaitMs(c->Address.toUtf8(), t));
        if (wait > 0) {
            answer(c, kind, false, tooManyAttempts(wait));
            return;
        }
    }
    TPasswordWorkers::TJob job;
    job.Make = !verifying;
    job.Password = password;
    job.Hash = stored;
    job.Cost = accounts_.Cost();
    const quint64 id = c->Id;
    job.Done = [this, id, kind, user, verifying](bool ok, const QByteArray &hash) {
        --pendingChecks_;
        TConnection *c = byId_.value(id);
        if (!c)
            return;
        c->Waiting = false;
        finishCheck(c, kind, user, verifying, ok, hash);
        // Whatever it sent meanwhile is read now.
        if (byId_.contains(id)) {
            watch(c);
            read(c);
        }
    };
    if (!workers_->Submit(std::move(job))) {
        logLimit("queue", QStringLiteral("refused a password check from %1: %2 checks are waiting, the most allowed")
                              .arg(c->Address)
                              .arg(limits_.PasswordQueue));
        answer(c, kind, false, "The server is busy; try again in a moment.");
        return;
    }
    ++pendingChecks_;
    c->Waiting = true;
}

void TCentralGameServer::finishCheck(TConnection *c, TCheck kind, const QByteArray &user, bool verified, bool ok,
                                     const QByteArray &hash) {
    const QByteArray address = c->Address.toUtf8();
    if (!verified) {
        // A new account's hash is made: store it, unless the name went
        // meanwhile to someone else.
        const TAccountStore::TResult r = ok ? accounts_.Insert(user, hash) : TAccountStore::TResult::Failed;
        if (r == TAccountStore::TResult::Ok)
            welcome(c, kind, user);
        else if (r == TAccountStore::TResult::Taken)
            answer(c, kind, false,
                   kind == TCheck::CheckInRegister ? "That username is already taken.  Please choose another one."
                                                   : "That username is already taken.");
        else
            answer(c, kind, false,
                   kind == TCheck::CheckInRegister ? "The server could not check you in."
                                                   : "The account database failed.");
        return;
    }
    if (ok) {
        accountFailures_.Success(user);
        welcome(c, kind, user);
        return;
    }
    const qint64 t = now();
    const qint64 accountWait = accountFailures_.Failure(user, t);
    const qint64 addressWait = addressFailures_.Failure(address, t);
    if (accountWait > 0 || addressWait > 0)
        log(QStringLiteral("log-ins to %1 wait %2 s after %3 failures; from %4 wait %5 s after %6 failures")
                .arg(QString::fromUtf8(user))
                .arg(accountWait / 1000.0)
                .arg(accountFailures_.Failures(user))
                .arg(c->Address)
                .arg(addressWait / 1000.0)
                .arg(addressFailures_.Failures(address)));
    answer(c, kind, false,
           kind == TCheck::RegisterNotice ? "That username is already taken." : "Wrong username or password.");
}

void TCentralGameServer::forward(TConnection *c, const QList<QByteArray> &f) {
    const QByteArray frame = field(f, 2);
    const QByteArray addressee = field(f, 1);
    TConnection *to = c->User.isEmpty() ? nullptr : users_.value(addressee);
    // Only checked-in players relay, only whole frames, only within one
    // game (both name the other), only to a player who keeps up reading.
    const bool ok = to && InOneGame(c->User, addressee) && frame.startsWith(FrameBegin) && frame.endsWith(FrameEnd) &&
                    !to->Broken && to->Out.size() + frame.size() <= MaxPendingOutBytes;
    if (ok) {
        write(to, frame);
        ++c->Relayed;
        ++relayedTotal_;
    }
    // The two answers never change: made once.
    write(c, ok ? forwardOk_ : forwardRefused_);
}

void TCentralGameServer::sweep() {
    const qint64 t = now();
    QList<TConnection *> quiet, unchecked;
    for (TConnection *c : std::as_const(connections_)) {
        if (c->Waiting)
            continue;
        if (!c->CheckedIn) {
            if (t - c->Opened >= limits_.CheckInTimeoutMs)
                unchecked << c;
        } else if (t - c->LastHeard >= limits_.IdleTimeoutMs) {
            quiet << c;
        }
    }
    for (TConnection *c : unchecked)
        close(c,
              QStringLiteral("check-in time-out: not checked in within %1 s").arg(limits_.CheckInTimeoutMs / 1000.0));
    for (TConnection *c : quiet)
        close(c, QStringLiteral("idle time-out: nothing heard for %1 s").arg(limits_.IdleTimeoutMs / 1000.0));
}

void TCentralGameServer::close(TConnection *c, const QString &reason) {
    connections_.remove(c->Fd);
    byId_.remove(c->Id);
    if (--perAddress_[c->Address] <= 0)
        perAddress_.remove(c->Address);
    const QByteArray user = c->User;
    unbind(c);
    log(QStringLiteral("%1 user=%2 messages=%3 relayed=%4 ignored=%5 seconds=%6 %7")
            .arg(c->Peer, user.isEmpty() ? QStringLiteral("-") : QString::fromUtf8(user))
            .arg(c->Messages)
            .arg(c->Relayed)
            .arg(c->BadEnvelopes)
            .arg(c->Since.elapsed() / 1000.0, 0, 'f', 1)
            .arg(reason));
    ::epoll_ctl(epoll_, EPOLL_CTL_DEL, c->Fd, nullptr);
    if (c->Tls && !c->Broken && c->Out.size() < MaxPendingOutBytes) {
        QByteArray wire;
        c->Tls->Close(wire);
        writeWire(c, wire);
    }
    // What is still waiting goes out if it can without waiting.
    flush(c);
    ::close(c->Fd);
    delete c;
}

TCentralLimits ReadCentralLimits(const TIniFile &ini) {
    TCentralLimits l;
    auto count = [&](const char *key, int &value, int least) {
        const qint32 v = ini.ReadInteger("Limits", key, value);
        if (v >= least)
            value = v;
    };
    auto seconds = [&](const char *key, qint64 &ms) {
        const qint32 v = ini.ReadInteger("Limits", key, qint32(ms / 1000));
        if (v >= 1)
            ms = qint64(v) * 1000;
    };
    count("MaxConnections", l.MaxConnections, 1);
    count("MaxConnectionsPerAddress", l.MaxConnectionsPerAddress, 1);
    seconds("CheckInTimeoutSeconds", l.CheckInTimeoutMs);
    seconds("IdleTimeoutSeconds", l.IdleTimeoutMs);
    count("PasswordWorkers", l.PasswordWorkers, 1);
    count("PasswordQueue", l.PasswordQueue, 1);
    count("FreeLogInFailures", l.FreeLogInFailures, 0);
    seconds("FirstBackOffSeconds", l.FirstBackOffMs);
    seconds("MaxBackOffSeconds", l.MaxBackOffMs);
    return l;
}
