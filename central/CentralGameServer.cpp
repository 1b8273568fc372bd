/*
 * Accepts game clients, checks their accounts and decides whose frames are relayed to whom, while
 * relay loops on other threads do the reading and writing. A new socket passes admit and is given
 * to a loop; the loop's messages come back queued to handle, which may start a password check on
 * the workers, and finishCheck then binds the connection to its user. The maps of connections,
 * users and partners belong to this object's thread. User, Spelling, Route and RouteUser of a
 * connection are shared with the loops' side and are touched under its Lock. Every connection
 * leaves through retire.
 */
#include "CentralGameServer.h"

#include "AccountStore.h"
#include "AddressKey.h"
#include "PasswordWorkers.h"
#include "platform/AccountNames.h"
#include "platform/Cipher.h"

#include <QDateTime>
#include <QTcpServer>
#include <QTimer>
#include <algorithm>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <tuple>
#include <unistd.h>

// The listening socket hands each accepted connection over as a bare socket:
// the relay loops read and write the connections themselves.
class TCentralListener : public QTcpServer {
public:
    using QTcpServer::QTcpServer;
    // Has to be set before the socket listens, since it is called without a test for being empty.
    std::function<void(qintptr)> OnIncoming;

protected:
    void incomingConnection(qintptr fd) override { OnIncoming(fd); }
};

namespace {

// A field the client left out reads as empty, so handlers can ask for any index without checking
// the length of the message.
QByteArray field(const QList<QByteArray> &f, int i) {
    return i < f.size() ? f[i] : QByteArray();
}

// The peer's address (an IPv4 one without its IPv6 wrapping) and port.
QHostAddress peerAddress(int fd, quint16 *port) {
    sockaddr_storage peer = {};
    socklen_t size = sizeof peer;
    // Fails when the peer is already gone; the null address tells the caller, and port keeps the
    // value it had.
    if (::getpeername(fd, reinterpret_cast<sockaddr *>(&peer), &size) != 0)
        return QHostAddress();
    *port = ntohs(peer.ss_family == AF_INET6 ? reinterpret_cast<const sockaddr_in6 *>(&peer)->sin6_port
                                             : reinterpret_cast<const sockaddr_in *>(&peer)->sin_port);
    const QHostAddress address(reinterpret_cast<const sockaddr *>(&peer));
    bool v4 = false;
    const quint32 plain = address.toIPv4Address(&v4);
    return v4 ? QHostAddress(plain) : address;
}

QByteArray tooManyAttempts(qint64 waitMs) {
    // Rounded up to whole seconds, so that a client that waits as told is not early: 1 ms gives 1
    // s, 1001 ms gives 2 s.
    return "Too many attempts; try again in " + QByteArray::number(qMax<qint64>(1, (waitMs + 999) / 1000)) + " s.";
}

} // namespace

TCentralGameServer::TCentralGameServer(const QByteArray &envelopeKey, TAccountStore &accounts, QObject *parent)
    : TCentralGameServer(envelopeKey, accounts, TCentralLimits{}, parent) {}

