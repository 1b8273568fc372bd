// Sound files as a sound pack from others holds them: the check of a WAVE
// file's head that comes before a player is run, over any file bytes.
#include "FuzzApp.h"
#include "platform/SoundFile.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    const QString path = fuzz::writeScratch("fuzz.wav", data, size);
    SoundFileProblem(path);
    return 0;
}
