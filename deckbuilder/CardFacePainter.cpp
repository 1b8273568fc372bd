/*
 * Paints a display list into an image of the slot's size. Paint fills the background itself and
 * asks scaled for the other layers' pictures, each at the exact size of its layer. The memory
 * cache is looked up first, and only a miss there leads on to the picture file. The cache and the
 * set of reported paths last from one call to the next.
 */
#include "CardFacePainter.h"

#include "platform/PictureCache.h"
#include "platform/PictureFile.h"

#include <QDateTime>
#include <QFileInfo>
#include <QFontMetrics>
#include <QPainter>

namespace quillmarch {

namespace {

QFont faceFont(const TFaceText &text) {
    QFont font;
    // The face's own family where installed; a free sans face otherwise.
    font.setFamilies(
        {QStringLiteral("Helvetica Neue"), QStringLiteral("DejaVu Sans"), QStringLiteral("Liberation Sans")});
    // Pixels rather than points keep the text in proportion to the slot whatever the screen's
    // resolution.
    font.setPixelSize(text.PixelSize);
    font.setBold(text.Bold);
    font.setStyleStrategy(QFont::PreferAntialias);
    return font;
}

void drawTexts(QImage &picture, const QList<TFaceText> &texts, const QColor &color) {
    QPainter p(&picture);
    p.setRenderHint(QPainter::TextAntialiasing);
    for (const TFaceText &t : texts) {
        p.setFont(faceFont(t));
        p.setPen(t.Grey ? QColor(128, 128, 128) : color);
        if (t.Place == TFaceText::Centred) {
            // The metrics have to come from the font set just above. With the anchor at 93 and an
            // advance of 41, the text starts at 73 in a rectangle 42 wide, one pixel more than
            // measured.
            const QFontMetrics metrics(p.font());
            const int advance = metrics.horizontalAdvance(t.Text);
            p.drawText(QRect(t.Anchor.x() - advance / 2, t.Anchor.y(), advance + 1, metrics.height()),
                       Qt::AlignLeft | Qt::AlignTop, t.Text);
        } else {
            const int vertical = t.Place == TFaceText::BoxBottom ? Qt::AlignBottom : Qt::AlignTop;
            p.drawText(t.Rect, Qt::AlignLeft | vertical | Qt::TextWordWrap, t.Text);
        }
    }
}

} // namespace

bool TCardFacePainter::load(const QString &path, bool keepDecoded, QImage &image) {
    image = LoadPicture(path, keepDecoded ? PictureCache : QString());
    if (!image.isNull())
        return true;
    // Reported once: the list is walked with the arrow keys, a face a step.
    // The reason is read once more only then.
    if (!reported_.contains(path)) {
        // The path is marked even when no Report is set, so a failure met then is not announced
        // later.
        reported_.insert(path);
        QString why;
        DecodePictureFile(path, &why);
        if (Report)
            Report(QStringLiteral("Unable to load picture \"%1\": %2").arg(path, why));
    }
    return false;
}

bool TCardFacePainter::scaled(const QString &path, const QSize &size, bool keepDecoded, QImage &image) {
    const QFileInfo info(path);
    // Modification time and file size are in the key so that a replaced picture is read anew; its
    // old entry stays until the cache is cleared.
    const QString key = QStringLiteral("%1|%2|%3|%4x%5")
                            .arg(path)
                            .arg(info.lastModified().toMSecsSinceEpoch())
                            .arg(info.size())
                            .arg(size.width())
                            .arg(size.height());
    const auto found = cache_.constFind(key);
    if (found != cache_.constEnd()) {
        image = *found;
        return true;
    }
    // Captures path and size by reference, so it may only run during this call.
    const auto resample = [this, &path, &size, keepDecoded] {
        QImage picture;
        if (!load(path, keepDecoded, picture))
            return QImage();
        return picture.convertToFormat(QImage::Format_ARGB32_Premultiplied)
            .scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    };
    // Describes what resample does, for instance "premultiplied smooth 186x274", and has to stay
    // in step with it.
    const QByteArray recipe =
        QStringLiteral("premultiplied smooth %1x%2").arg(size.width()).arg(size.height()).toLatin1();
    image = keepDecoded && KeepResampled ? KeptPicture({path}, recipe, PictureCache, resample) : resample();
    if (image.isNull())
        return false;
    constexpr qsizetype MaxCached = 64;
    // The whole cache is dropped once it holds 64 pictures, and the new one then starts it afresh.
    if (cache_.size() >= MaxCached)
        cache_.clear();
    cache_.insert(key, image);
    return true;
}

// On false, out is left untouched. Drawn is not looked at: a face without layers gives a
// transparent image and true.
bool TCardFacePainter::Paint(const TCardFace &face, const QSize &size, QImage &out) {
    QImage result(size, QImage::Format_ARGB32_Premultiplied);
    result.fill(Qt::transparent);
    QPainter p(&result);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    for (const TFaceLayer &layer : face.Layers) {
        // The opacity stays set on the painter, so each layer sets its own; 15 of 255 is about 6
        // percent.
        p.setOpacity(layer.Opacity / 255.0);
        if (layer.Name == QLatin1String("Background")) {
            p.fillRect(layer.Rect, ButtonFace);
            continue;
        }
        QImage picture;
        // Card pictures are many and read as they are; frames and the logo
        // are the same every time.
        const bool keepDecoded = layer.Name != QLatin1String("CustomPicture") ||
                                 QFileInfo(layer.Picture).fileName() == QLatin1String("Logo.png");
        if (layer.Picture.isEmpty() || !scaled(layer.Picture, layer.Rect.size(), keepDecoded, picture)) {
            // Only the frame can be replaced by a plain fill, because its texts still make the
            // card readable; a failure in another layer gives up the face.
            if (layer.Name != QLatin1String("DefaultPicture"))
                return false;
            if (layer.Picture.isEmpty() && !reported_.contains(layer.Picture)) {
                reported_.insert(layer.Picture);
                if (Report)
                    Report(QStringLiteral("The card's colour names no frame picture."));
            }
            picture = QImage(layer.Rect.size(), QImage::Format_ARGB32_Premultiplied);
            picture.fill(ButtonFace.darker(115));
        }
        // Painting detaches the image from the copy in the cache, which therefore stays without
        // texts.
        if (!layer.Texts.isEmpty())
            drawTexts(picture, layer.Texts, ButtonText);
        p.drawImage(layer.Rect.topLeft(), picture);
    }
    // Ended before the assignment, since copying a QImage that is still being painted on makes a
    // deep copy.
    p.end();
    out = result;
    return true;
}

} // namespace quillmarch
