// Old .dec decks over any file bytes: the 46-byte record form and the plain text form it falls back to.
#include "FuzzApp.h"
#include "decks/DeckReaders.h"
#include "decks/OldDeckProcesses.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    fuzz::ensureApp();
    const QString path = fuzz::writeScratch("fuzz.dec", data, size);
    TDeckContents deck;
    QString error;
    LoadDeckFile(fuzz::gameFolder(), path, deck, error);
    OldDeck old;
    if (old.LoadFromFile(path, &error))
        GetSecurityCode(old);
    for (const QByteArray &line : fuzz::bytes(data, size).split('\n'))
        ClearField(QString::fromUtf8(line));
    return 0;
}