TCentralGameServer::TCentralGameServer(const QByteArray &envelopeKey, TAccountStore &accounts,
                                       const TCentralLimits &limits, QObject *parent)
    : QObject(parent), accounts_(accounts), server_(new TCentralListener(this)), sweep_(new QTimer(this)),
      workers_(std::make_unique<TPasswordWorkers>(this, limits.PasswordWorkers, limits.PasswordQueue,
                                                  limits.RegistrationQueue)) {
    clock_.start();
    shared_.Limits = limits;
    // The key has to be in place before the two answers below, as envelope reads it from shared_.
    shared_.Key = envelopeKey;
    // The two answers never change: made once.
    shared_.ForwardOk = envelope({"ForwardPacketReply", "1"});
    shared_.ForwardRefused = envelope({"ForwardPacketReply", "0"});
    shared_.Tls = &tls_;
    // The loops hand over on this object's thread; a message of a
    // connection closed meanwhile is dropped.
    shared_.Deliver = [this](const TConnectionPtr &c, QList<QByteArray> fields) {
        // The call is queued, so the loop's thread does not wait for it. The captured shared
        // pointer keeps the connection object alive until the call has run.
        QMetaObject::invokeMethod(
            this,
            [this, c, fields = std::move(fields)] {
                if (byId_.contains(c->Id))
                    handle(c, fields);
            },
            Qt::QueuedConnection);
    };
    // No test for a closed connection is needed here: retire ignores one that it has already
    // removed.
    shared_.Closed = [this](const TConnectionPtr &c, QString reason) {
        QMetaObject::invokeMethod(
            this, [this, c, reason = std::move(reason)] { retire(c, reason); }, Qt::QueuedConnection);
    };
    // All three throttles start with the same settings; registrations_ then gets its own number of
    // free attempts.
    for (TLoginThrottle *t : {&accountFailures_, &addressFailures_, &registrations_}) {
        t->FreeFailures = limits.FreeLogInFailures;
        t->FirstDelayMs = limits.FirstBackOffMs;
        t->MaxDelayMs = limits.MaxBackOffMs;
    }
    registrations_.FreeFailures = limits.FreeRegistrations;
    // One address's attempts at once are bounded by its connections (each
    // has one check at a time) and then by its back-off; an account's are
    // held to what they would get one after another.
    addressFailures_.PendingWaits = false;
    server_->OnIncoming = [this](qintptr fd) { accept(fd); };
    // Many players may connect at once (a restart): the kernel holds them
    // until they are accepted rather than dropping them.
    server_->setListenBacklogSize(1024);
    // A quarter of the shorter time-out, so each acts within a quarter late.
    sweep_->setInterval(int(std::clamp<qint64>(qMin(limits.CheckInTimeoutMs, limits.IdleTimeoutMs) / 4, 5, 1000)));
    connect(sweep_, &QTimer::timeout, this, &TCentralGameServer::sweep);
}

TCentralGameServer::~TCentralGameServer() {
    Stop();
    // The workers' answers go to this object: they end first.
    workers_.reset();
}

// The one clock, in milliseconds, behind time-outs, back-offs and log limits. Without a Now
// function it counts from the construction of the server and is not moved by changes to the
// system's time.
qint64 TCentralGameServer::now() const {
    return Now ? Now() : clock_.elapsed();
}

// Belongs before Listen, which refuses to start without a certificate unless AllowPlain is set.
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
    // The loops get this copy, so a change of AllowPlain after Listen does not reach them.
    shared_.AllowPlain = AllowPlain;
    // The loops are running before the first connection can arrive. If listening fails they stay,
    // and the next try uses them again; a setting of 0 threads or less still gives one.
    if (loops_.empty()) {
        for (int i = 0; i < qMax(1, shared_.Limits.RelayThreads); ++i) {
            loops_.push_back(std::make_unique<TRelayLoop>(shared_));
            loops_.back()->Start();
        }
    }
    if (!server_->listen(address, port)) {
        error_ = server_->errorString();
        return false;
    }
    sweep_->start();
    log(QStringLiteral("listening on %1 port %2 (%3; %4 relay threads)")
            .arg(address.toString())
            .arg(server_->serverPort())
            .arg(!tls_.Loaded() ? QStringLiteral("plain connections only, not private")
                 : AllowPlain   ? QStringLiteral("TLS, and plain connections for older copies")
                                : QStringLiteral("TLS only"))
            .arg(loops_.size()));
    return true;
}

QString TCentralGameServer::errorString() const {
    return error_;
}

quint16 TCentralGameServer::Port() const {
    return server_->serverPort();
}

// The order matters: first no new connections, then no loop threads, and only then are the
// connections closed and retired from here. The Closed path is queued and could come too late for
// that.
void TCentralGameServer::Stop() {
    const bool wasListening = server_->isListening();
    server_->close();
    sweep_->stop();
    for (auto &loop : loops_)
        loop->Stop();
    // values() makes a copy, which is needed because retire removes entries from byId_ during the
    // loop.
    for (const TConnectionPtr &c : byId_.values()) {
        TRelayLoop::CloseNow(c);
        QString reason;
        {
            std::lock_guard<std::mutex> hold(c->Lock);
            // A connection that was already being closed keeps its own reason in the log rather
            // than the general one.
            reason = c->Doom;
        }
        retire(c, reason.isEmpty() ? QStringLiteral("server stopping") : reason);
    }
    // With loops_ empty, accept turns sockets away, and a later Listen builds new loops.
    loops_.clear();
    if (wasListening)
        log("stopped");
}

