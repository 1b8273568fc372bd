#pragma once
// Paints a card face's display list into an image: pictures resampled to
// their places, texts drawn onto the frame picture, layers blended with their
// opacities. A picture that cannot be loaded is reported once per file.
#include "deckbuilder/CardFace.h"

#include <QColor>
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

    // False, with nothing painted, when a border, gloss or custom picture is
    // missing. A missing colour frame is replaced by a plain frame.
    bool Paint(const TCardFace &face, const QSize &size, QImage &out);

private:
    bool load(const QString &path, QImage &image);
    QSet<QString> reported_;
};

} // namespace quillmarch
