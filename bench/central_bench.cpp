// The central game server: one table command relayed through it compared
// with the direct route; the relay's latency alone and while one connection
// floods it with 1,500 wrong passwords; and 1,000 checked-in pairs relaying
// from client processes of their own (commands per second, latency, server
// memory per connection).
#include "central/AccountStore.h"
#include "core/ui/CommunicationsWindow.h"
#include "core/ui/Instance.h"
#include "core/ui/MainUnit.h"
#include "lobby/ui/LobbyGames.h"
#include "lobby/ui/ircChat.h"
#include "support/CentralClient.h"
#include "support/CentralProcess.h"
#include "support/TempFolder.h"
#include "support/TestCertificates.h"
#include "support/TwoTables.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QPlainTextEdit>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <algorithm>
#include <arpa/inet.h>
#include <benchmark/benchmark.h>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <memory>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <openssl/err.h>
#include <openssl/ssl.h>
#include <poll.h>
#include <sys/epoll.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

const QByteArray typical = "MoveCard|1|1|200417|120|88|160|95|";

qint64 monotonicNs() {
    timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return qint64(ts.tv_sec) * 1000000000 + ts.tv_nsec;
}

// Latencies in 10 µs steps up to 1 s; the rest counted in the last.
struct Histogram {
    static constexpr int Buckets = 100001;
    std::vector<quint32> counts = std::vector<quint32>(Buckets, 0);
    qint64 maxNs = 0;
    void add(qint64 ns) {
        counts[size_t(std::min<qint64>(ns / 10000, Buckets - 1))]++;
        maxNs = std::max(maxNs, ns);
    }
    void merge(const Histogram &o) {
        for (int i = 0; i < Buckets; ++i)
            counts[size_t(i)] += o.counts[size_t(i)];
        maxNs = std::max(maxNs, o.maxNs);
    }
    qint64 total() const {
        qint64 n = 0;
        for (quint32 c : counts)
            n += c;
        return n;
    }
    // The q-quantile in ms (upper edge of its bucket).
    double quantileMs(double q) const {
        const qint64 n = total();
        qint64 seen = 0;
        for (int i = 0; i < Buckets; ++i) {
            seen += counts[size_t(i)];
            if (n > 0 && seen >= qint64(q * double(n) + 0.5))
                return (i + 1) * 0.01;
        }
        return 0;
    }
};

// A data folder whose accounts exist beforehand with cheap hashes (the
// benchmarks are about relaying, not hashing) and whose limits admit every
// connection of the benchmark from the one loopback address.
void prepareServerFolder(const TempFolder &data, int accounts, const QByteArray &moreLimits = QByteArray()) {
    data.write("central.ini", "[Limits]\nMaxConnections=10000\nMaxConnectionsPerAddress=10000\nIdleTimeoutSeconds="
                              "600\nCheckInTimeoutSeconds=120\nPasswordQueue=10000\n" +
                                  moreLimits);
    {
        TAccountStore store{TAccountStore::TCost{64, 1}};
        if (!store.Open(data.path()))
            return;
    }
    // One transaction for them all; every account has the password "pw".
    const QByteArray hash = TAccountStore::MakeHash("pw", TAccountStore::TCost{64, 1});
    {
        QSqlDatabase db = QSqlDatabase::addDatabase("QSQLITE", "bench-accounts");
        db.setDatabaseName(data.path() + "accounts.sqlite");
        if (db.open()) {
            db.transaction();
            QSqlQuery q(db);
            q.prepare("INSERT INTO accounts (name, hash) VALUES (?, ?)");
            for (int i = 0; i < accounts; ++i) {
                q.addBindValue("p" + QByteArray::number(i));
                q.addBindValue(QString::fromLatin1(hash));
                q.exec();
            }
            db.commit();
        }
    }
    QSqlDatabase::removeDatabase("bench-accounts");
}

void BM_CommandDirect(benchmark::State &state) {
    TwoTables t;
    if (!t.ConnectSockets()) {
        state.SkipWithError("no connection");
        return;
    }
    t.joiner->Form8->reDebug->setMaximumBlockCount(4);
    for (auto _ : state) {
        const qint32 before = t.J().CurrentPacketNumber;
        t.H().SendData(QString::fromLatin1(typical));
        if (!AwaitEvents([&] { return t.J().CurrentPacketNumber != before; }, 2000))
            state.SkipWithError("command lost");
    }
}
BENCHMARK(BM_CommandDirect)->Unit(benchmark::kMicrosecond);

