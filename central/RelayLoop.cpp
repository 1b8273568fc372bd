#include "RelayLoop.h"

#include "platform/AccountNames.h"
#include "platform/Cipher.h"

#include <algorithm>
#include <cerrno>
#include <sys/epoll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

const QByteArray EnvelopeBegin = QByteArrayLiteral("ServerBegin ");
const QByteArray EnvelopeEnd = QByteArrayLiteral(" ServerEnd");
const QByteArray FrameBegin = QByteArrayLiteral("BeginCommand ");
const QByteArray FrameEnd = QByteArrayLiteral(" EndCommand");
// The epoll key of the loop's wake-up descriptor; connections count from 1.
constexpr quint64 WakeKey = 0;
// A turn's writes go out after this many connections were read.
constexpr int FlushEvery = 16;
// Bytes outside messages cost one message of the rate per this many.
constexpr double JunkBytesPerMessage = 64;

// The loop whose thread this is, if any: its writes wait for the end of its
// turn and go out together.
thread_local TRelayLoop *currentLoop = nullptr;

// Exactly one whole command frame: cipher text between its markers, so that
// nothing inside it can read as another message on the addressee's link.
bool oneCommandFrame(const QByteArray &frame) {
    return frame.size() > FrameBegin.size() + FrameEnd.size() && frame.startsWith(FrameBegin) &&
           frame.endsWith(FrameEnd) &&
           IsCipherText(
               QByteArrayView(frame).sliced(FrameBegin.size(), frame.size() - FrameBegin.size() - FrameEnd.size()));
}

QList<QByteArray> splitFields(const QByteArray &payload) {
    QList<QByteArray> out = payload.split('|');
    // Every field is followed by "|": the empty tail is no field.
    if (!out.isEmpty() && out.last().isEmpty())
        out.removeLast();
    return out;
}

} // namespace

TRelayLoop::TRelayLoop(TRelayShared &shared)
    : shared_(shared), epoll_(::epoll_create1(EPOLL_CLOEXEC)), wake_(::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC)) {
    epoll_event e = {};
    e.events = EPOLLIN;
    e.data.u64 = WakeKey;
    ::epoll_ctl(epoll_, EPOLL_CTL_ADD, wake_, &e);
    chunk_.resize(qsizetype(std::max<qint64>(1024, shared_.Limits.ReadBytesPerTurn)));
}

TRelayLoop::~TRelayLoop() {
    Stop();
    ::close(wake_);
    ::close(epoll_);
}

void TRelayLoop::Start() {
    stopping_ = false;
    thread_ = std::thread([this] { run(); });
}

void TRelayLoop::Stop() {
    if (!thread_.joinable())
        return;
    stopping_ = true;
    const quint64 one = 1;
    [[maybe_unused]] const ssize_t n = ::write(wake_, &one, sizeof one);
    thread_.join();
    std::lock_guard<std::mutex> hold(tasksLock_);
    tasks_.clear();
}

void TRelayLoop::post(std::function<void()> task) {
    {
        std::lock_guard<std::mutex> hold(tasksLock_);
        tasks_.push_back(std::move(task));
    }
    const quint64 one = 1;
    [[maybe_unused]] const ssize_t n = ::write(wake_, &one, sizeof one);
}

void TRelayLoop::runTasks() {
    quint64 count = 0;
    [[maybe_unused]] const ssize_t n = ::read(wake_, &count, sizeof count);
    std::vector<std::function<void()>> tasks;
    {
        std::lock_guard<std::mutex> hold(tasksLock_);
        tasks.swap(tasks_);
    }
    for (auto &task : tasks)
        task();
}

void TRelayLoop::Adopt(const TConnectionPtr &c) {
    c->Loop = this;
    post([this, c] {
        owned_[c->Id] = c;
        std::lock_guard<std::mutex> hold(c->Lock);
        if (c->Closed)
            return;
        epoll_event e = {};
        e.events = c->Watched = EPOLLIN;
        e.data.u64 = c->Id;
        if (::epoll_ctl(epoll_, EPOLL_CTL_ADD, c->Fd, &e) != 0)
            doomLocked(c, "cannot watch the connection");
    });
}

void TRelayLoop::Resume(const TConnectionPtr &c) {
    post([this, c] {
        {
            std::lock_guard<std::mutex> hold(c->Lock);
            if (c->Closed)
                return;
            c->Held = false;
            watch(*c);
        }
        // What it sent meanwhile is read now.
        parse(c);
    });
}