void TCentralGameServer::log(const QString &line) {
    if (OnLog)
        OnLog(QDateTime::currentDateTimeUtc().toString(Qt::ISODate) + " " + line);
}

// Logs at most one line in 10 s for each key and counts the rest. If the first refusal is logged,
// 40 more follow within 10 s and the next comes later, that one is logged with "41 times". A
// negative At means that nothing was logged yet.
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

// Tests the address's bound, then the network's, then the total. Connections being shed no longer
// count towards the total: with a cap of 100, 100 open and 1 of them shedding, there is room for
// one more. On refusal the socket is closed here, so the caller must not close it again.
bool TCentralGameServer::admit(int fd, const QString &address, const QString &key, const QString &network) {
    const TCentralLimits &limits = shared_.Limits;
    QString refusal, limit;
    // An address or network at its own bound makes no room at others' cost.
    if (perAddress_.value(key) >= limits.MaxConnectionsPerAddress) {
        refusal = QStringLiteral("refused a connection from %1: it has %2 open, the most allowed from one address")
                      .arg(key)
                      .arg(perAddress_.value(key));
        limit = "address " + key;
    } else if (!network.isEmpty() && perNetwork_.value(network) >= limits.MaxConnectionsPerNetwork) {
        refusal = QStringLiteral("refused a connection from %1: its network %2 has %3 open, the most allowed from one "
                                 "network")
                      .arg(address, network)
                      .arg(perNetwork_.value(network));
        limit = "network " + network;
    } else if (byId_.size() - shedding_.size() >= limits.MaxConnections && !shed()) {
        refusal = QStringLiteral("refused a connection from %1: %2 connections are open and checked in, the most "
                                 "allowed")
                      .arg(address)
                      .arg(byId_.size() - shedding_.size());
        limit = QStringLiteral("total");
    }
    if (refusal.isEmpty())
        return true;
    logLimit(limit, refusal);
    // Refused at once: a reset, no lingering.
    const linger reset = {1, 0};
    ::setsockopt(fd, SOL_SOCKET, SO_LINGER, &reset, sizeof reset);
    ::close(fd);
    return false;
}

// Picks one connection to give up its place and returns false when there is none. The place counts
// as free at once, although the connection stays in byId_ until it is retired.
bool TCentralGameServer::shed() {
    TConnectionPtr idlest;
    for (const TConnectionPtr &c : std::as_const(byId_)) {
        // Users who are checked in, and those whose password is being checked, are never closed
        // for room. One already chosen is not chosen again.
        if (c->CheckedIn || c->Checking || shedding_.contains(c->Id))
            continue;
        // Compares the time last heard first, then the time opened, then the Id. Two connections
        // last heard at 500 and opened at 400 and 450 give up the one from 400.
        if (!idlest ||
            std::tie(c->LastHeard, c->Opened, c->Id) < std::tie(idlest->LastHeard, idlest->Opened, idlest->Id))
            idlest = c;
    }
    if (!idlest)
        return false;
    shedding_.insert(idlest->Id);
    const double idle = (now() - idlest->LastHeard) / 1000.0;
    TRelayLoop::Doom(idlest, QStringLiteral("closed to make room: not checked in, idle for %1 s, at the connection cap")
                                 .arg(idle, 0, 'f', 1));
    logLimit(QStringLiteral("shed"),
             QStringLiteral("the cap of %1 connections is reached: connections that have not checked in are closed, "
                            "the longest idle first, to make room for new ones (the last from %2, idle for %3 s)")
                 .arg(shared_.Limits.MaxConnections)
                 .arg(idlest->Peer)
                 .arg(idle, 0, 'f', 1));
    return true;
}

