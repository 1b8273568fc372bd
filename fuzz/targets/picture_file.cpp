// Picture files as others make them (card pictures, appearance sets): the
// bounded decoding every picture goes through, over any file bytes. The
// first byte picks the name's extension, which decides the decoder first.
#include "FuzzApp.h"
#include "platform/PictureFile.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    if (size < 1)
        return 0;
    fuzz::ensureApp();
    static const char *const names[] = {"fuzz.png", "fuzz.jpg", "fuzz.gif", "fuzz.bmp",
                                        "fuzz.ppm", "fuzz.xpm", "fuzz.ico", "fuzz"};
    const QString path = fuzz::writeScratch(names[data[0] % 8], data + 1, size - 1);
    QString error;
    const QImage image = DecodePictureFile(path, &error);
    // What decodes is within the bounds; what does not says why.
    if (image.isNull() ? error.isEmpty() : qint64(image.width()) * image.height() > MaxPicturePixels)
        __builtin_trap();
    return 0;
}