void BM_CommandRelayedByCentralServer(benchmark::State &state) {
    CentralProcess central;
    TwoTables t("BenchRed", "BenchBlue");
    if (!central.ok()) {
        state.SkipWithError("no central server");
        return;
    }
    const QString port = QString::number(central.port());
    for (auto [app, name] : {std::pair{t.host.get(), "BenchRed"}, std::pair{t.joiner.get(), "BenchBlue"}}) {
        TLobbyGames &lobby = *app->xmppChatForm->Lobby;
        lobby.SetAccount(QString(name) + "@localhost");
        lobby.CentralServerSocket.OnRunDone = nullptr;
        lobby.OnCheckInReply = nullptr;
        lobby.ConnectCentralServer("127.0.0.1", port, name, "pw", false);
        if (!WaitUntil([&] { return !lobby.IPAddress.isEmpty(); }, 10000)) {
            state.SkipWithError("no check-in");
            return;
        }
    }
    t.host->xmppChatForm->Lobby->SetPartner("BenchBlue");
    t.joiner->xmppChatForm->Lobby->SetPartner("BenchRed");
    for (TForm1 *f : {&t.H(), &t.J()}) {
        f->ServerBasedGame = true;
        f->PlayerList = QStringList{"BenchRed", "BenchBlue"};
    }
    t.joiner->Form8->reDebug->setMaximumBlockCount(4);
    PumpEvents(100);
    for (auto _ : state) {
        const qint32 before = t.J().CurrentPacketNumber;
        t.H().SendData(QString::fromLatin1(typical));
        if (!AwaitEvents([&] { return t.J().CurrentPacketNumber != before; }, 2000))
            state.SkipWithError("command lost");
    }
}
// A fixed count: past a few thousand commands in a row the server takes the
// sender for a flood and closes its link, as it should.
BENCHMARK(BM_CommandRelayedByCentralServer)->Iterations(2000)->Unit(benchmark::kMicrosecond);

// Relay latency between two checked-in players, alone (arg 0), while one
// connection sends 1,500 wrong-password log-ins at once (arg 1), and the
// same with the back-off off so that every guess is hashed (arg 2). The
// players' frames go one at a time; each is timed from the write to its
// arrival, one every 2 ms. The server hashes at its usual cost.
// Sends one relayed frame from red and waits until blue has it, reading
// what red is sent meanwhile; the nanoseconds it took, or -1 past limitNs.
qint64 relayOnce(CentralClient &red, CentralClient &blue, const QByteArray &envelope, qint64 limitNs) {
    blue.frames.clear();
    const qint64 start = monotonicNs();
    red.socket.write(envelope);
    red.socket.flush();
    while (!blue.frames.contains(" EndCommand")) {
        blue.socket.waitForReadyRead(1000);
        blue.read();
        if (monotonicNs() - start > limitNs)
            return -1;
    }
    return monotonicNs() - start;
}

// Logs p0 and p1 in as red and blue and names each the other's partner.
bool pairUp(CentralClient &red, CentralClient &blue) {
    red.send({"CheckIn", "p0", "pw", "Login"});
    blue.send({"CheckIn", "p1", "pw", "Login"});
    if (!WaitUntil(
            [&] {
                red.read();
                blue.read();
                return red.reply("CheckInReply").value(1) == "1" && blue.reply("CheckInReply").value(1) == "1";
            },
            20000))
        return false;
    red.send({"GamePartner", "p1"});
    blue.send({"GamePartner", "p0"});
    PumpEvents(100);
    return true;
}

