// Deck lists pasted into the deck builder, every import kind (first byte),
// names looked up in a real game database.
#include "FuzzApp.h"
#include "deckbuilder/ClipboardImport.h"
#include "decks/GameFolder.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    if (size < 1)
        return 0;
    fuzz::ensureApp();
    const auto kind = quillmarch::TClipboardImport(data[0] % 3);
    const QString text = QString::fromUtf8(fuzz::bytes(data + 1, size - 1));
    const TGameFolder &folder = fuzz::gameFolder();
    quillmarch::ClipboardRows(text, kind, [&](const QString &name) { return quillmarch::DatabaseCard(folder, name); });
    return 0;
}
