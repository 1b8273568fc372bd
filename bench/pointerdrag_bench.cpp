// A card dragged over a table holding 300 cards: one pointer move event
// through the image's handlers (the drag copy clamped and placed) and the
// repaint of the image that follows it.
#include "core/ui/Instance.h"
#include "core/ui/MainUnit.h"
#include "platform/ui/LayeredImage.h"
#include "platform/ui/Prompts.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QMouseEvent>
#include <QPainter>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

namespace {

void send(QWidget *w, QEvent::Type type, QPoint p, Qt::MouseButton button, Qt::MouseButtons buttons) {
    QMouseEvent e(type, QPointF(p), QPointF(w->mapToGlobal(p)), button, buttons, Qt::NoModifier);
    QCoreApplication::sendEvent(w, &e);
}

void DragOverTableWith300Cards(benchmark::State &state) {
    QTemporaryDir dir;
    TScriptedPrompts prompts;
    TInstance app{dir.path() + "/", &prompts};
    TForm1 &f = *app.Form1;
    // Shown first (showing resets the table), so that the move's repaint is
    // the one the window system asks for.
    f.show();
    f.resize(1600, 1000);
    QCoreApplication::processEvents();
    f.CustomPicturesDirectory = dir.path() + "/Pictures/";
    QDir().mkpath(f.CustomPicturesDirectory + "M10");
    for (int i = 0; i < 4; ++i) {
        QImage card(80, 111, QImage::Format_ARGB32);
        card.fill(QColor::fromHsv(i * 80, 160, 200));
        QFile(f.CustomPicturesDirectory + QString("M10/Card %1.jpg").arg(i)).open(QIODevice::WriteOnly);
        f.CardList.append(card);
        f.CardNames.append(QString("M10Card %1").arg(i));
    }
    TLayeredImage *image = f.ttNet1;
    TDeck &zone = f.Player[0].Tabletop.Deck[7];
    image->BeginUpdate();
    for (int i = 0; i < 300; ++i)
        f.CreateCard(image, 60 + (i * 37) % (image->width() - 120), 60 + (i * 53) % (image->height() - 120),
                     QString("Card %1").arg(i % 4), 100001 + i, i % 4 == 0, i % 17 == 0, i % 5 == 0 ? "2" : "", 0, zone,
                     true, "M10", 0, "", "2/2", i % 7 == 0, "", "");
    image->EndUpdate();
    f.SnaptoGrid->setChecked(false);

    // Grab the top card and start its move: the drag copy now exists.
    const TCard top = zone.Self.last();
    send(image, QEvent::MouseButtonPress, QPoint(top.X, top.Y), Qt::LeftButton, Qt::LeftButton);
    send(image, QEvent::MouseMove, QPoint(top.X + 20, top.Y), Qt::NoButton, Qt::LeftButton);
    if (image->LayerCount() != 301) {
        state.SkipWithError("the drag copy did not appear");
        return;
    }
    QCoreApplication::processEvents();
    int step = 0;
    for (auto _ : state) {
        const QPoint p(200 + (step * 7) % 900, 150 + (step * 5) % 400);
        ++step;
        send(image, QEvent::MouseMove, p, Qt::NoButton, Qt::LeftButton);
        if (state.range(0))
            image->update();               // for comparison: the whole image repainted
        QCoreApplication::processEvents(); // the repaint
    }
    send(image, QEvent::MouseButtonRelease, QPoint(300, 300), Qt::LeftButton, Qt::NoButton);
    state.SetLabel(std::string(state.range(0) ? "whole image, " : "") + std::to_string(zone.Self.size()) +
                   " cards on " + std::to_string(image->width()) + "x" + std::to_string(image->height()));
}
BENCHMARK(DragOverTableWith300Cards)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

} // namespace