void BM_RelayLatency(benchmark::State &state) {
    const int mode = int(state.range(0));
    TempFolder data;
    prepareServerFolder(data, 2, mode == 2 ? "FreeLogInFailures=1000000\n" : "");
    CentralProcess central(data.path());
    if (!central.ok()) {
        state.SkipWithError("no central server");
        return;
    }
    CentralClient red, blue, target;
    if (!red.connectTo(central.port()) || !blue.connectTo(central.port()) || !target.connectTo(central.port())) {
        state.SkipWithError("connection refused");
        return;
    }
    // The guessed account has a hash of the server's own cost.
    target.send({"CheckIn", "Target", "the right one", "Register"});
    red.send({"CheckIn", "p0", "pw", "Login"});
    blue.send({"CheckIn", "p1", "pw", "Login"});
    if (!WaitUntil(
            [&] {
                for (CentralClient *c : {&red, &blue, &target})
                    c->read();
                return red.reply("CheckInReply").value(1) == "1" && blue.reply("CheckInReply").value(1) == "1" &&
                       target.reply("CheckInReply").value(1) == "1";
            },
            20000)) {
        state.SkipWithError("no check-in");
        return;
    }
    red.send({"GamePartner", "p1"});
    blue.send({"GamePartner", "p0"});
    PumpEvents(100);
    target.socket.disconnectFromHost();
    const QByteArray frame = "BeginCommand " + QByteArray(64, 'Q') + " EndCommand";
    const QByteArray envelope = ServerEnvelope({"ForwardPacket", "p1", frame}, CentralKey);
    for (auto _ : state) {
        CentralClient flood;
        QByteArray guesses;
        const int floodSize = 1500;
        if (mode > 0) {
            if (!flood.connectTo(central.port())) {
                state.SkipWithError("connection refused");
                return;
            }
            for (int i = 0; i < floodSize; ++i)
                guesses += ServerEnvelope({"CheckIn", "Target", "guess" + QByteArray::number(i), "Login"}, CentralKey);
            flood.socket.write(guesses);
            flood.socket.flush();
        }
        Histogram h;
        QElapsedTimer clock;
        clock.start();
        int samples = 0;
        qsizetype answered = 0;
        // 2,000 frames at least; flooded, until every guess is answered.
        while (samples < 2000 || (mode > 0 && answered < floodSize)) {
            const qint64 took = relayOnce(red, blue, envelope, 30000000000LL);
            if (took < 0) {
                state.SkipWithError("frame lost");
                return;
            }
            h.add(took);
            ++samples;
            // A player's pace, well below the server's message-rate bound.
            ::usleep(2000);
            red.socket.readAll();
            if (mode > 0) {
                flood.socket.waitForReadyRead(0);
                flood.read();
                answered = flood.replies.size();
                if (clock.elapsed() > 600000) {
                    state.SkipWithError("flood not answered in 10 minutes");
                    return;
                }
            }
        }
        state.counters["relay_p50_ms"] = h.quantileMs(0.50);
        state.counters["relay_p99_ms"] = h.quantileMs(0.99);
        state.counters["relay_max_ms"] = h.maxNs / 1e6;
        state.counters["relays_timed"] = samples;
        if (mode > 0) {
            int refused = 0;
            for (const auto &r : flood.replies)
                refused += r.value(2).startsWith("Too many attempts");
            state.counters["flood_answered_s"] = clock.elapsed() / 1000.0;
            state.counters["guesses_hashed"] = floodSize - refused;
        }
    }
}
BENCHMARK(BM_RelayLatency)->Arg(0)->Arg(1)->Arg(2)->Iterations(1)->Unit(benchmark::kMillisecond);

// ---------------------------------------------------------------------------
// Relays beside attackers

// One client connection of a benchmark process: a socket, through TLS or not.
struct TLink {
    int fd = -1;
    SSL *ssl = nullptr;

    // Writes all of it, waiting while the socket is full; false when the
    // connection broke.
    bool writeAll(const QByteArray &bytes) const {
        qsizetype at = 0;
        while (at < bytes.size()) {
            const int size = int(bytes.size() - at);
            const ssize_t w =
                ssl ? SSL_write(ssl, bytes.constData() + at, size) : ::write(fd, bytes.constData() + at, size_t(size));
            if (w > 0) {
                at += w;
                continue;
            }
            const bool again = ssl ? SSL_get_error(ssl, int(w)) == SSL_ERROR_WANT_WRITE ||
                                         SSL_get_error(ssl, int(w)) == SSL_ERROR_WANT_READ
                                   : w < 0 && errno == EAGAIN;
            if (!again)
                return false;
            pollfd p = {fd, POLLOUT, 0};
            ::poll(&p, 1, 100);
        }
        return true;
    }
    // What has arrived (or, blocking, what arrives next); empty when
    // nothing has. closed: the connection ended.
    QByteArray readSome(bool &closed) const {
        QByteArray got;
        char buf[65536];
        for (;;) {
            const ssize_t r = ssl ? SSL_read(ssl, buf, sizeof buf) : ::read(fd, buf, sizeof buf);
            if (r > 0) {
                got.append(buf, r);
                // The rest, if any, is announced again by epoll.
                if (ssl ? !SSL_has_pending(ssl) : r < ssize_t(sizeof buf))
                    return got;
                continue;
            }
            const bool again = ssl ? SSL_get_error(ssl, int(r)) == SSL_ERROR_WANT_READ : r < 0 && errno == EAGAIN;
            closed = !again;
            return got;
        }
    }
};