void TCentralGameServer::accept(qintptr descriptor) {
    const int fd = int(descriptor);
    quint16 port = 0;
    const QHostAddress peer = peerAddress(fd, &port);
    const QString address = peer.isNull() ? QStringLiteral("?") : peer.toString();
    const QString key = peer.isNull() ? address : AddressKey(peer);
    const QString network = peer.isNull() ? QString() : NetworkKey(peer);
    // A refused socket was already closed by admit; only when there is no loop to take it is it
    // closed here.
    if (loops_.empty() || !admit(fd, address, key, network)) {
        if (loops_.empty())
            ::close(fd);
        return;
    }
    auto c = std::make_shared<TCentralConnection>();
    c->Id = nextId_++;
    c->Fd = fd;
    c->Address = address;
    c->AddressKey = key;
    c->NetworkKey = network;
    c->Peer = address + ":" + QString::number(port);
    c->Since.start();
    c->Refill.start();
    // Starts with two seconds' worth of messages: a limit of 20 a second gives 40 tokens.
    c->Tokens = 2.0 * shared_.Limits.MessagesPerSecond;
    c->LastHeard = c->Opened = now();
    // A relayed frame goes out at once, not held back for the
    // acknowledgement of the one before it.
    const int one = 1;
    ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    // Entered and counted before a loop gets it, because the loop's calls back find the connection
    // through byId_ and retire takes these counts down again.
    byId_.insert(c->Id, c);
    ++perAddress_[key];
    if (!network.isEmpty())
        ++perNetwork_[network];
    // The loops take turns: with 4 of them, the fifth connection goes to the first loop again.
    loops_[nextLoop_++ % loops_.size()]->Adopt(c);
}

QByteArray TCentralGameServer::envelope(const QList<QByteArray> &fields) const {
    return TRelayLoop::Envelope(fields, shared_.Key);
}

void TCentralGameServer::send(const TConnectionPtr &c, const QList<QByteArray> &fields) {
    TRelayLoop::Write(c, envelope(fields));
}

// Lets the loop go on with this connection once its message has been dealt with. For one that was
// retired meanwhile, nothing happens.
void TCentralGameServer::resume(const TConnectionPtr &c) {
    if (byId_.contains(c->Id) && c->Loop)
        c->Loop->Resume(c);
}

// Works out anew where this user's frames go. There is a route only while both users name each
// other and are connected: if Red names Blue but Blue has not named Red, Red's route is empty.
// Every change to partners_ or users_ that touches a user has to be followed by this call.
void TCentralGameServer::route(const QByteArray &user) {
    const TConnectionPtr c = users_.value(user);
    if (user.isEmpty() || !c)
        return;
    const QByteArray partner = partners_.value(user);
    const TConnectionPtr to = partner.isEmpty() ? nullptr : users_.value(partner);
    const bool paired = to && partners_.value(partner) == user;
    // Taken only after the lookups, so the relaying side is kept waiting just for the two
    // assignments.
    std::lock_guard<std::mutex> hold(c->Lock);
    c->Route = paired ? to : nullptr;
    c->RouteUser = paired ? partner : QByteArray();
}

bool TCentralGameServer::InOneGame(const QByteArray &a, const QByteArray &b) const {
    const QByteArray keyA = ChatNameKey(a), keyB = ChatNameKey(b);
    return partners_.value(keyA) == keyB && partners_.value(keyB) == keyA;
}

// A change can touch three routes. When Red goes from Blue to Green, Red's route changes, Blue's
// has to be cleared, and Green's is set if Green already named Red. An empty partner ends the
// pairing, and route does nothing for an empty name.
void TCentralGameServer::setPartner(const QByteArray &user, const QByteArray &partner) {
    const QByteArray before = partners_.value(user);
    if (partner.isEmpty())
        partners_.remove(user);
    else
        partners_.insert(user, partner);
    route(user);
    route(before);
    route(partner);
}

// Spelling holds the name of the latest log-in or registration message, which may be for another
// account than this user. It is used only if it leads to the same key; otherwise the key itself is
// shown.
QByteArray TCentralGameServer::spelling(const TConnectionPtr &c, const QByteArray &user) {
    std::lock_guard<std::mutex> hold(c->Lock);
    return ChatNameKey(c->Spelling) == user ? c->Spelling : user;
}