void TRelayLoop::run() {
    currentLoop = this;
    epoll_event ready[256];
    while (!stopping_) {
        const int n = ::epoll_wait(epoll_, ready, 256, -1);
        for (int i = 0; i < n && !stopping_; ++i) {
            if (ready[i].data.u64 == WakeKey) {
                runTasks();
                continue;
            }
            const auto it = owned_.find(ready[i].data.u64);
            if (it == owned_.end())
                continue;
            const TConnectionPtr c = it->second;
            if (ready[i].events & EPOLLOUT)
                flush(c);
            if (ready[i].events & (EPOLLIN | EPOLLHUP | EPOLLERR))
                readFrom(c, ready[i].events & (EPOLLHUP | EPOLLERR));
            // What the last few connections said goes out together, those
            // writes to one connection in one piece; a long turn holds no
            // frame back for long.
            if (i % FlushEvery == FlushEvery - 1)
                flushDirty();
        }
        flushDirty();
        closedThisTurn_.clear();
    }
    currentLoop = nullptr;
}

void TRelayLoop::flushDirty() {
    for (const TConnectionPtr &c : dirty_)
        flush(c);
    dirty_.clear();
}

// Reads and writes while there is something to; nothing is read while a
// message waits with the server thread.
void TRelayLoop::watch(TCentralConnection &c) {
    if (c.Closed)
        return;
    const unsigned want = (c.Held ? 0u : unsigned(EPOLLIN)) | (c.Out.isEmpty() ? 0u : unsigned(EPOLLOUT));
    if (want == c.Watched)
        return;
    epoll_event e = {};
    e.events = c.Watched = want;
    e.data.u64 = c.Id;
    ::epoll_ctl(c.Loop->epoll_, EPOLL_CTL_MOD, c.Fd, &e);
}

QByteArray TRelayLoop::Envelope(const QList<QByteArray> &fields, const QByteArray &key) {
    QByteArray plain;
    for (const QByteArray &f : fields)
        plain += f + '|';
    return EnvelopeBegin + Encrypt(plain, key) + EnvelopeEnd;
}

void TRelayLoop::doomLocked(const TConnectionPtr &c, const QString &reason) {
    if (c->Closed || !c->Doom.isEmpty())
        return;
    c->Doom = reason;
    TRelayLoop *loop = c->Loop;
    loop->post([loop, c] { loop->close(c, c->Doom); });
}

void TRelayLoop::Doom(const TConnectionPtr &c, const QString &reason) {
    std::lock_guard<std::mutex> hold(c->Lock);
    doomLocked(c, reason);
}

bool TRelayLoop::Write(const TConnectionPtr &c, const QByteArray &bytes) {
    {
        std::lock_guard<std::mutex> hold(c->Lock);
        if (c->Closed || !c->Doom.isEmpty())
            return false;
        if (c->Tls)
            c->Plain += bytes;
        else
            c->Out += bytes;
        const qint64 bound = c->Loop ? c->Loop->shared_.Limits.MaxOutputBytes : 0;
        if (c->Out.size() + c->Plain.size() > bound) {
            // A client that does not read costs no more than this.
            c->Out.clear();
            c->Plain.clear();
            doomLocked(
                c,
                QStringLiteral("output bound: more than %1 bytes wait unsent (the client does not read)").arg(bound));
            return false;
        }
        if (currentLoop) {
            if (!c->Dirty) {
                c->Dirty = true;
                currentLoop->dirty_.push_back(c);
            }
            return true;
        }
    }
    flush(c);
    return true;
}

bool TRelayLoop::encipher(TCentralConnection &c) {
    if (!c.Tls || c.Plain.isEmpty())
        return true;
    const bool ok = c.Tls->Send(c.Plain, c.Out);
    c.Plain.clear();
    return ok;
}

