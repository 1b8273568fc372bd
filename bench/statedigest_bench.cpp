// The state digest of a 300-card game: made and written on one side, read
// and compared on the other, and the differences put into words. The goal is
// well under a millisecond for the whole round at every phase change.
#include "core/StateDigest.h"

#include <benchmark/benchmark.h>

namespace {

// 300 cards over the zones of both players, as a game in its middle turns has them.
TTableState middleOfAGame(qint32 seat) {
    TTableState s;
    s.PlayerLimit = 2;
    s.PlayerNumber = seat;
    s.OpponentNumber = 1 - seat;
    s.ResetPlayerRecords();
    s.Player[0].Name = "Red";
    s.Player[1].Name = "Blue";
    s.CurrentPhase = "Main";
    const struct {
        qint32 seat, zone;
        int count;
    } spread[] = {{0, ZoneHand, 7},       {0, ZoneTable, 30},   {0, ZoneGraveyard, 20}, {0, ZoneExile, 5},
                  {0, ZoneSideboard, 15}, {0, ZoneLibrary, 73}, {1, ZoneHand, 6},       {1, ZoneTable, 30},
                  {1, ZoneGraveyard, 22}, {1, ZoneExile, 5},    {1, ZoneSideboard, 15}, {1, ZoneLibrary, 72}};
    qint32 uid = 100000;
    for (const auto &z : spread) {
        TDeck &deck = z.zone == ZoneTable ? s.Player[seat].Tabletop.Deck[z.seat == seat ? ZoneTable : ZoneOpponentTable]
                                          : s.Player[z.seat].Tabletop.Deck[z.zone];
        for (int i = 0; i < z.count; ++i) {
            TCard c;
            c.UniqueID = ++uid;
            c.Name = i % 3 ? "Grizzly Bears" : "Forest";
            c.X = 40 + 50 * (i % 12);
            c.Y = 45 + 40 * (i % 8);
            c.Turned = i % 4 == 0;
            c.Owner = z.seat;
            c.Controller = std::uint8_t(z.seat);
            c.Color = "Green";
            c.Points = "2/2";
            c.Counters = i % 5 ? "" : "+1/+1";
            c.CardSet = "TS1";
            c.Note = i % 7 ? "" : "blocks first";
            c.Untaps = true;
            deck.Self.append(c);
        }
    }
    return s;
}

qint64 cards(const TTableState &s) {
    qint64 n = 0;
    for (const TPlayer &p : s.Player)
        for (const TDeck &d : p.Tabletop.Deck)
            n += d.Self.size();
    return n;
}

// One side: the digest made and written as the command text.
void BM_MakeAndWriteDigest(benchmark::State &state) {
    const TTableState table = middleOfAGame(0);
    for (auto _ : state) {
        QString command = StateDigestCommand(MakeStateDigest(table));
        benchmark::DoNotOptimize(command);
    }
    state.counters["cards"] = double(cards(table));
}
BENCHMARK(BM_MakeAndWriteDigest)->Unit(benchmark::kMicrosecond);

// The other side: the received text read, its own digest made, both compared.
void BM_ReadAndCompareDigest(benchmark::State &state) {
    const TTableState sender = middleOfAGame(0), receiver = middleOfAGame(1);
    QStringList fields = StateDigestCommand(MakeStateDigest(sender)).split('|');
    fields.removeLast();
    for (auto _ : state) {
        TStateDigest theirs;
        const bool read = ParseStateDigest(fields, theirs);
        const bool same = read && SameState(theirs, MakeStateDigest(receiver));
        benchmark::DoNotOptimize(same);
        if (!same)
            state.SkipWithError("equal games compared unequal");
    }
    state.counters["bytes"] = double(StateDigestCommand(MakeStateDigest(sender)).toUtf8().size());
}
BENCHMARK(BM_ReadAndCompareDigest)->Unit(benchmark::kMicrosecond);

// A difference found: put into words against the local table.
void BM_NameTheDifferences(benchmark::State &state) {
    TTableState sender = middleOfAGame(0);
    const TTableState receiver = middleOfAGame(1);
    sender.Player[0].Tabletop.Deck[ZoneTable].Self[15].X += 10;
    sender.Player[1].Tabletop.Deck[ZoneLibrary].Self.removeLast();
    const TStateDigest theirs = MakeStateDigest(sender), mine = MakeStateDigest(receiver);
    for (auto _ : state) {
        QStringList lines = StateDifferences(theirs, mine, receiver, "Red");
        benchmark::DoNotOptimize(lines);
    }
}
BENCHMARK(BM_NameTheDifferences)->Unit(benchmark::kMicrosecond);

} // namespace
