#include "CardText.h"

#include "decks/CardDatabase.h"
#include "platform/Compat.h"

#include <QFont>
#include <QFontMetrics>
#include <QPainter>

int StrCharPos(const QString &text, const QString &chars, int from) {
    for (int i = qMax(0, from); i < text.size(); ++i)
        if (chars.contains(text[i]))
            return i;
    return -1;
}

QString WrapText2(const QString &line, const QString &breakText, const QString &breakChars, int maxColumn) {
    QString result;
    int p = 0, lineStart = 0;
    int k = StrCharPos(line, breakChars);
    while (k >= 0) {
        if (k - lineStart + 1 > maxColumn && !result.isEmpty()) {
            result += breakText;
            lineStart = p;
        }
        result += line.mid(p, k - p + 1);
        p = k + 1;
        k = StrCharPos(line, breakChars, k + 1);
    }
    if (line.size() - lineStart > maxColumn && !result.isEmpty())
        result += breakText;
    result += line.mid(p);
    return result;
}

QStringList WrapCardText(const QString &text) {
    return WrapText2(text, QStringLiteral("\r\n"), QStringLiteral("\t -."), 10).split(QStringLiteral("\r\n"));
}

int NameDrawSize(int w) {
    if (w > 51)
        return 8;
    if (w >= 46)
        return 9;
    if (w >= 36)
        return 11;
    return 13;
}

namespace {

// The card fonts are desktop fonts that a Linux machine may lack: take the
// closest narrow sans serif that is there.
void registerFallbacks() {
    static const bool done = [] {
        const QStringList narrow = {QStringLiteral("Liberation Sans"), QStringLiteral("Arimo"),
                                    QStringLiteral("DejaVu Sans Condensed"), QStringLiteral("DejaVu Sans")};
        for (const char *family : {"Arial", "Futura", "Helvetica Neue"})
            QFont::insertSubstitutions(QLatin1String(family), narrow);
        return true;
    }();
    (void)done;
}

} // namespace

QFont CardFont(const QString &family, bool bold, int size) {
    registerFallbacks();
    QFont font(family);
    font.setPixelSize(qMax(1, size)); // points at 72 dpi: one point is one pixel on any screen
    font.setBold(bold);
    font.setStyleStrategy(QFont::PreferAntialias);
    return font;
}

namespace {

void addLines(QList<TTextDraw> &plan, const QString &text, TTextDraw base, int lineStep) {
    if (text.isEmpty())
        return;
    const QStringList lines = WrapCardText(text);
    const QPoint origin = base.Pos;
    for (int i = 0; i < lines.size(); ++i) {
        base.Text = lines[i];
        base.Pos = origin + QPoint(0, i * lineStep);
        plan.append(base);
    }
}

TTextDraw draw(const QString &family, bool bold, int size, QPoint pos, QRgb color, bool outline, int aa) {
    TTextDraw d;
    d.Family = family;
    d.Bold = bold;
    d.Size = size;
    d.Pos = pos;
    d.Color = color;
    d.Outline = outline;
    d.Antialias = aa;
    return d;
}

} // namespace

int MeasureCardText(const QString &family, bool bold, int size, const QString &text) {
    return QFontMetrics(CardFont(family, bold, size)).horizontalAdvance(text);
}

QList<TTextDraw> CardOverlay(const TCard &card, const TOverlayOptions &options, const TTextMeasure &measure) {
    QList<TTextDraw> plan;
    const QString arial = QStringLiteral("Arial"), futura = QStringLiteral("Futura");
    const bool loyalty = card.Points.contains(QLatin1String("Loyalty"));

    if (card.Flipped) {
        const bool untaps = card.Untaps;
        addLines(plan, QString::number(options.MorphNumber),
                 draw(arial, true, untaps ? 9 : 19, {17, 22}, untaps ? OverlayWhite : OverlayDarkYellow, false, 1), 10);
    } else {
        // Name, one size per line by its measured width.
        const QStringList lines =
            card.Name.isEmpty() ? QStringList() : WrapCardText(RevertIllegalCharacters(card.Name));
        const QRgb nameColor = !card.Untaps ? OverlayYellow : card.Attacking ? OverlayRed : OverlayWhite;
        for (int i = 0; i < lines.size(); ++i) {
            TTextDraw d = draw(futura, true, NameDrawSize(measure(futura, true, 10, lines[i])), {17, 22 + 12 * i},
                               nameColor, !card.DefPic, 2);
            d.Text = lines[i];
            plan.append(d);
        }
        if (options.ShowLayerNumber)
            addLines(plan, "Layer " + QString::number(options.LayerIndex),
                     draw(arial, false, 10, {20, 48}, OverlayWhite, false, 1), 10);
        if (options.ShowUID)
            addLines(plan, "UID " + QString::number(card.UniqueID),
                     draw(arial, true, 14, {20, 60}, OverlayWhite, false, 1), 10);
        if (options.ShowPosition)
            addLines(plan, "X:" + QString::number(card.X) + "Y:" + QString::number(card.Y),
                     draw(arial, true, 14, {20, 70}, OverlayWhite, false, 1), 10);
        if (!loyalty) {
            const int x = card.Points.size() > 4 ? 25 : 40;
            addLines(plan, card.Points,
                     card.Attacking ? draw(futura, true, 13, {x, 72}, OverlayRed, true, 2)
                                    : draw(futura, true, 13, {x, 72}, OverlayWhite, true, 1),
                     10);
        }
    }

    qint32 count = 0;
    if (!card.Counters.isEmpty() && !(card.Flipped && loyalty) && TryStrToInt(card.Counters, count) && count >= 1) {
        const int y = card.Flipped && !card.Attacking ? 75 : card.Counters.size() > 3 ? 79 : 72;
        const QRgb color = card.Attacking ? OverlayRed : card.Flipped ? OverlayFaceDownCounters : OverlayWhite;
        addLines(plan, card.Counters, draw(arial, true, 16, {17, y}, color, true, 1), 10);
    }

    if (!card.Flipped && !card.Note.isEmpty())
        addLines(plan, card.Note, draw(arial, true, 12, {17, 55}, card.Attacking ? OverlayRed : OverlayWhite, true, 1),
                 10);
    return plan;
}

void DrawOverlay(QImage &bitmap, const QList<TTextDraw> &plan) {
    if (plan.isEmpty() || bitmap.isNull())
        return;
    QPainter painter(&bitmap);
    painter.setRenderHint(QPainter::TextAntialiasing);
    painter.setRenderHint(QPainter::Antialiasing);
    for (const TTextDraw &d : plan) {
        const QFont font = CardFont(d.Family, d.Bold, d.Size);
        painter.setFont(font);
        const int ascent = QFontMetrics(font).ascent();
        auto put = [&](int x, int y, QRgb color) {
            painter.setPen(QColor::fromRgba(color));
            painter.drawText(QPoint(x, y + ascent), d.Text);
        };
        if (d.Outline)
            for (const QPoint o : {QPoint(-1, -1), QPoint(1, 1), QPoint(1, -1), QPoint(-1, 1)})
                put(d.Pos.x() + o.x(), d.Pos.y() + o.y(), OverlayOutline);
        put(d.Pos.x(), d.Pos.y(), d.Color);
    }
}
