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

class TInstance;
class TScriptedPrompts;
struct TGameFolder;
namespace fuzz {
// One program instance for the process: its own data folder (player "Red",
// seat 0, table reset), prompts answered from scripts so nothing waits.
TInstance &instance();
TScriptedPrompts &prompts();
// A game folder "Magic" with a few cards, a set table and index columns.
const TGameFolder &gameFolder();
// Forgets what earlier inputs left in the prompts' records.
void clearPrompts();
// A fresh table as a new game has it, with one own card (id 100001, zone 1)
// and one of the peer's (id 200001, zone 7 here), prompts forgotten.
void resetTable();
} // namespace fuzz
