// One pointer move while an arrow from the own table is drawn to the
// opponent's table: the three whole-image segments cleared and filled anew.
#include "core/ui/Instance.h"
#include "core/ui/MainUnit.h"
#include "platform/ui/LayeredImage.h"
#include "platform/ui/Prompts.h"

#include <QApplication>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

namespace {

// Puts one card on the player's own table, starts an arrow from it, then times pointer moves over
// the opponent's image; setup and label stay outside the timed loop.
void ArrowMoveAcrossThreeImages(benchmark::State &state) {
    QTemporaryDir dir;
    TScriptedPrompts prompts;
    TInstance app{dir.path() + "/", &prompts};
    TForm1 &f = *app.Form1;
    f.show();
    f.resize(1600, 1000);
    // Handles the pending show and resize events now, so they don't land in the first timed move.
    QCoreApplication::processEvents();
    TDeck &own = f.Player[0].Tabletop.Deck[1];
    f.CreateCard(f.Image32, 200, 150, "Bear", 100001, false, false, "", 0, own, true, "M10", 0, "", "2/2", false, "",
                 "");
    f.PopupCard = own.Self.last();
    f.PopupCard.Location = 1;
    f.GrabMouseXY(200, 150);
    f.pmCreateArrowClick();
    // Without an arrow under way the loop would time plain pointer moves.
    if (!f.PerformingArrow) {
        state.SkipWithError("no arrow");
        return;
    }
    int step = 0;
    for (auto _ : state) {
        // Steps 0 and 1 give (100, 40) and (107, 45); x stays within 100 to 899, y within 40 to
        // 185, and consecutive points differ.
        qint32 x = 100 + (step * 7) % 800, y = 40 + (step * 5) % 150;
        ++step;
        f.TImage32MouseMove(f.ttNet1, Qt::NoButton, Qt::NoModifier, x, y);
        QCoreApplication::processEvents(); // the repaints
    }
    state.SetLabel(std::to_string(f.Image32->width()) + "x" + std::to_string(f.Image32->height()) + " table, " +
                   std::to_string(f.ttNet1->width()) + "x" + std::to_string(f.ttNet1->height()) + " opponent's");
}
BENCHMARK(ArrowMoveAcrossThreeImages)->Unit(benchmark::kMillisecond);

} // namespace