void TRelayLoop::flush(const TConnectionPtr &c) {
    std::lock_guard<std::mutex> hold(c->Lock);
    c->Dirty = false;
    if (c->Closed)
        return;
    if (!encipher(*c)) {
        c->Out.clear();
        doomLocked(c, c->Tls->error());
        return;
    }
    qsizetype sent = 0;
    while (sent < c->Out.size()) {
        const ssize_t n =
            ::send(c->Fd, c->Out.constData() + sent, size_t(c->Out.size() - sent), MSG_NOSIGNAL | MSG_DONTWAIT);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            if (errno != EAGAIN && errno != EWOULDBLOCK) {
                c->Out.clear();
                sent = 0;
                doomLocked(c, QStringLiteral("closed by the client"));
            }
            break;
        }
        sent += n;
    }
    c->Out.remove(0, sent);
    watch(*c);
}

void TRelayLoop::CloseNow(const TConnectionPtr &c) {
    std::lock_guard<std::mutex> hold(c->Lock);
    if (c->Closed)
        return;
    if (c->Tls && encipher(*c))
        c->Tls->Close(c->Out);
    if (!c->Out.isEmpty())
        ::send(c->Fd, c->Out.constData(), size_t(c->Out.size()), MSG_NOSIGNAL | MSG_DONTWAIT);
    c->Out.clear();
    c->Closed = true;
    c->Route.reset();
    // Unread input would turn the close into a reset that may destroy what
    // was just sent (a last message): it is read away first, within reason.
    char sink[16384];
    for (int i = 0; i < 4 && ::recv(c->Fd, sink, sizeof sink, MSG_DONTWAIT) > 0; ++i) {
    }
    ::shutdown(c->Fd, SHUT_WR);
    ::close(c->Fd);
}

void TRelayLoop::close(const TConnectionPtr &c, const QString &reason) {
    if (owned_.erase(c->Id) == 0)
        return;
    {
        std::lock_guard<std::mutex> hold(c->Lock);
        if (!c->Closed)
            ::epoll_ctl(epoll_, EPOLL_CTL_DEL, c->Fd, nullptr);
        if (c->Doom.isEmpty())
            c->Doom = reason;
    }
    CloseNow(c);
    // Its events may still stand later in this turn's list.
    closedThisTurn_.push_back(c);
    shared_.Closed(c, reason);
}

void TRelayLoop::readFrom(const TConnectionPtr &c, bool hangUp) {
    bool held;
    {
        std::lock_guard<std::mutex> hold(c->Lock);
        held = c->Held;
    }
    if (held) {
        if (hangUp)
            close(c, "closed by the client");
        return;
    }
    // One piece per turn: a connection that sends without pause waits its
    // turn like the others.
    const ssize_t n = ::recv(c->Fd, chunk_.data(), size_t(chunk_.size()), MSG_DONTWAIT);
    if (n == 0 || (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR)) {
        close(c, "closed by the client");
        return;
    }
    if (n < 0)
        return;
    if (take(c, chunk_.constData(), n))
        parse(c);
}

bool TRelayLoop::take(const TConnectionPtr &c, const char *data, qsizetype size) {
    using T = TCentralConnection::TTransport;
    if (c->Transport == T::Unknown) {
        // A TLS connection opens with a handshake record (type 22).
        if (shared_.Tls && shared_.Tls->Loaded() && data[0] == 0x16) {
            c->Transport = T::Tls;
            std::lock_guard<std::mutex> hold(c->Lock);
            c->Tls = std::make_unique<TTlsChannel>(*shared_.Tls);
        } else if (shared_.AllowPlain) {
            c->Transport = T::Plain;
        } else {
            // An older copy: it is told why, in the words it shows.
            c->Transport = T::Plain;
            Write(c, Envelope({"CheckInReply", "0", "This server takes private (TLS) connections only."}, shared_.Key));
            Doom(c, "refused: not TLS, and plain connections are not allowed");
            return false;
        }
    }
    if (c->Transport == T::Plain) {
        c->Buffer.append(data, size);
        return true;
    }
    bool ok;
    QString error;
    {
        std::lock_guard<std::mutex> hold(c->Lock);
        ok = c->Tls->Receive(data, size, c->Buffer, c->Out);
        if (!ok)
            error = c->Tls->Ended() ? QStringLiteral("closed by the client") : c->Tls->error();
        if (!c->Out.isEmpty() && !c->Dirty) {
            c->Dirty = true;
            dirty_.push_back(c);
        }
    }
    if (!ok)
        close(c, error);
    return ok;
}

