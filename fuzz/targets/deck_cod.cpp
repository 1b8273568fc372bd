// The .cod reader (an XML document of zones and cards) over any file bytes.
#include "FuzzApp.h"
#include "decks/DeckReaders.h"
#include "decks/OldDeckProcesses.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    fuzz::ensureApp();
    const QString path = fuzz::writeScratch("fuzz.cod", data, size);
    TDeckContents deck;
    QString error;
    LoadDeckFile(fuzz::gameFolder(), path, deck, error);
    QList<TDeckRow> rows;
    QString name;
    QStringList messages;
    ReadCockatriceRows(fuzz::gameFolder(), path, rows, name, messages, error);
    return 0;
}
