// What a card costs on the table: tokens arriving from the other table as
// its "CreateToken" commands until the table holds the most cards its budget
// allows, then the table painted once. Reported: resident memory before and
// after, the heap the cards added, and that per card. Three kinds: copies of one plain token (what a real
// game makes); tokens that each look like no other; and such tokens that
// carry the longest texts the table's text budget leaves them.
#include "core/CardRules.h"
#include "core/ui/Instance.h"
#include "core/ui/MainUnit.h"
#include "platform/ui/LayeredImage.h"
#include "platform/ui/Prompts.h"

#include <QFile>
#include <QPainter>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <malloc.h>

namespace {

// Resident memory of this process, in KiB.
double residentKiB() {
    QFile status("/proc/self/status");
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray &line : status.readAll().split('\n'))
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').value(0).toDouble();
    return 0;
}

// The heap in use, in KiB: unlike the resident size it does not keep what an
// earlier run freed.
double heapKiB() {
    const struct mallinfo2 m = mallinfo2();
    return double(m.uordblks + m.hblkhd) / 1024;
}

enum Kind { Plain = 0, Distinct = 1, Heaviest = 2 };

// The i-th token of a flood of count: one plain token over and over; tokens
// that each look like no other; or such tokens that also carry the longest
// texts the table's text budget leaves them (an even share each).
QStringList tokenCommand(TForm1 &f, int i, int count, Kind kind) {
    const QString n = QString::number(i);
    QString name = QStringLiteral("Soldier"), text = QStringLiteral("A plain soldier.");
    if (kind == Distinct)
        name = "Soldier " + n;
    if (kind == Heaviest) {
        name = QString(MaxCardNameLength - 8, QChar('A' + i % 26)) + n;
        const qint64 share = MaxCardTextOnTable / count - MaxCardNameLength - 60;
        text = QString(qBound<qint64>(0, share, qint64(MaxCardTextLength - 8)), 'x') + n;
    }
    const qint32 sender = f.OpponentNumber;
    return {"CreateToken",
            QString::number(sender),
            QString::number(ZoneTable),
            QString::number(40 + (i * 37) % 1400),
            QString::number(60 + (i * 53) % 300),
            name,
            "1W",
            "White",
            "Creature - Soldier",
            "1/1",
            text,
            QString::number(100001 + i),
            "0",
            "0",
            "-1",
            QString::number(sender)};
}

void paintAll(TForm1 &f) {
    QImage canvas(f.Client->size(), QImage::Format_ARGB32_Premultiplied);
    for (TLayeredImage *image : {f.Image32, f.ttNet1, f.ttHand}) {
        QPainter painter(&canvas);
        image->PaintTo(painter);
    }
}

void BM_TokensFromTheOtherTable(benchmark::State &state) {
    const int count = int(state.range(0));
    const Kind kind = Kind(state.range(1));
    for (auto _ : state) {
        QTemporaryDir dir;
        TScriptedPrompts prompts;
        TInstance app(dir.path() + "/", &prompts);
        TForm1 &f = *app.Form1;
        f.InitializeAll();
        f.Client->resize(1600, 1000);
        f.FormResize();
        paintAll(f);
        const double before = residentKiB(), heapBefore = heapKiB();
        for (int i = 0; i < count; ++i)
            f.ReceiveCreateToken(tokenCommand(f, i, count, kind));
        paintAll(f);
        const double after = residentKiB(), heapAfter = heapKiB();
        qint64 cards = 0;
        for (const TPlayer &p : f.Player)
            for (const TDeck &zone : p.Tabletop.Deck)
                cards += zone.Self.size();
        state.counters["cards"] = double(cards);
        state.counters["rss_before_MiB"] = before / 1024;
        state.counters["rss_after_MiB"] = after / 1024;
        state.counters["heap_added_MiB"] = (heapAfter - heapBefore) / 1024;
        state.counters["KiB_per_card"] = cards ? (heapAfter - heapBefore) / double(cards) : 0;
    }
}
// The largest table the budget allows, of each kind.
BENCHMARK(BM_TokensFromTheOtherTable)
    ->ArgsProduct({{MaxCardsOnTable}, {Plain, Distinct, Heaviest}})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);

} // namespace