// Runs in a child process for the given seconds from its own loopback
// addresses (127.0.0.2 to .21): junk senders (kind 0) that reconnect as soon
// as they are closed, or a flood of new accounts and password guesses (kind
// 1), each on a fresh connection as a flooder would. Writes what came of it
// to `result`: connections opened, accounts made, attempts refused or
// answered "busy", guesses checked.
void runAttack(int kind, quint16 port, int seconds, int result) {
    struct TAttacker {
        int fd = -1;
        int from = 0;
        QByteArray in;
    };
    qint64 counts[4] = {0, 0, 0, 0};
    std::vector<TAttacker> attackers(kind == 0 ? 8 : 40);
    for (size_t i = 0; i < attackers.size(); ++i)
        attackers[i].from = 2 + int(i % 20);
    const QByteArray junk(16384, 'J');
    quint32 serial = 0;
    auto open = [&](TAttacker &a) {
        a.fd = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in self = {};
        self.sin_family = AF_INET;
        self.sin_addr.s_addr = htonl(0x7f000000u + quint32(a.from));
        ::bind(a.fd, reinterpret_cast<sockaddr *>(&self), sizeof self);
        sockaddr_in to = {};
        to.sin_family = AF_INET;
        to.sin_port = htons(port);
        to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        if (::connect(a.fd, reinterpret_cast<sockaddr *>(&to), sizeof to) != 0) {
            ::close(a.fd);
            a.fd = -1;
            return;
        }
        ++counts[0];
        a.in.clear();
        if (kind == 1) {
            // Half register new names, half guess a player's password.
            const QByteArray envelope =
                (serial % 2 == 0)
                    ? ServerEnvelope({"CheckIn", "flood" + QByteArray::number(serial), "pw", "Register"}, CentralKey)
                    : ServerEnvelope({"CheckIn", "p2", "guess" + QByteArray::number(serial), "Login"}, CentralKey);
            ++serial;
            ::send(a.fd, envelope.constData(), size_t(envelope.size()), MSG_NOSIGNAL);
        }
        ::fcntl(a.fd, F_SETFL, O_NONBLOCK);
    };
    auto drop = [](TAttacker &a) {
        ::close(a.fd);
        a.fd = -1;
    };
    const qint64 until = monotonicNs() + qint64(seconds) * 1000000000LL;
    char buf[4096];
    while (monotonicNs() < until) {
        for (TAttacker &a : attackers) {
            if (a.fd < 0) {
                open(a);
                continue;
            }
            if (kind == 0) {
                if (::send(a.fd, junk.constData(), size_t(junk.size()), MSG_NOSIGNAL | MSG_DONTWAIT) < 0 &&
                    errno != EAGAIN)
                    drop(a);
                continue;
            }
            const ssize_t r = ::recv(a.fd, buf, sizeof buf, MSG_DONTWAIT);
            if (r == 0 || (r < 0 && errno != EAGAIN)) {
                drop(a);
                continue;
            }
            if (r > 0)
                a.in.append(buf, r);
            const qsizetype end = a.in.indexOf(" ServerEnd");
            if (end < 0)
                continue;
            const qsizetype reply = a.in.lastIndexOf("ServerBegin ", end);
            const QList<QByteArray> f = SplitFields(Decrypt(a.in.mid(reply + 12, end - reply - 12), CentralKey));
            if (f.value(0) == "IPAddress") {
                a.in.remove(0, end + 10);
                continue;
            }
            const QByteArray says = f.value(2);
            if (says.startsWith("Welcome"))
                ++counts[1];
            else if (says.startsWith("Too many") || says.startsWith("The server is busy"))
                ++counts[2];
            else if (says.startsWith("Wrong"))
                ++counts[3];
            drop(a);
        }
        ::usleep(1000);
    }
    const TLink out{result, nullptr};
    out.writeAll(QByteArray(reinterpret_cast<const char *>(counts), sizeof counts));
    _exit(0);
}

