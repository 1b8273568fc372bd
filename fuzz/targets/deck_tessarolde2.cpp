// The table program's .deck reader (comma-text rows) over any file bytes.
#include "FuzzApp.h"
#include "decks/DeckReaders.h"
#include "decks/OldDeckProcesses.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    fuzz::ensureApp();
    const QString path = fuzz::writeScratch("fuzz.deck", data, size);
    TDeckContents deck;
    QString error;
    LoadDeckFile(fuzz::gameFolder(), path, deck, error);
    Tessarolde2Row(QString::fromUtf8(fuzz::bytes(data, size)));
    return 0;
}
