// Wall time of one quarter turn (tap, then untap) of a card on a table
// image of 1600 x 600 holding 60 cards, with the sound muted: the turn
// should take about 90 ms whatever the display's frame time.
#include "core/ui/Instance.h"
#include "core/ui/MainUnit.h"
#include "platform/ui/LayeredImage.h"
#include "platform/ui/Prompts.h"

#include <QTemporaryDir>
#include <benchmark/benchmark.h>

namespace {

struct BenchTable {
    QTemporaryDir dir;
    TScriptedPrompts prompts;
    TInstance app{dir.path() + "/", &prompts};
    TForm1 &f = *app.Form1;

    BenchTable() {
        f.InitializeAll();
        f.SoundEnabled = false;
        f.Image32->resize(1600, 600);
        for (int i = 0; i < 60; ++i)
            f.CreateCard(f.Image32, 60 + (i % 20) * 75, 70 + (i / 20) * 150, "Bench Card", 100001 + i, false, false, "",
                         0, f.Player[0].Tabletop.Deck[1], true, "M10", 0, "Green", "2/2", false, "", "");
    }
};

void BM_QuarterTurnTapAndUntap(benchmark::State &state) {
    BenchTable t;
    const int last = int(t.f.Player[0].Tabletop.Deck[1].Self.size()) - 1;
    for (auto _ : state) {
        t.f.TurnUnturnCard(t.f.Image32, last);
        t.f.TurnUnturnCard(t.f.Image32, last);
    }
    state.SetLabel("two quarter turns per iteration");
}
BENCHMARK(BM_QuarterTurnTapAndUntap)->Unit(benchmark::kMillisecond)->Iterations(10);

} // namespace
