// Frames built and cut per second, and the loopback time from SendData on
// one program to the dispatcher of the other, through the host's hub.
#include "core/Protocol.h"
#include "core/ui/CommunicationsWindow.h"
#include "core/ui/Instance.h"
#include "core/ui/MainUnit.h"
#include "support/TwoTables.h"

#include <QApplication>
#include <QPlainTextEdit>
#include <benchmark/benchmark.h>

namespace {

const QByteArray key = "Kestrel7=lo)vanquishments#";
// A typical table command: a card moved on the table.
const QByteArray typical = "MoveCard|1|1|200417|120|88|160|95|";

void BM_FrameBuildAndCut(benchmark::State &state) {
    qint32 n = 0;
    QByteArray buffer;
    for (auto _ : state) {
        buffer += CommandFrame(++n, typical, key);
        QByteArray cipher, payload;
        qint32 packet = 0;
        if (CutFrame(buffer, cipher) != TFrameCut::Frame || !DecodeFrame(cipher, key, packet, payload))
            state.SkipWithError("frame lost");
        benchmark::DoNotOptimize(SplitFields(payload));
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_FrameBuildAndCut);

void BM_LoopbackSendToDispatch(benchmark::State &state) {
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
BENCHMARK(BM_LoopbackSendToDispatch)->Unit(benchmark::kMicrosecond);

} // namespace
