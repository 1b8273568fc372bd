#pragma once
#include <QByteArray>
#include <QString>
#include <cstddef>
#include <cstdint>

// Shared by every fuzz target: one offscreen application object for the
// process and a scratch folder for inputs that must come from a file.
namespace fuzz {
void ensureApp();
QString scratchFolder();
// Writes the input to a file in the scratch folder and returns its path.
QString writeScratch(const QString &name, const uint8_t *data, size_t size);
inline QByteArray bytes(const uint8_t *data, size_t size) {
    return QByteArray(reinterpret_cast<const char *>(data), qsizetype(size));
}
} // namespace fuzz

struct TGameFolder;
namespace fuzz {
// A game folder "Magic" with a few cards, a set table and index columns.
const TGameFolder &gameFolder();
} // namespace fuzz
