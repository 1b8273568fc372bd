/*
 * Lays out the texts of the large card preview, paints them on a picture and stacks the preview's
 * layers. PreviewTexts only decides: it turns the card's fields into a list of boxes whose places
 * scale with w and h, while the font sizes are fixed pixels. DrawPreviewTexts then paints such a
 * list in order, so later texts lie over earlier ones. ComposePreview works from finished images,
 * bottom layer first.
 */
#include "CardPreview.h"

#include "CardText.h"
#include "platform/Compat.h"

#include <QPainter>
#include <QRegularExpression>

namespace {

int r(double v) {
    return int(RoundHalfEven(v));
}

// A box given by its corners, the far corner outside it.
QRect box(int x1, int y1, int x2, int y2) {
    // A QRect made from two points includes both, hence the - 1: box(10, 20, 30, 40) is 20 x 20.
    return QRect(QPoint(x1, y1), QPoint(x2 - 1, y2 - 1));
}

// A text centred on x with its top edge at y.
TPreviewText centred(const QString &text, int x, int y, int size, bool bold, const QColor &color) {
    // The odd width of 2001 leaves 1000 pixels on each side of x, so the box's centre is exactly
    // x.
    return {text, QRect(x - 1000, y, 2001, 1000), size, bold, color, TPreviewAlign::CentredTop};
}

bool blank(const QString &v) {
    return v.isEmpty() || v == QLatin1String(" ");
}

} // namespace

bool IsWhiteBorderSet(const QString &setCode) {
    static const QStringList white = {"2ED", "3ED", "4ED", "5ED", "6ED", "7ED", "8ED",
                                      "9ED", "CHR", "PTK", "BTD", "S99", "BRB"};
    return white.contains(setCode);
}

int GlossOpacity(int glossLevel) {
    // Only the low byte is kept, so the result stays within 0 to 255. A setting of 100 gives 100
    // of 255, about 39 percent.
    return glossLevel & 0xFF;
}

QRect PreviewPictureRect(int w, int h, bool inset) {
    if (!inset)
        return QRect(0, 0, w, h);
    // On a 400 x 600 panel the picture is 372 x 576 at (14, 12), which leaves equal margins on
    // opposite sides.
    return QRect(r(0.035 * w), r(0.02 * h), r(0.93 * w), r(0.96 * h));
}

