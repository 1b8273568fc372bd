#pragma once
// Paints a card face's display list into an image: pictures resampled to
// their places, texts drawn onto the frame picture, layers blended with their
// opacities. A picture that cannot be loaded is reported once per file.
#include "deckbuilder/CardFace.h"

#include <QColor>
#include <QHash>
#include <QImage>
#include <QSet>
#include <functional>

namespace quillmarch {

class TCardFacePainter {
public:
    // Where load errors go (the program's message box).
    std::function<void(const QString &)> Report;
    QColor ButtonFace{240, 240, 240};
    QColor ButtonText{0, 0, 0};
    // Where the frames and the logo are kept decoded between runs
    // (platform/PictureCache.h); empty: they are decoded every time.
    QString PictureCache;
    // Kept resampled to their slots as well: until the first frame, when the
    // slots have the sizes of every start.
    bool KeepResampled = false;

    // False, with nothing painted, when a border, gloss or custom picture is
    // missing. A missing colour frame is replaced by a plain frame.
    bool Paint(const TCardFace &face, const QSize &size, QImage &out);

private:
    // The picture resampled to size; false when it cannot be loaded.
    // keepDecoded: a frame or the logo, kept decoded in PictureCache.
    bool scaled(const QString &path, const QSize &size, bool keepDecoded, QImage &image);
    bool load(const QString &path, bool keepDecoded, QImage &image);
    QSet<QString> reported_;
    // Resampled pictures by file, its change time and size: the same borders
    // and frames serve face after face, and a changed file is read again.
    QHash<QString, QImage> cache_;
};

} // namespace quillmarch
