#pragma once
// Decoded pictures kept between runs. Decoding the pictures a window shows
// at start (the tabletop, the preview's frame and logo, the phase buttons,
// the icons) is much of what starting a program costs. A picture read
// through here is decoded once and its pixels are stored in the cache folder
// under the digest of the file's bytes; later reads of the same bytes, from
// any folder and in any later run, take the stored pixels. A changed file
// has other bytes and is decoded afresh; a damaged or foreign entry is
// ignored and written again. An entry keeps the pixels, size, format and
// resolution, not the text fields a file may carry.
#include <QByteArray>
#include <QImage>
#include <QString>
#include <QStringList>
#include <functional>

// The picture in the file, as DecodePictureFile reads it (a null image when
// it cannot be read or is past the picture bounds). cacheFolder: where the decoded pixels are kept (made when
// first needed); empty: nothing is kept, the file is decoded.
QImage LoadPicture(const QString &file, const QString &cacheFolder);

// The picture resampled to size as QImage::scaled() does with
// Qt::IgnoreAspectRatio and Qt::SmoothTransformation (a null image for an
// empty size), kept the same way, for the size it was asked at.
QImage LoadScaledPicture(const QString &file, QSize size, const QString &cacheFolder);

// A picture made from files (decoded, resampled, drawn together): what make()
// gives, kept under the digest of the files' bytes and the recipe, which names
// everything else the picture depends on. make() runs when nothing is kept
// or there is no cache folder.
QImage KeptPicture(const QStringList &files, const QByteArray &recipe, const QString &cacheFolder,
                   const std::function<QImage()> &make);

// The cache folder of a program's places: below its cache folder.
QString PictureCacheFolder(const QString &placesCache);