// Makes this connection the one that speaks for the user. A repeated log-in on the same connection
// returns at once and leaves its game pairing alone.
void TCentralGameServer::bind(const TConnectionPtr &c, const QByteArray &user) {
    if (users_.value(user) == c)
        return;
    // A connection speaks for one user at a time, so a log-in under another name first ends the
    // earlier one.
    unbind(c);
    // take removes the older connection from users_ right away. When that one is retired later,
    // unbind sees that the user is no longer its own and leaves the newcomer alone.
    if (const TConnectionPtr older = users_.take(user)) {
        // A second log-in: the older connection is told and closed, and
        // nobody's naming of the user carries over to the newcomer; those
        // who named it are told, and name it again to go on.
        {
            std::lock_guard<std::mutex> hold(older->Lock);
            older->Route.reset();
        }
        send(older, {"LoggedInElsewhere", "You logged in from another place."});
        TRelayLoop::Doom(older, "logged in from another place (" + c->Peer + ")");
        partners_.remove(user);
        // The names are collected first, because removing from partners_ would upset the running
        // iteration.
        QList<QByteArray> naming;
        for (auto it = partners_.cbegin(); it != partners_.cend(); ++it)
            if (it.value() == user)
                naming << it.key();
        for (const QByteArray &q : naming) {
            partners_.remove(q);
            route(q);
            // Named as the newcomer typed it: older copies compare it
            // with the partner's name exactly.
            if (const TConnectionPtr qc = users_.value(q))
                send(qc, {"PartnerChanged", spelling(c, user)});
        }
    }
    {
        std::lock_guard<std::mutex> hold(c->Lock);
        c->User = user;
    }
    c->CheckedIn = true;
    // Has to come before route, which looks the user up in users_.
    users_.insert(user, c);
    route(user);
}

// Clears the connection's own fields in any case, but touches the shared tables only if this
// connection still holds the user.
void TCentralGameServer::unbind(const TConnectionPtr &c) {
    QByteArray user;
    {
        std::lock_guard<std::mutex> hold(c->Lock);
        user = c->User;
        c->User.clear();
        c->Route.reset();
        c->RouteUser.clear();
    }
    if (user.isEmpty() || users_.value(user) != c)
        return;
    // Removed before setPartner, so that the partner's route is worked out with this user already
    // gone. What the partner named stays in partners_: if the user comes back and names that
    // partner again, the two are paired at once.
    users_.remove(user);
    // Its game ends with it: the partner's frames to it stop.
    setPartner(user, QByteArray());
}

// Deals with one message from a client. held is true when a password check was started; the
// connection is then resumed only after its answer, so one connection has one check at a time. An
// unknown message name changes nothing.
void TCentralGameServer::handle(const TConnectionPtr &c, const QList<QByteArray> &f) {
    const QByteArray name = field(f, 0);
    bool held = false;
    // Accounts are named as the chat server names them: "Red" and "red" are
    // one account, as they are one chat account.
    const QByteArray user = ChatNameKey(field(f, 1));
    if (name == "CheckIn" || name == "Login" || name == "Register") {
        std::lock_guard<std::mutex> hold(c->Lock);
        // Kept as typed, because user is already the key and replies should show the client's own
        // spelling.
        c->Spelling = field(f, 1);
    }
    if (name == "CheckIn") {
        const QByteArray mode = field(f, 3);
        if (mode == "Register")
            held = startCheck(c, TCheck::CheckInRegister, user, field(f, 2));
        else if (mode == "Login")
            held = startCheck(c, TCheck::CheckInLogin, user, field(f, 2));
        else
            send(c, {"CheckInReply", "0", "Unknown check-in mode."});
    } else if (name == "Login") {
        held = startCheck(c, TCheck::LoginNotice, user, field(f, 2));
    } else if (name == "Register") {
        held = startCheck(c, TCheck::RegisterNotice, user, field(f, 2));
    } else if (name == "Logoff") {
        // A client can log off only the user that its own connection holds.
        if (users_.value(user) == c)
            unbind(c);
    } else if (name == "GamePartner") {
        // The game this user now plays is with that user (empty: none).
        std::unique_lock<std::mutex> hold(c->Lock);
        const QByteArray self = c->User;
        // Released before setPartner, because route locks the same mutex, and a std::mutex locked
        // twice by one thread would block.
        hold.unlock();
        if (!self.isEmpty() && users_.value(self) == c)
            setPartner(self, user);
    }
    // Where a check was started, its Done callback resumes the connection instead.
    if (!held)
        resume(c);
}

