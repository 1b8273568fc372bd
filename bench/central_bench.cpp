// The central game server: one table command relayed through it compared
// with the direct route, and the server holding 1,000 checked-in connections
// that relay between 500 pairs (commands per second, server memory).
#include "central/AccountStore.h"
#include "core/ui/Instance.h"
#include "core/ui/MainUnit.h"
#include "core/ui/Unit8.h"
#include "lobby/ui/LobbyGames.h"
#include "lobby/ui/ircChat.h"
#include "support/CentralClient.h"
#include "support/CentralProcess.h"
#include "support/TempFolder.h"
#include "support/TwoTables.h"

#include <QCoreApplication>
#include <QFile>
#include <QPlainTextEdit>
#include <benchmark/benchmark.h>
#include <memory>
#include <vector>

namespace {

const QByteArray typical = "MoveCard|1|1|200417|120|88|160|95|";

// The server's resident memory in KiB, from /proc.
double residentKiB(qint64 pid) {
    QFile f(QString("/proc/%1/status").arg(pid));
    if (!f.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray &line : f.readAll().split('\n'))
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').value(0).toDouble();
    return 0;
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
    t.host->xmppChatForm->Lobby->Partner = "BenchBlue";
    t.joiner->xmppChatForm->Lobby->Partner = "BenchRed";
    for (TForm1 *f : {&t.H(), &t.J()}) {
        f->ServerBasedGame = true;
        f->PlayerList = QStringList{"BenchRed", "BenchBlue"};
    }
    t.joiner->Form8->reDebug->setMaximumBlockCount(4);
    for (auto _ : state) {
        const qint32 before = t.J().CurrentPacketNumber;
        t.H().SendData(QString::fromLatin1(typical));
        if (!AwaitEvents([&] { return t.J().CurrentPacketNumber != before; }, 2000))
            state.SkipWithError("command lost");
    }
}
BENCHMARK(BM_CommandRelayedByCentralServer)->Unit(benchmark::kMicrosecond);

// 1,000 bare clients in 500 pairs; each pair passes one frame back and
// forth through the server, all pairs at once.
void BM_ServerRelays500Pairs(benchmark::State &state) {
    const int pairs = int(state.range(0));
    // The accounts exist beforehand with cheap hashes: the benchmark is about
    // relaying, not about how slowly passwords are hashed.
    TempFolder data;
    {
        TAccountStore accounts{TAccountStore::TCost{64, 1}};
        if (!accounts.Open(data.path())) {
            state.SkipWithError("no account database");
            return;
        }
        for (int i = 0; i < 2 * pairs; ++i)
            accounts.Create("p" + QByteArray::number(i), "pw");
    }
    CentralProcess central(data.path());
    if (!central.ok()) {
        state.SkipWithError("no central server");
        return;
    }
    const double idleKiB = residentKiB(central.pid());
    std::vector<std::unique_ptr<CentralClient>> clients;
    for (int i = 0; i < 2 * pairs; ++i) {
        clients.push_back(std::make_unique<CentralClient>());
        if (!clients.back()->connectTo(central.port())) {
            state.SkipWithError("connection refused");
            return;
        }
    }
    // All connected first: a server busy hashing accepts nobody meanwhile.
    for (int i = 0; i < 2 * pairs; ++i)
        clients[size_t(i)]->send({"CheckIn", "p" + QByteArray::number(i), "pw", "Login"});
    // Check-ins hash their passwords one after another: give them time.
    int checkedIn = 0;
    WaitUntil(
        [&] {
            checkedIn = 0;
            for (auto &c : clients) {
                c->read();
                checkedIn += c->reply("CheckInReply").value(1) == "1";
            }
            return checkedIn == 2 * pairs;
        },
        120000);
    if (checkedIn != 2 * pairs) {
        state.SkipWithError(("check-ins missing: " + std::to_string(checkedIn)).c_str());
        return;
    }
    const double loadedKiB = residentKiB(central.pid());
    const QByteArray frame = "BeginCommand " + QByteArray(64, 'Q') + " EndCommand";
    std::vector<int> owed(size_t(2 * pairs), 0);
    qint64 relayed = 0;
    // Every arrival is answered by a frame back to the partner.
    for (int i = 0; i < 2 * pairs; ++i) {
        CentralClient *c = clients[size_t(i)].get();
        const QByteArray partner = "p" + QByteArray::number(i ^ 1);
        QObject::connect(&c->socket, &QTcpSocket::readyRead, [c, partner, frame, &relayed] {
            c->read();
            c->replies.clear();
            const qsizetype n = c->frames.count(" EndCommand");
            c->frames.clear();
            for (qsizetype k = 0; k < n; ++k) {
                ++relayed;
                c->send({"ForwardPacket", partner, frame});
            }
        });
    }
    for (auto _ : state) {
        relayed = 0;
        for (int p = 0; p < pairs; ++p)
            clients[size_t(2 * p)]->send({"ForwardPacket", "p" + QByteArray::number(2 * p + 1), frame});
        QElapsedTimer clock;
        clock.start();
        while (clock.elapsed() < 2000)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
        state.counters["commands_per_s"] = double(relayed) / (clock.elapsed() / 1000.0);
    }
    state.counters["server_rss_idle_KiB"] = idleKiB;
    state.counters["server_rss_loaded_KiB"] = loadedKiB;
    state.counters["server_rss_relaying_KiB"] = residentKiB(central.pid());
    state.counters["connections"] = 2 * pairs;
    for (auto &c : clients)
        c->socket.disconnect();
}
BENCHMARK(BM_ServerRelays500Pairs)->Arg(500)->Iterations(3)->Unit(benchmark::kMillisecond);

} // namespace
