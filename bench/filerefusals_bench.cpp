// How long the readers take over files made to hurt them: each crafted deck
// refused by both programs' readers, a picture bomb, a sound of half an hour; and
// the largest decks the limits still take, read whole. What a window waits
// for when a player picks such a file.
#include "deckbuilder/DeckFiles.h"
#include "decks/DeckLimits.h"
#include "decks/DeckReaders.h"
#include "platform/PictureFile.h"
#include "platform/SoundFile.h"
#include "tests/support/CardFolder.h"
#include "tests/support/CraftedDecks.h"

#include <QFileInfo>
#include <benchmark/benchmark.h>

namespace {

struct Files {
    CardFolder db;
    QList<CraftedDeck> decks;
    QStringList largest; // within every limit
    QString bomb, halfHour;
    Files() {
        db.cardWithSets("Forest", "BAS");
        db.cardWithSets("Island", "BAS");
        decks = CraftedDeckFiles(db.temp);
        // As many lines as a deck may have, and as many cards of names the
        // database lacks (each looked up) as a deck may lay out.
        largest.append(db.write("Largest/lines.deck", RepeatedLines("MD,0,Forest,BAS", MaxDeckRows)));
        QByteArray unknown, cod = "<cockatrice_deck version=\"1\"><zone name=\"main\">\n";
        for (int i = 0; i < MaxCardsPerDeck; ++i) {
            unknown += "MD,1,Card " + QByteArray::number(i) + ",BAS\n";
            cod += "<card number=\"1\" name=\"Card " + QByteArray::number(i) + "\"/>\n";
        }
        largest.append(db.write("Largest/unknown.deck", unknown));
        largest.append(db.write("Largest/unknown.cod", cod + "</zone></cockatrice_deck>\n"));
        bomb = db.write("bomb.png", PngBomb(50000));
        halfHour = db.write("halfhour.wav", WaveFile(8000, 1, 8, 8000 * 1800));
    }
};

Files &files() {
    static Files instance;
    return instance;
}

// Reads the deck as the table program (table) or the deck builder does.
bool readDeck(bool table, const QString &path) {
    QString error;
    if (table) {
        TDeckContents contents;
        return LoadDeckFile(files().db.game, path, contents, error);
    }
    quillmarch::TGridDeck grid;
    return quillmarch::ReadGridDeck(files().db.game, path, grid, error);
}

std::string label(bool table, const QString &path) {
    return QStringLiteral("%1 %2").arg(table ? "Tessarolde" : "Quillmarch", QFileInfo(path).fileName()).toStdString();
}

void RefuseCraftedDeck(benchmark::State &state) {
    Files &f = files();
    if (state.range(0) >= f.decks.size()) {
        state.SkipWithError("no such crafted deck");
        return;
    }
    const CraftedDeck &deck = f.decks[state.range(0)];
    const bool table = state.range(1) == 0;
    for (auto _ : state)
        if (readDeck(table, deck.Path)) {
            state.SkipWithError("the crafted deck was read");
            return;
        }
    state.SetLabel(label(table, deck.Path));
}
BENCHMARK(RefuseCraftedDeck)
    ->ArgsProduct({benchmark::CreateDenseRange(0, 15, 1), {0, 1}})
    ->Unit(benchmark::kMillisecond);

void ReadLargestDeck(benchmark::State &state) {
    Files &f = files();
    const QString path = f.largest[state.range(0)];
    const bool table = state.range(1) == 0;
    for (auto _ : state)
        if (!readDeck(table, path)) {
            state.SkipWithError("the deck was not read");
            return;
        }
    state.SetLabel(label(table, path));
}
BENCHMARK(ReadLargestDeck)->ArgsProduct({{0, 1, 2}, {0, 1}})->Unit(benchmark::kMillisecond);

void RefusePictureBomb(benchmark::State &state) {
    for (auto _ : state)
        if (!DecodePictureFile(files().bomb).isNull())
            state.SkipWithError("the bomb was decoded");
}
BENCHMARK(RefusePictureBomb)->Unit(benchmark::kMillisecond);

void RefuseHalfHourSound(benchmark::State &state) {
    for (auto _ : state)
        if (SoundFileProblem(files().halfHour).isEmpty())
            state.SkipWithError("the sound was taken");
}
BENCHMARK(RefuseHalfHourSound)->Unit(benchmark::kMicrosecond);

} // namespace