void TCentralGameServer::answer(const TConnectionPtr &c, TCheck kind, bool ok, const QByteArray &text) {
    // Indexed by the value of the check kind, so the order has to follow the TCheck enumeration;
    // both kinds of check-in share one reply name.
    static const QByteArray names[] = {"CheckInReply", "CheckInReply", "LoginReply", "RegisterReply"};
    send(c, {names[int(kind)], ok ? "1" : "0", text});
}

// The user is bound before the reply goes out, so a client that hears of its success can name a
// partner straight away.
void TCentralGameServer::welcome(const TConnectionPtr &c, TCheck kind, const QByteArray &user) {
    bind(c, user);
    switch (kind) {
    case TCheck::CheckInLogin:
    case TCheck::CheckInRegister:
        send(c, {"IPAddress", c->Address.toUtf8()});
        answer(c, kind, true, "Welcome, " + spelling(c, user) + ".");
        break;
    case TCheck::LoginNotice:
        answer(c, kind, true, "Logged in.");
        break;
    case TCheck::RegisterNotice:
        answer(c, kind, true, "Registered.");
        break;
    }
}

// Called after each counted failure, but writes a line only if that failure led to a wait. An
// empty user means that no account was involved, and only the address is named.
void TCentralGameServer::logBackOff(const QByteArray &user, const QByteArray &shown, qint64 accountWait,
                                    const QString &addressKey, qint64 addressWait) {
    if (accountWait <= 0 && addressWait <= 0)
        return;
    const QByteArray key = addressKey.toUtf8();
    if (user.isEmpty())
        log(QStringLiteral("log-ins from %1 wait %2 s after %3 failures")
                .arg(addressKey)
                .arg(addressWait / 1000.0)
                .arg(addressFailures_.Failures(key)));
    else
        log(QStringLiteral("log-ins to %1 wait %2 s after %3 failures; from %4 wait %5 s after %6 failures")
                .arg(QString::fromUtf8(shown))
                .arg(accountWait / 1000.0)
                .arg(accountFailures_.Failures(user))
                .arg(addressKey)
                .arg(addressWait / 1000.0)
                .arg(addressFailures_.Failures(key)));
}