// Relay latency between two checked-in players (plain, or through TLS with
// the second argument 1) for 5 s while junk senders (first argument 0) or a
// flood of registrations and guesses (1) run beside them from 20 other
// addresses; one frame every 2 ms, each timed from its write to its
// arrival. A legitimate log-in is timed in the middle of the flood.
void BM_RelayLatencyUnderAttack(benchmark::State &state) {
    const int kind = int(state.range(0));
    const bool tls = state.range(1) != 0;
    const int seconds = 5;
    ::signal(SIGPIPE, SIG_IGN);
    TempFolder data;
    prepareServerFolder(data, 4);
    CentralProcess central(data.path());
    if (!central.ok()) {
        state.SkipWithError("no central server");
        return;
    }
    CentralClient red, blue, late;
    for (CentralClient *c : {&red, &blue, &late}) {
        const bool up =
            tls ? c->connectEncrypted(central.port(), TestAuthority().caFile()) : c->connectTo(central.port());
        if (!up) {
            state.SkipWithError("connection refused");
            return;
        }
    }
    if (!pairUp(red, blue)) {
        state.SkipWithError("no check-in");
        return;
    }
    const QByteArray envelope =
        ServerEnvelope({"ForwardPacket", "p1", "BeginCommand " + QByteArray(64, 'Q') + " EndCommand"}, CentralKey);
    for (auto _ : state) {
        int result[2];
        if (::pipe(result)) {
            state.SkipWithError("no pipe");
            return;
        }
        const pid_t child = ::fork();
        if (child == 0) {
            ::close(result[0]);
            runAttack(kind, central.port(), seconds, result[1]);
        }
        ::close(result[1]);
        // The attack is under way.
        ::usleep(300000);
        Histogram h;
        double logInMs = -1;
        const qint64 start = monotonicNs();
        while (monotonicNs() - start < qint64(seconds - 1) * 1000000000LL) {
            const qint64 took = relayOnce(red, blue, envelope, 10000000000LL);
            if (took < 0) {
                state.SkipWithError("frame lost");
                return;
            }
            h.add(took);
            ::usleep(2000);
            red.socket.readAll();
            if (logInMs < 0 && monotonicNs() - start > 2000000000LL) {
                const qint64 asked = monotonicNs();
                const bool in = late.ask({"CheckIn", "p3", "pw", "Login"}, "CheckInReply").value(1) == "1";
                logInMs = in ? (monotonicNs() - asked) / 1e6 : 1e9;
            }
        }
        QByteArray bytes;
        char buf[64];
        for (ssize_t r; (r = ::read(result[0], buf, sizeof buf)) > 0;)
            bytes.append(buf, r);
        ::close(result[0]);
        ::waitpid(child, nullptr, 0);
        qint64 counts[4] = {0, 0, 0, 0};
        if (bytes.size() == sizeof counts)
            std::memcpy(counts, bytes.constData(), sizeof counts);
        state.counters["relay_p50_ms"] = h.quantileMs(0.50);
        state.counters["relay_p99_ms"] = h.quantileMs(0.99);
        state.counters["relay_max_ms"] = h.maxNs / 1e6;
        state.counters["relays_timed"] = double(h.total());
        state.counters["attack_connections"] = double(counts[0]);
        state.counters["login_ms"] = logInMs;
        if (kind == 1) {
            state.counters["accounts_made"] = double(counts[1]);
            state.counters["attempts_refused"] = double(counts[2]);
            state.counters["guesses_checked"] = double(counts[3]);
        }
    }
}
BENCHMARK(BM_RelayLatencyUnderAttack)
    ->Args({0, 0})
    ->Args({0, 1})
    ->Args({1, 0})
    ->Args({1, 1})
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);

// ---------------------------------------------------------------------------
// Many pairs from client processes of their own

struct TPairLoad {
    quint16 port = 0;
    int firstPair = 0, pairs = 0;
    // Commands each connection sends per second, and for how long.
    double ratePerConnection = 25;
    int seconds = 5;
    // Through TLS (the server's certificate checked against the test
    // authority), else plain.
    bool tls = false;
};

constexpr int SeqSlots = 256;

