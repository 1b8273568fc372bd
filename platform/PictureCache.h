#pragma once
// Decoded pictures kept between runs. Decoding the pictures a window shows
// at start (the tabletop, the preview's frame and logo, the phase buttons,
// the icons) is much of what starting a program costs. A picture read
// through here is decoded once and its pixels are stored in the cache folder
// under the digest of the file's bytes; later reads of the same bytes, from
// any folder and in any later run, take the stored pixels. A changed file
// has other bytes and is decoded afresh; a damaged or foreign entry is
// ignored and written again.
#include <QImage>
#include <QString>

// The picture in the file, as QImage(file) reads it (a null image when it
// cannot be read). cacheFolder: where the decoded pixels are kept (made when
// first needed); empty: nothing is kept, the file is decoded.
QImage LoadPicture(const QString &file, const QString &cacheFolder);

// The cache folder of a program's places: below its cache folder.
QString PictureCacheFolder(const QString &placesCache);