// Refuses what it can without hashing and hands the rest to the workers. False means that the
// client has already been answered; true means that finishCheck will answer it. The cheap tests
// come first: the name, the address's back-off, the database, and then the account's back-off.
bool TCentralGameServer::startCheck(const TConnectionPtr &c, TCheck kind, const QByteArray &user,
                                    const QByteArray &password) {
    const bool creating = kind == TCheck::CheckInRegister;
    // RegisterNotice is neither creating nor logging in: for a new name it makes the account, for
    // an existing one it checks the password.
    const bool loggingIn = kind == TCheck::CheckInLogin || kind == TCheck::LoginNotice;
    if (!TAccountStore::ValidName(user)) {
        answer(c, kind, false,
               loggingIn ? "Wrong username or password." : "Please choose a username of 1 to 64 characters.");
        return false;
    }
    const QByteArray address = c->AddressKey.toUtf8();
    // One time for the whole attempt. The log-in back-off tested next does not apply to
    // CheckInRegister, whose limit is the registration throttle further down.
    const qint64 t = now();
    // An address that must wait is refused before the database is asked: a
    // flood of its attempts costs little.
    if (const qint64 wait = addressFailures_.WaitMs(address, t); wait > 0 && !creating) {
        answer(c, kind, false, tooManyAttempts(wait));
        return false;
    }
    bool failed = false;
    QByteArray lastAddress;
    const QByteArray stored = accounts_.StoredHash(user, &failed, &lastAddress);
    if (failed) {
        answer(c, kind, false, creating ? "The server could not check you in." : "The account database failed.");
        return false;
    }
    if (creating && !stored.isEmpty()) {
        answer(c, kind, false, "That username is already taken.  Please choose another one.");
        return false;
    }
    // From here on, a stored hash means checking a password, and none means making a new account.
    const bool verifying = !stored.isEmpty();
    if (!verifying && loggingIn) {
        // Guessing names costs as guessing passwords does.
        logBackOff({}, {}, 0, c->AddressKey, addressFailures_.Failure(address, t));
        answer(c, kind, false,
               kind == TCheck::CheckInLogin
                   ? "There is no account with that username.  Clear the account box to create one."
                   : "There is no account with that username.");
        return false;
    }
    // The account's own back-off spares the address it last logged in
    // from: guesses from elsewhere cannot lock its owner out.
    const bool owner = verifying && !lastAddress.isEmpty() && lastAddress == address;
    if (verifying) {
        // The longer wait counts. With 8 s on the account and 2 s on the address a stranger waits
        // 8 s, while the owner's usual address waits 2 s.
        const qint64 wait = qMax(owner ? 0 : accountFailures_.WaitMs(user, t), addressFailures_.WaitMs(address, t));
        if (wait > 0) {
            answer(c, kind, false, tooManyAttempts(wait));
            return false;
        }
    } else {
        // New accounts: every one counts, as a failed log-in does.
        if (const qint64 wait = registrations_.WaitMs(address, t); wait > 0) {
            answer(c, kind, false, tooManyAttempts(wait));
            return false;
        }
        // The wait returned here holds for the next registration; this one goes on. It is counted
        // before the hash is made, so it counts even if the queue then turns it away.
        if (const qint64 wait = registrations_.Failure(address, t); wait > 0)
            log(QStringLiteral("registrations from %1 wait %2 s after %3 new accounts")
                    .arg(c->AddressKey)
                    .arg(wait / 1000.0)
                    .arg(registrations_.Failures(address)));
    }
    TPasswordWorkers::TJob job;
    // Tells the worker whether to make a hash from the password or to compare the password with
    // Hash.
    job.Make = !verifying;
    job.Password = password;
    job.Hash = stored;
    job.Cost = accounts_.Cost();
    // Changes this object's tables, so it has to run on this object's thread. The connection is
    // resumed last, so its next message is handled after this answer was sent.
    job.Done = [this, c, kind, user, verifying, owner](bool ok, const QByteArray &hash) {
        --pendingChecks_;
        c->Checking = false;
        finishCheck(c, kind, user, verifying, owner, ok, hash);
        resume(c);
    };
    // A refused job has begun nothing with the log-in throttles, so there is no count to take
    // back.
    if (!workers_->Submit(std::move(job))) {
        logLimit(verifying ? QStringLiteral("queue") : QStringLiteral("registration queue"),
                 QStringLiteral("refused a password check from %1: %2 checks are waiting, the most allowed")
                     .arg(c->Address)
                     .arg(verifying ? shared_.Limits.PasswordQueue : shared_.Limits.RegistrationQueue));
        answer(c, kind, false, "The server is busy; try again in a moment.");
        return false;
    }
    // The attempt counts from now, before its hash runs: attempts sent at
    // once are held to what they would get one after another.
    if (verifying) {
        // Each Begin is settled in finishCheck, for the address by Finished or Failure, for the
        // account by Success or Failure. The owner's address begins nothing on the account, and
        // owner is carried along so that its failure is not counted there either.
        addressFailures_.Begin(address, t);
        if (!owner)
            accountFailures_.Begin(user, t);
    }
    ++pendingChecks_;
    // While this is set, neither sweep nor shed closes the connection.
    c->Checking = true;
    return true;
}

