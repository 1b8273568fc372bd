// The deck builder's index files: the input, cut at NUL bytes, gives the
// column files in writing order; the index is loaded and every search field
// read from it.
#include "FuzzApp.h"
#include "deckbuilder/IndexFiles.h"
#include <QDir>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    if (size < 1)
        return 0;
    fuzz::ensureApp();
    const bool starTrek = data[0] & 1;
    const QString folder = QDir(fuzz::scratchFolder()).filePath("index") + "/";
    QDir(folder).removeRecursively();
    QDir().mkpath(folder);
    const QList<QByteArray> parts = fuzz::bytes(data + 1, size - 1).split('\0');
    const QStringList names = quillmarch::IndexFileNames(starTrek);
    for (int i = 0; i < names.size() && i < parts.size(); ++i)
        fuzz::writeScratch("index/" + names[i], reinterpret_cast<const uint8_t *>(parts[i].constData()),
                           size_t(parts[i].size()));
    quillmarch::TIndexColumns columns;
    QString error;
    if (quillmarch::LoadIndex(folder, starTrek, columns, &error) != quillmarch::TIndexLoad::Loaded)
        return 0;
    const QString game = starTrek ? "Star Trek" : "Magic";
    for (const char *field : {"Whole Card", "Card Text", "Card Type", "Card Cost", "Converted Mana Cost", "Card Set",
                              "Card Power & Toughness", "Integrity", "Cunning", "Strength", "Card Color", "Unknown"})
        for (qsizetype row : {qsizetype(0), columns.Count() - 1, columns.Count()})
            quillmarch::TurnToField(columns, game, field, row);
    return 0;
}
