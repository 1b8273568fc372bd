// The deck builder's search over a 30,000-card index (three rows matched all
// or any), the type-ahead scan of the card list, and composing and painting a
// card face at the design size and at 600 pixels wide.
#include "deckbuilder/CardFace.h"
#include "deckbuilder/CardFacePainter.h"
#include "deckbuilder/IndexFiles.h"
#include "deckbuilder/Search.h"
#include "deckbuilder/ui/DatabaseList.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

using namespace quillmarch;

namespace {

// Times searches and a name scan over an index made in memory from generated card texts, and
// separately the drawing of one card face. The index is built on first use by index30k and shared
// by the search and type-ahead benchmarks, which fetch it before their timed loops. The face
// benchmark does not touch it: it lays out a temporary folder with pictures and a single card
// file, then composes and paints from that.
constexpr int CardCount = 30000;

const TIndexColumns &index30k() {
    static const TIndexColumns columns = [] {
        static const char *types[] = {"Creature - Goblin", "Instant", "Sorcery", "Enchantment", "Artifact", "Land"};
        static const char *words[] = {"target", "creature", "player", "damage", "draw",   "card",  "until",
                                      "end",    "turn",     "each",   "flying", "return", "spell", "exile"};
        QRandomGenerator rng(7);
        TIndexColumns c;
        for (int i = 0; i < CardCount; ++i) {
            QByteArray card = "Color: Red\nCost: " + QByteArray::number(rng.bounded(8)) +
                              "R\nType: " + types[rng.bounded(6)] + "\nSets: S" + QByteArray::number(rng.bounded(90)) +
                              ", LEA\nPower: 2/2\nText: ";
            // Words 12, 24 and 36 end a line, so the 40 words make three lines of twelve and a
            // last one of four.
            for (int w = 0; w < 40; ++w)
                card += QByteArray(words[rng.bounded(14)]) + (w % 12 == 11 ? ".\n" : " ");
            AppendCard(c, "Card " + QString::number(i), TCardFile::FromBytes(card));
        }
        return c;
    }();
    return columns;
}

// The generated cards write "damage" in lower case and the type as "Creature", so the first two
// rows differ in case from the text they look for. How many cards are found therefore depends on
// how Search treats case.
QList<TSearchRow> threeRows() {
    return {{"Whole Card", "contains", "Damage", {"Damage"}},
            {"Card Type", "contains", "creature", {"creature"}},
            {"Converted Mana Cost", "is greater than", "3", {"3"}}};
}

void BM_SearchAll(benchmark::State &state) {
    const TIndexColumns &c = index30k();
    const QList<TSearchRow> rows = threeRows();
    for (auto _ : state)
        benchmark::DoNotOptimize(Search(c, "Magic", rows, false));
    // One more search after the loop supplies the counter, so taking the size of the result is not
    // timed.
    state.counters["found"] = double(Search(c, "Magic", rows, false).size());
}
BENCHMARK(BM_SearchAll)->Unit(benchmark::kMillisecond);

void BM_SearchAny(benchmark::State &state) {
    const TIndexColumns &c = index30k();
    const QList<TSearchRow> rows = threeRows();
    for (auto _ : state)
        benchmark::DoNotOptimize(Search(c, "Magic", rows, true));
}
BENCHMARK(BM_SearchAny)->Unit(benchmark::kMillisecond);

// The worst type-ahead: no name starts with the text, every row is read.
void BM_TypeAheadNoMatch(benchmark::State &state) {
    TDatabaseListModel model;
    // The model is handed a pointer to the names, which stay valid because the index is a static
    // that outlives it.
    model.SetNames(&index30k().cName);
    const QString typed = QStringLiteral("zzz");
    for (auto _ : state) {
        int found = -1;
        // The scan stops at the first hit. All names begin with "Card ", so "zzz" never matches
        // and each pass compares all 30,000.
        for (int row = 0; found < 0 && row < model.rowCount(); ++row)
            if (model.Name(row).startsWith(typed, Qt::CaseInsensitive))
                found = row;
        benchmark::DoNotOptimize(found);
    }
}
BENCHMARK(BM_TypeAheadNoMatch)->Unit(benchmark::kMillisecond);

struct Pictures {
    QTemporaryDir dir;
    TFaceRequest request;
    Pictures() {
        const QString gui = dir.path() + "/GUI/", db = dir.path() + "/Database/";
        QDir().mkpath(gui);
        QDir().mkpath(db);
        // Pictures about the size a game's folder carries.
        QImage image(600, 840, QImage::Format_RGB32);
        image.fill(QColor(120, 40, 30));
        // The same plain image is saved under each name, and the suffix decides whether it is
        // encoded as PNG or JPEG.
        for (const char *name : {"BB.png", "WB.png", "gloss.png", "Logo.png"})
            image.save(gui + name);
        image.save(gui + "Red.jpg");
        QFile card(db + "Bolt.card");
        // The file closes when the constructor returns, so the text is on disk before a face is
        // composed.
        card.open(QIODevice::WriteOnly);
        card.write("Color: Red\nCost: R\nType: Instant\nSets: LEA, 2ED\nPower: 3/3\nText: Deal 3 damage to any "
                   "target.\nIt can't be countered.\n");
        request.GameName = "Magic";
        request.Card = "Bolt";
        request.CardSet = "LEA";
        request.GuiFolder = gui;
        request.DatabaseFolder = db;
        // This folder is never created, so there can be no custom picture in it for the card.
        request.CustomPictures = dir.path() + "/Pictures/";
    }
};

void BM_ComposeAndPaintFace(benchmark::State &state) {
    Pictures pictures;
    pictures.request.Width = int(state.range(0));
    // The height follows from the width and is cut to a whole number: 233 gives 328 and 600 gives
    // 845.
    pictures.request.Height = int(state.range(0) * 1.40888);
    // The painter and the output image outlive the passes, so every pass after the first paints
    // with ones already used.
    TCardFacePainter painter;
    QImage out;
    for (auto _ : state) {
        const TCardFace face = ComposeFace(pictures.request);
        benchmark::DoNotOptimize(painter.Paint(face, QSize(pictures.request.Width, pictures.request.Height), out));
    }
}
BENCHMARK(BM_ComposeAndPaintFace)->Arg(233)->Arg(600)->Unit(benchmark::kMillisecond);

} // namespace