bool TRelayLoop::takeTokens(TCentralConnection &c, double cost) {
    const double rate = shared_.Limits.MessagesPerSecond, burst = 2.0 * rate;
    c.Tokens = qMin(burst, c.Tokens + double(c.Refill.restart()) * rate / 1000.0);
    if (c.Tokens < cost)
        return false;
    c.Tokens -= cost;
    return true;
}

void TRelayLoop::parse(const TConnectionPtr &c) {
    const TCentralLimits &limits = shared_.Limits;
    qsizetype at = 0;
    qint64 junk = 0;
    bool stop = false;
    // Envelopes may arrive cut or several at once: whole ones are cut from
    // the front, an unfinished one is kept for the next read.
    while (!stop) {
        {
            std::lock_guard<std::mutex> hold(c->Lock);
            stop = c->Held || c->Closed || !c->Doom.isEmpty();
        }
        if (stop)
            break;
        const qsizetype begin = c->Buffer.indexOf(EnvelopeBegin, at);
        if (begin < 0) {
            // Nothing starts a message: only what could be the start of its
            // marker is kept, the rest is junk.
            const qsizetype keep = qMax(at, c->Buffer.size() - (EnvelopeBegin.size() - 1));
            junk += keep - at;
            at = keep;
            break;
        }
        junk += begin - at;
        const qsizetype end = c->Buffer.indexOf(EnvelopeEnd, begin + EnvelopeBegin.size());
        if (end < 0) {
            at = begin;
            break;
        }
        const QByteArray cipherText = c->Buffer.mid(begin + EnvelopeBegin.size(), end - begin - EnvelopeBegin.size());
        at = end + EnvelopeEnd.size();
        if (!takeTokens(*c, 1.0 + double(junk) / JunkBytesPerMessage)) {
            close(c, QStringLiteral("flood: more than %1 messages a second").arg(limits.MessagesPerSecond));
            return;
        }
        c->Junk += junk;
        junk = 0;
        handle(c, cipherText);
    }
    if (!c->Loop || owned_.find(c->Id) == owned_.end())
        return;
    c->Buffer.remove(0, at);
    c->Junk += junk;
    if (c->Junk > limits.MaxJunkBytes) {
        close(c, QStringLiteral("junk: more than %1 bytes outside messages").arg(limits.MaxJunkBytes));
        return;
    }
    if (junk > 0 && !takeTokens(*c, double(junk) / JunkBytesPerMessage)) {
        close(c, QStringLiteral("flood: more than %1 messages a second").arg(limits.MessagesPerSecond));
        return;
    }
    if (c->Buffer.size() > limits.MaxMessageBytes)
        close(c, QStringLiteral("message longer than %1 bytes").arg(limits.MaxMessageBytes));
}

void TRelayLoop::handle(const TConnectionPtr &c, const QByteArray &cipherText) {
    const QList<QByteArray> fields = splitFields(Decrypt(cipherText, shared_.Key));
    const QByteArray name = fields.value(0);
    ++c->Messages;
    c->Heard.fetch_add(1, std::memory_order_relaxed);
    if (name == "ForwardPacket") {
        forward(c, fields);
    } else if (name == "CheckIn" || name == "Login" || name == "Register" || name == "Logoff" ||
               name == "GamePartner") {
        {
            std::lock_guard<std::mutex> hold(c->Lock);
            c->Held = true;
            watch(*c);
        }
        shared_.Deliver(c, fields);
    } else if (name != "Ping") {
        // Anything else, undecipherable envelopes included, is ignored.
        ++c->Ignored;
    }
}

void TRelayLoop::forward(const TConnectionPtr &c, const QList<QByteArray> &f) {
    const QByteArray addressee = f.value(1), frame = f.value(2);
    TConnectionPtr to;
    {
        std::lock_guard<std::mutex> hold(c->Lock);
        // Only checked-in players relay, only within one game (both name
        // the other).
        if (!c->User.isEmpty() && c->Route && !addressee.isEmpty() &&
            (c->RouteUser == addressee || c->RouteUser == ChatNameKey(addressee)))
            to = c->Route;
    }
    // Only single whole frames (nothing inside one may read as another
    // message), only to a player who keeps up reading.
    const bool ok = to && oneCommandFrame(frame) && Write(to, frame);
    if (ok) {
        ++c->Relayed;
        shared_.RelayedTotal.fetch_add(1, std::memory_order_relaxed);
    }
    Write(c, ok ? shared_.ForwardOk : shared_.ForwardRefused);
}
