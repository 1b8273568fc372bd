// Full repaint of a table image holding 300 card layers (a quarter of them
// tapped, some at odd angles), repainting one card layer, and a card preview
// (four pictures loaded and scaled, the card's texts drawn).
#include "core/ui/Instance.h"
#include "core/ui/MainUnit.h"
#include "platform/ui/LayeredImage.h"
#include "platform/ui/Prompts.h"
#include "platform/ui/VirtualScreen.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QPainter>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

namespace {

// Member order matters here: dir is built first, since app takes its data path from it, and
// destroyed last, so the folder outlives the program object that uses it. f is a reference into
// app and has to come after it.
struct BenchTable {
    QTemporaryDir dir;
    TScriptedPrompts prompts;
    TInstance app{dir.path() + "/", &prompts};
    TForm1 &f = *app.Form1;

    BenchTable() {
        f.InitializeAll();
        f.Client->resize(1600, 1000);
        f.FormResize();
        // CardList and CardNames grow in step, so the picture at index i belongs to the name at
        // index i. The hues are 0, 80, 160 and 240.
        for (int i = 0; i < 4; ++i) {
            QImage card(80, 111, QImage::Format_ARGB32);
            card.fill(QColor::fromHsv(i * 80, 160, 200));
            // Cached as the custom picture of the card in the set M10.
            f.CustomPicturesDirectory = dir.path() + "/Pictures/";
            QDir().mkpath(f.CustomPicturesDirectory + "M10");
            // The temporary QFile is closed again at the end of the statement, so this leaves an
            // empty file: the pixels come from CardList alone.
            QFile(f.CustomPicturesDirectory + QString("M10/Card %1.jpg").arg(i)).open(QIODevice::WriteOnly);
            f.CardList.append(card);
            f.CardNames.append(QString("M10Card %1").arg(i));
        }
        // The preview's four pictures, at sizes like the bundled ones.
        QDir(dir.path()).mkpath("Games/Magic/GUI");
        QDir(dir.path()).mkpath("Other");
        const struct {
            const char *file;
            QSize size;
        } pictures[] = {{"Other/Background.png", {312, 445}},
                        {"Games/Magic/GUI/BB.png", {312, 445}},
                        {"Games/Magic/GUI/gloss.png", {215, 445}},
                        {"Games/Magic/GUI/Green.jpg", {290, 427}}};
        for (const auto &p : pictures) {
            QImage picture(p.size, QImage::Format_ARGB32);
            picture.fill(QColor(40, 120, 60, 200));
            // The painter is a temporary and ends with this statement, so the picture is no longer
            // being painted on when it is saved.
            QPainter(&picture).drawEllipse(picture.rect().adjusted(10, 10, -10, -10));
            picture.save(dir.path() + "/" + p.file);
        }
        QDir(dir.path()).mkpath("Games/Magic/Database");
        QFile file(dir.path() + "/Games/Magic/Database/Card 0.card");
        file.open(QIODevice::WriteOnly);
        file.write("Name: Card 0\nColor: Green\nCost: 2G\nType: Creature - Bear\nPower: 2/2\nSets: M10\n"
                   "Text: A plain bear that does nothing special at all, with some more words to wrap.\n");
    }
};

// Built on the first call and shared by the three benchmarks, so cards that one of them creates
// are still there for the next.
BenchTable &table() {
    static BenchTable t;
    return t;
}

void RepaintTableWith300Cards(benchmark::State &state) {
    BenchTable &t = table();
    TLayeredImage *image = t.f.Image32;
    TDeck &zone = t.f.Player[0].Tabletop.Deck[1];
    // The library may call this function several times to settle its iteration count; the layers
    // are made on the first call only.
    if (image->LayerCount() == 0) {
        image->BeginUpdate();
        for (int i = 0; i < 300; ++i)
            t.f.CreateCard(image, 40 + (i * 37) % (image->width() - 80), 60 + (i * 53) % (image->height() - 120),
                           QString("Card %1").arg(i % 4), 100001 + i, i % 4 == 0, i % 17 == 0, i % 5 == 0 ? "2" : "", 0,
                           zone, true, "M10", 0, "", "2/2", i % 7 == 0, "", "");
        // Every eleventh layer, from 0 to 297, makes 28 turned ones. Layer 66, for example, gets
        // 30 + 66 % 60 = 36 degrees.
        for (int i = 0; i < 300; i += 11)
            image->Layer(i).Angle = 30 + i % 60;
        image->EndUpdate();
    }
    QImage screen(image->size(), QImage::Format_ARGB32_Premultiplied);
    for (auto _ : state) {
        QPainter painter(&screen);
        image->PaintTo(painter);
        painter.end();
        benchmark::DoNotOptimize(screen.constBits());
    }
    state.SetLabel(std::to_string(image->LayerCount()) + " layers on " + std::to_string(image->width()) + "x" +
                   std::to_string(image->height()));
}
BENCHMARK(RepaintTableWith300Cards)->Unit(benchmark::kMillisecond);

void RepaintCardLayer(benchmark::State &state) {
    BenchTable &t = table();
    TLayeredImage *image = t.f.Image32;
    TDeck &zone = t.f.Player[0].Tabletop.Deck[1];
    // After the full repaint benchmark its first card is used again; a card is made here for when
    // this one is run alone through a filter.
    if (zone.Self.isEmpty())
        t.f.CreateCard(image, 100, 100, "Card 1", 100001, false, false, "3", 0, zone, true, "M10", 0, "", "2/2", false,
                       "", "Note");
    const qint32 id = zone.Self.first().UniqueID;
    for (auto _ : state)
        t.f.UpdateCard(image, zone, id);
}
BENCHMARK(RepaintCardLayer)->Unit(benchmark::kMicrosecond);

void PreviewRedraw(benchmark::State &state) {
    BenchTable &t = table();
    // The name matches the Card 0.card file that BenchTable writes.
    TCard card;
    card.Name = "Card 0";
    card.CardSet = "M10";
    for (auto _ : state) {
        t.f.LastCard.clear(); // draw again every time
        t.f.DisplayCard2(card);
        benchmark::DoNotOptimize(t.f.FlatBitmap.constBits());
    }
    state.SetLabel(std::to_string(t.f.BGRAVirtualScreen->width()) + "x" +
                   std::to_string(t.f.BGRAVirtualScreen->height()));
}
BENCHMARK(PreviewRedraw)->Unit(benchmark::kMillisecond);

} // namespace
