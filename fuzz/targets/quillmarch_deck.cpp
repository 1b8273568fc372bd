// The deck builder's deck files: every reader the grid takes a deck from,
// chosen by the first byte, over any file bytes; then the grid's writer.
#include "FuzzApp.h"
#include "deckbuilder/DeckFiles.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    if (size < 1)
        return 0;
    fuzz::ensureApp();
    static const char *const names[] = {"fuzz.deck", "fuzz.mwDeck", "fuzz.cod", "fuzz.dec"};
    const QString path = fuzz::writeScratch(names[data[0] % 4], data + 1, size - 1);
    quillmarch::TGridDeck deck;
    QString error;
    if (quillmarch::ReadGridDeck(fuzz::gameFolder(), path, deck, error))
        quillmarch::DeckFileBytes(deck.Rows, deck.DeckName);
    return 0;
}