QList<TPreviewText> PreviewTexts(int w, int h, const QString &gameName, const QString &displayName,
                                 const TCardField &field, const QString &rulesText, const QColor &textColor) {
    QList<TPreviewText> out;
    const bool trek = gameName == QLatin1String("Star Trek");
    // For 400 x 600 this gives centre 186, left 34, right 332, bottom 546 and upperTop 282.
    const int x = r(0.93 * w) / 2;
    const int left = r(0.085 * w), right = w - 2 * r(0.085 * w), bottom = r(0.91 * h);
    const int upperTop = h / 2 - r(0.03 * h);

    const QString cost = field("Cost");
    // Needs at least one visible ASCII character, so a cost that is empty or just spaces draws
    // nothing.
    static const QRegularExpression printable(QStringLiteral("[\\x21-\\x7E]"));
    if (cost.contains(printable))
        out.append(centred(cost, x, r(0.1 * h), 16, false, textColor));

    QString type = field("Type");
    if (trek) {
        const QString species = field("Species");
        type += species == QLatin1String(" ") ? species : "  " + species;
    }
    out.append(centred(type, x, r(0.42 * h), 11, false, textColor));

    if (trek)
        out.append({field("Skills"), box(left, upperTop, right, bottom), 9, false, textColor, TPreviewAlign::LeftTop});

    if (!blank(rulesText)) {
        // The skills already start at upperTop, so the rules text begins lower: at 330 instead of
        // 282 when h is 600.
        const int top = trek ? h / 2 + r(0.05 * h) : upperTop;
        out.append({rulesText, box(left, top, right, bottom), 11, false, textColor, TPreviewAlign::LeftTop});
    }

    const QString power = field("Power");
    if (gameName == QLatin1String("Magic") && !blank(power)) {
        // A value with the word Loyalty in it is wider, so its centre sits further left, at 288
        // instead of 320 for a width of 400.
        const int px = power.contains(QLatin1String("Loyalty")) ? r(0.72 * w) : r(0.8 * w);
        out.append(centred(power, px, r(0.86 * h), 14, true, textColor));
    }

    if (trek) {
        const struct {
            const char *label, *name;
            double at;
        } stats[] = {
            {"Integrity: ", "Integrity", 0.085}, {"Cunning: ", "Cunning", 0.35}, {"Strength: ", "Strength", 0.62}};
        for (const auto &s : stats) {
            const QString v = field(QLatin1String(s.name));
            if (v != QLatin1String(" "))
                out.append({QLatin1String(s.label) + v, box(r(s.at * w), r(0.87 * h), w - 2 * r(0.045 * w), bottom), 10,
                            false, textColor, TPreviewAlign::LeftTop});
        }
    }

    // Outside Star Trek the sets share the box of the rules text but hang from its bottom edge, so
    // the two meet only when the rules text runs that far down.
    const QString sets = field("Sets");
    if (trek)
        out.append({sets, box(r(0.8 * w), r(0.2 * h), w - 2 * r(0.005 * w), bottom), 9, false, QColor(128, 128, 128),
                    TPreviewAlign::LeftTop});
    else
        out.append({sets, box(left, upperTop, right, bottom), 9, false, textColor, TPreviewAlign::LeftBottom});

    out.append(centred(displayName, x, r(0.05 * h), 16, true, textColor));
    return out;
}

void DrawPreviewTexts(QImage &picture, const QList<TPreviewText> &texts) {
    if (picture.isNull())
        return;
    QPainter painter(&picture);
    painter.setRenderHint(QPainter::TextAntialiasing);
    for (const TPreviewText &t : texts) {
        if (t.Text.isEmpty())
            continue;
        painter.setFont(CardFont(QStringLiteral("Helvetica Neue"), t.Bold, t.PixelSize));
        painter.setPen(t.Color);
        // Left-aligned texts wrap inside their box. Centred ones drop the wrap flag, so a long
        // name stays on one line.
        int flags = Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap;
        if (t.Align == TPreviewAlign::CentredTop)
            flags = Qt::AlignHCenter | Qt::AlignTop;
        else if (t.Align == TPreviewAlign::LeftBottom)
            flags = Qt::AlignLeft | Qt::AlignBottom | Qt::TextWordWrap;
        painter.drawText(t.Box, flags, t.Text);
    }
}

QImage ScaledPicture(const QImage &picture, QSize size) {
    // The null image returned here makes ComposePreview skip the layer.
    if (picture.isNull() || size.isEmpty())
        return QImage();
    return picture.scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
}

QImage ComposePreview(int w, int h, const TPreviewLayers &layers) {
    // A panel of zero size would give a null image that cannot be painted on, so each side is at
    // least 1.
    QImage flat(qMax(1, w), qMax(1, h), QImage::Format_ARGB32_Premultiplied);
    flat.fill(Qt::black);
    QPainter painter(&flat);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    if (!layers.Background.isNull())
        painter.drawImage(QRect(0, 0, w, h), layers.Background);
    if (!layers.Border.isNull())
        painter.drawImage(QRect(0, 0, w, h), layers.Border);
    if (!layers.Picture.isNull())
        painter.drawImage(layers.PictureRect, layers.Picture);
    if (!layers.Gloss.isNull() && layers.GlossOpacity > 0) {
        // The opacity applies to everything painted afterwards, so the gloss has to come last.
        painter.setOpacity(layers.GlossOpacity / 255.0);
        painter.drawImage(QRect(0, 0, r(0.69 * w), h), layers.Gloss);
    }
    return flat;
}
