// The .mwDeck reader ("qty [SET] name" lines, sideboard and comments) over any file bytes.
#include "FuzzApp.h"
#include "decks/DeckReaders.h"
#include "decks/OldDeckProcesses.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    fuzz::ensureApp();
    const QString path = fuzz::writeScratch("fuzz.mwDeck", data, size);
    TDeckContents deck;
    QString error;
    LoadDeckFile(fuzz::gameFolder(), path, deck, error);
    for (const QByteArray &line : fuzz::bytes(data, size).split('\n'))
        ParseMagicWorkstationLine(fuzz::gameFolder(), QString::fromUtf8(line));
    return 0;
}