// Takes a worker's result: verified tells whether a password was compared, in which case ok is the
// match, or a hash was made, in which case ok tells whether that worked.
void TCentralGameServer::finishCheck(const TConnectionPtr &c, TCheck kind, const QByteArray &user, bool verified,
                                     bool owner, bool ok, const QByteArray &hash) {
    const QByteArray address = c->AddressKey.toUtf8();
    const bool open = byId_.contains(c->Id);
    if (verified) {
        // The attempt's count is settled whether its connection is still
        // there or not.
        if (ok) {
            accountFailures_.Success(user);
            addressFailures_.Finished(address);
            // For the owner the stored address is already this one, so the write is spared.
            if (!owner)
                accounts_.SetLastAddress(user, address);
        } else {
            const qint64 t = now();
            logBackOff(user, spelling(c, user), owner ? 0 : accountFailures_.Failure(user, t), c->AddressKey,
                       addressFailures_.Failure(address, t));
        }
    }
    // If the client left before its new account was ready, the account is not stored, since nobody
    // would learn of it.
    if (!open)
        return;
    if (!verified) {
        // A new account's hash is made: store it, unless the name went
        // meanwhile to someone else.
        const TAccountStore::TResult r = ok ? accounts_.Insert(user, hash) : TAccountStore::TResult::Failed;
        if (r == TAccountStore::TResult::Ok) {
            // Stored at once, so that the first log-in from the same address already counts as the
            // owner's.
            accounts_.SetLastAddress(user, address);
            welcome(c, kind, user);
        } else if (r == TAccountStore::TResult::Taken) {
            answer(c, kind, false,
                   kind == TCheck::CheckInRegister ? "That username is already taken.  Please choose another one."
                                                   : "That username is already taken.");
        } else {
            answer(c, kind, false,
                   kind == TCheck::CheckInRegister ? "The server could not check you in."
                                                   : "The account database failed.");
        }
        return;
    }
    // A RegisterNotice for an existing name with the right password ends here as a success. With a
    // wrong one the client is told that the name is taken.
    if (ok)
        welcome(c, kind, user);
    else
        answer(c, kind, false,
               kind == TCheck::RegisterNotice ? "That username is already taken." : "Wrong username or password.");
}

void TCentralGameServer::sweep() {
    const qint64 t = now();
    // Dooming a connection does not take it out of byId_ during this loop: the Closed callback is
    // queued, and retire runs later.
    for (const TConnectionPtr &c : std::as_const(byId_)) {
        // A message heard since the last sweep: it was heard about now.
        const qint64 heard = c->Heard.load(std::memory_order_relaxed);
        // Only a change of the value matters, not its size. The time noted is that of this sweep,
        // so a connection can seem heard up to one interval later than it was.
        if (heard != c->HeardSeen) {
            c->HeardSeen = heard;
            c->LastHeard = t;
        }
        // A check may sit in the workers' queue for a while, and that wait is not held against the
        // client.
        if (c->Checking)
            continue;
        // Before check-in the time runs from the opening, so sending other messages does not
        // extend it. Afterwards it runs from the last message heard.
        if (!c->CheckedIn) {
            if (t - c->Opened >= shared_.Limits.CheckInTimeoutMs)
                TRelayLoop::Doom(c, QStringLiteral("check-in time-out: not checked in within %1 s")
                                        .arg(shared_.Limits.CheckInTimeoutMs / 1000.0));
        } else if (t - c->LastHeard >= shared_.Limits.IdleTimeoutMs) {
            TRelayLoop::Doom(
                c, QStringLiteral("idle time-out: nothing heard for %1 s").arg(shared_.Limits.IdleTimeoutMs / 1000.0));
        }
    }
}

// Ends the bookkeeping of a connection and writes its one closing line. Both Stop and a queued
// Closed may call it for the same connection; the first call removes the Id and the second returns
// here.
void TCentralGameServer::retire(const TConnectionPtr &c, const QString &reason) {
    if (!byId_.remove(c->Id))
        return;
    shedding_.remove(c->Id);
    // Entries that reach zero are removed, so the two maps hold only addresses and networks with
    // open connections.
    if (--perAddress_[c->AddressKey] <= 0)
        perAddress_.remove(c->AddressKey);
    if (!c->NetworkKey.isEmpty() && --perNetwork_[c->NetworkKey] <= 0)
        perNetwork_.remove(c->NetworkKey);
    QByteArray user;
    {
        std::lock_guard<std::mutex> hold(c->Lock);
        // Read before unbind, which clears the field; the closing line still needs the name.
        user = c->User;
    }
    unbind(c);
    // The name as its user typed it, which is the account's in any case.
    if (!user.isEmpty())
        user = spelling(c, user);
    log(QStringLiteral("%1 user=%2 messages=%3 relayed=%4 ignored=%5 seconds=%6 %7")
            .arg(c->Peer, user.isEmpty() ? QStringLiteral("-") : QString::fromUtf8(user))
            .arg(c->Messages)
            .arg(c->Relayed)
            .arg(c->Ignored)
            .arg(c->Since.elapsed() / 1000.0, 0, 'f', 1)
            .arg(reason));
}