// Runs in a child process: checks its connections in, names the partners,
// tells the parent on `ready`, waits for the start byte on `go`, then sends
// at the given rate and times each frame's arrival at the partner. Writes
// sent and delivered counts and the histogram to `result`.
void runPairLoad(const TPairLoad &load, const QString &caFile, int ready, int go, int result) {
    const int n = 2 * load.pairs;
    std::vector<TLink> links(static_cast<size_t>(n));
    std::vector<QByteArray> inbox{size_t(n)};
    sockaddr_in to = {};
    to.sin_family = AF_INET;
    to.sin_port = htons(load.port);
    to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    auto name = [&](int i) { return "p" + QByteArray::number(2 * load.firstPair + i); };
    SSL_CTX *ctx = nullptr;
    if (load.tls) {
        ctx = SSL_CTX_new(TLS_client_method());
        SSL_CTX_set_min_proto_version(ctx, TLS1_2_VERSION);
        SSL_CTX_set_verify(ctx, SSL_VERIFY_PEER, nullptr);
        // Many records in one read: the clients must not be what the
        // benchmark measures.
        SSL_CTX_set_read_ahead(ctx, 1);
        if (SSL_CTX_load_verify_locations(ctx, QFile::encodeName(caFile).constData(), nullptr) != 1)
            _exit(7);
    }
    // Each checks in as soon as it is connected (and its handshake done).
    for (int i = 0; i < n; ++i) {
        TLink &l = links[size_t(i)];
        l.fd = ::socket(AF_INET, SOCK_STREAM, 0);
        if (::connect(l.fd, reinterpret_cast<sockaddr *>(&to), sizeof to) != 0)
            _exit(2);
        const int one = 1;
        ::setsockopt(l.fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
        if (ctx) {
            l.ssl = SSL_new(ctx);
            SSL_set_fd(l.ssl, l.fd);
            SSL_set_tlsext_host_name(l.ssl, "localhost");
            SSL_set1_host(l.ssl, "localhost");
            SSL_set_mode(l.ssl, SSL_MODE_ACCEPT_MOVING_WRITE_BUFFER);
            if (SSL_connect(l.ssl) != 1)
                _exit(8);
        }
        l.writeAll(ServerEnvelope({"CheckIn", name(i), "pw", "Login"}, CentralKey) +
                   ServerEnvelope({"GamePartner", name(i ^ 1)}, CentralKey));
    }
    // The address and the check-in's answer: two envelopes each.
    for (int i = 0; i < n; ++i) {
        QByteArray got;
        while (got.count(" ServerEnd") < 2) {
            bool closed = false;
            got += links[size_t(i)].readSome(closed);
            if (closed)
                _exit(3);
        }
        if (!got.contains(ServerEnvelope({"CheckInReply", "1", "Welcome, " + name(i) + "."}, CentralKey)))
            _exit(4);
        ::fcntl(links[size_t(i)].fd, F_SETFL, O_NONBLOCK);
    }
    // Envelopes made beforehand: the frame's text carries the slot number
    // and is otherwise of a table command's size.
    std::vector<std::vector<QByteArray>> envelopes{size_t(n)};
    for (int i = 0; i < n; ++i)
        for (int s = 0; s < SeqSlots; ++s) {
            QByteArray text = QByteArray::number(s).rightJustified(4, '0') + QByteArray(60, 'Q');
            envelopes[size_t(i)].push_back(
                ServerEnvelope({"ForwardPacket", name(i ^ 1), "BeginCommand " + text + " EndCommand"}, CentralKey));
        }
    std::vector<std::vector<qint64>> sentAt(size_t(n), std::vector<qint64>(SeqSlots, 0));
    std::vector<int> nextSeq(size_t(n), 0);
    char byte = 'R';
    if (::write(ready, &byte, 1) != 1 || ::read(go, &byte, 1) != 1)
        _exit(5);

    const int ep = ::epoll_create1(0);
    for (int i = 0; i < n; ++i) {
        epoll_event e = {};
        e.events = EPOLLIN;
        e.data.u32 = quint32(i);
        ::epoll_ctl(ep, EPOLL_CTL_ADD, links[size_t(i)].fd, &e);
    }
    Histogram h;
    qint64 sent = 0, delivered = 0, replies = 0;
    const qint64 start = monotonicNs(), sendUntil = start + qint64(load.seconds) * 1000000000LL,
                 drainUntil = sendUntil + 1000000000LL;
    const double totalRate = load.ratePerConnection * n;
    int turn = 0;
    std::vector<epoll_event> events(512);
    for (;;) {
        const qint64 now = monotonicNs();
        if (now >= drainUntil)
            break;
        // Paced sends, round robin over the connections.
        if (now < sendUntil) {
            const qint64 due = qint64(double(now - start) / 1e9 * totalRate);
            for (; sent < due; ++sent) {
                const int i = turn;
                turn = (turn + 1) % n;
                const int s = nextSeq[size_t(i)];
                nextSeq[size_t(i)] = (s + 1) % SeqSlots;
                sentAt[size_t(i)][size_t(s)] = monotonicNs();
                if (!links[size_t(i)].writeAll(envelopes[size_t(i)][size_t(s)]))
                    _exit(6);
            }
        }
        const int count = ::epoll_wait(ep, events.data(), int(events.size()), 1);
        for (int k = 0; k < count; ++k) {
            const int i = int(events[size_t(k)].data.u32);
            QByteArray &in = inbox[size_t(i)];
            bool closed = false;
            in += links[size_t(i)].readSome(closed);
            const qint64 arrived = monotonicNs();
            // Each marker is searched for once: a search that ran to the
            // end of a long piece for every message made the client, not
            // the server, the bottleneck.
            qsizetype at = 0;
            qsizetype f = in.indexOf("BeginCommand ", at), e = in.indexOf(" ServerEnd", at);
            for (;;) {
                if (f >= 0 && (e < 0 || f < e)) {
                    const qsizetype end = in.indexOf(" EndCommand", f);
                    if (end < 0)
                        break;
                    const int s = in.mid(f + 13, 4).toInt();
                    // The frame came from the partner's connection.
                    const qint64 t0 = sentAt[size_t(i ^ 1)][size_t(s % SeqSlots)];
                    if (t0 > 0)
                        h.add(arrived - t0);
                    ++delivered;
                    at = end + 11;
                    f = in.indexOf("BeginCommand ", at);
                    if (e >= 0 && e < at)
                        e = in.indexOf(" ServerEnd", at);
                } else if (e >= 0) {
                    ++replies;
                    at = e + 10;
                    e = in.indexOf(" ServerEnd", at);
                } else {
                    break;
                }
            }
            in.remove(0, at);
        }
    }
    const qint64 header[3] = {sent, delivered, replies};
    const TLink out{result, nullptr};
    out.writeAll(QByteArray(reinterpret_cast<const char *>(header), sizeof header));
    out.writeAll(QByteArray(reinterpret_cast<const char *>(h.counts.data()), qsizetype(h.counts.size() * 4)));
    out.writeAll(QByteArray(reinterpret_cast<const char *>(&h.maxNs), sizeof h.maxNs));
    _exit(0);
}

// The server's processor time so far (user and system), in seconds.
double cpuSeconds(qint64 pid) {
    QFile f(QString("/proc/%1/stat").arg(pid));
    if (!f.open(QIODevice::ReadOnly))
        return 0;
    const QByteArray text = f.readAll();
    // The fields after the command name (which may hold spaces).
    const QList<QByteArray> fields = text.mid(text.lastIndexOf(')') + 2).split(' ');
    return (fields.value(11).toDouble() + fields.value(12).toDouble()) / double(::sysconf(_SC_CLK_TCK));
}

// 1,000 pairs (2,000 checked-in connections) from eight client processes;
// each connection sends at a steady pace to its partner so that the whole
// offers the rate given (commands per second), plain (third argument 0) or
// through TLS (1); the counters say what was delivered, how fast, the
// server's memory and its processor time.
void BM_ServerRelaysPairs(benchmark::State &state) {
    const int pairs = int(state.range(0));
    const double offered = double(state.range(1));
    const bool tls = state.range(2) != 0;
    // Made before the client processes fork, which share it.
    const QString caFile = TestAuthority().caFile();
    const int processes = 8, seconds = 5;
    // A client process that fails is reported, not the end of this one.
    ::signal(SIGPIPE, SIG_IGN);
    TempFolder data;
    prepareServerFolder(data, 2 * pairs);
    CentralProcess central(data.path());
    if (!central.ok()) {
        state.SkipWithError("no central server");
        return;
    }
    PumpEvents(200);
    const double idleKiB = central.residentKiB();
    for (auto _ : state) {
        std::vector<pid_t> children;
        std::vector<int> readyFds, goFds, resultFds;
        for (int p = 0; p < processes; ++p) {
            int ready[2], go[2], result[2];
            if (::pipe(ready) || ::pipe(go) || ::pipe(result)) {
                state.SkipWithError("no pipes");
                return;
            }
            TPairLoad load;
            load.port = central.port();
            load.firstPair = p * pairs / processes;
            load.pairs = (p + 1) * pairs / processes - load.firstPair;
            load.ratePerConnection = offered / (2.0 * pairs);
            load.seconds = seconds;
            load.tls = tls;
            const pid_t child = ::fork();
            if (child == 0) {
                ::close(ready[0]);
                ::close(go[1]);
                ::close(result[0]);
                runPairLoad(load, caFile, ready[1], go[0], result[1]);
            }
            ::close(ready[1]);
            ::close(go[0]);
            ::close(result[1]);
            children.push_back(child);
            readyFds.push_back(ready[0]);
            goFds.push_back(go[1]);
            resultFds.push_back(result[0]);
        }
        bool allReady = true;
        for (int fd : readyFds) {
            char c = 0;
            allReady = allReady && ::read(fd, &c, 1) == 1;
        }
        const double loadedKiB = central.residentKiB();
        const double cpuBefore = cpuSeconds(central.pid());
        for (int fd : goFds) {
            const char c = 'G';
            if (::write(fd, &c, 1) != 1)
                allReady = false;
        }
        qint64 sent = 0, delivered = 0;
        Histogram all;
        double relayingKiB = 0;
        QElapsedTimer wait;
        wait.start();
        while (wait.elapsed() < seconds * 1000 / 2)
            ::usleep(50000);
        relayingKiB = central.residentKiB();
        for (int fd : resultFds) {
            QByteArray bytes;
            char buf[65536];
            for (ssize_t r; (r = ::read(fd, buf, sizeof buf)) > 0;)
                bytes.append(buf, r);
            const qsizetype want = 3 * 8 + Histogram::Buckets * 4 + 8;
            if (bytes.size() != want) {
                allReady = false;
                continue;
            }
            const auto *header = reinterpret_cast<const qint64 *>(bytes.constData());
            sent += header[0];
            delivered += header[1];
            Histogram h;
            std::memcpy(h.counts.data(), bytes.constData() + 24, size_t(Histogram::Buckets) * 4);
            std::memcpy(&h.maxNs, bytes.constData() + 24 + Histogram::Buckets * 4, 8);
            all.merge(h);
            ::close(fd);
        }
        // The sending is over once every result is in.
        const double cpuDuring = cpuSeconds(central.pid()) - cpuBefore;
        for (pid_t child : children) {
            int status = 0;
            ::waitpid(child, &status, 0);
            if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
                allReady = false;
        }
        for (int fd : readyFds)
            ::close(fd);
        for (int fd : goFds)
            ::close(fd);
        if (!allReady) {
            state.SkipWithError("a client process failed");
            return;
        }
        state.counters["commands_per_s"] = double(delivered) / seconds;
        state.counters["offered_per_s"] = double(sent) / seconds;
        state.counters["lost"] = double(sent - delivered);
        state.counters["p50_ms"] = all.quantileMs(0.50);
        state.counters["p99_ms"] = all.quantileMs(0.99);
        state.counters["max_ms"] = all.maxNs / 1e6;
        state.counters["server_KiB_per_connection"] = (loadedKiB - idleKiB) / (2.0 * pairs);
        state.counters["server_rss_relaying_KiB"] = relayingKiB;
        // Of one processor, over the sending and the draining after it.
        state.counters["server_cpu_percent"] = 100.0 * cpuDuring / (seconds + 1);
        // Clients too slow to read (a loaded machine) are closed at the
        // output bound: their frames count as lost.
        state.counters["closed_at_output_bound"] = double(central.log().count("output bound"));
    }
    state.counters["connections"] = 2 * pairs;
}
BENCHMARK(BM_ServerRelaysPairs)
    ->Args({100, 5000, 0})
    ->Args({1000, 2000, 0})
    ->Args({300, 5000, 0})
    ->Args({1000, 20000, 0})
    ->Args({1000, 50000, 0})
    ->Args({1000, 100000, 0})
    ->Args({1000, 20000, 1})
    ->Args({1000, 50000, 1})
    ->Args({1000, 100000, 1})
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);

} // namespace
