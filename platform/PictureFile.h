#pragma once
// Picture files, many of them made by others (card pictures, appearance
// sets), are decoded only once their decoded size is known to be within
// bounds: a file of a few hundred KB can claim 50,000 x 50,000 pixels and take
// gigabytes once decoded.
#include <QImage>
#include <QString>

// Larger than any picture file the programs show: a card scan or a tabletop
// takes a few MB.
inline constexpr qint64 MaxPictureFileBytes = 32 * 1024 * 1024;
// The most pixels a picture may have decoded, and its longest side: a
// tabletop for the largest screens fits, a card scan many times over.
inline constexpr qint64 MaxPicturePixels = 4096 * 4096;
inline constexpr int MaxPictureSide = 8192;

// The picture in the file, decoded, or a null image and (when error is
// given) the reason in plain words: a file past MaxPictureFileBytes or no
// regular file, a picture past the pixel bounds (read from its header,
// before any pixel is decoded), a file the decoders cannot read.
QImage DecodePictureFile(const QString &path, QString *error = nullptr);
