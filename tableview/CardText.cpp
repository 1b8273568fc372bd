#include "CardText.h"

#include "decks/CardDatabase.h"
#include "platform/Compat.h"

#include <QFont>
#include <QFontMetrics>
#include <QPainter>

#include <algorithm>
#include <cmath>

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

QStringList WrapCardText(const QString &text, int columns) {
    return WrapText2(text, QStringLiteral("\r\n"), QStringLiteral("\t -."), columns).split(QStringLiteral("\r\n"));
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

void addLines(QList<TTextDraw> &plan, const QString &text, TTextDraw base, int lineStep, int columns = 10) {
    if (text.isEmpty())
        return;
    const QStringList lines = WrapCardText(text, columns);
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

namespace {
// Beyond this many widths the cache starts afresh rather than grow with every
// note typed in a long game.
constexpr qsizetype MaxCachedWidths = 4096;
} // namespace

TCardTextCache::Face &TCardTextCache::face(const QString &family, bool bold, int size) {
    const QString key = family + QChar(bold ? u'B' : u'R') + QString::number(size);
    auto found = faces_.find(key);
    if (found == faces_.end()) {
        Face made;
        made.font = CardFont(family, bold, size);
        made.ascent = QFontMetrics(made.font).ascent();
        found = faces_.insert(key, made);
    }
    return *found;
}

const QFont &TCardTextCache::Font(const QString &family, bool bold, int size) {
    return face(family, bold, size).font;
}

int TCardTextCache::Ascent(const QString &family, bool bold, int size) {
    return face(family, bold, size).ascent;
}

int TCardTextCache::Measure(const QString &family, bool bold, int size, const QString &text) {
    Face &f = face(family, bold, size);
    const auto found = f.widths.constFind(text);
    if (found != f.widths.cend())
        return *found;
    if (widthCount_ >= MaxCachedWidths) {
        for (Face &each : faces_)
            each.widths.clear();
        widthCount_ = 0;
    }
    const int width = QFontMetrics(f.font).horizontalAdvance(text);
    f.widths.insert(text, width);
    ++widthCount_;
    return width;
}

int CardLineHeight(int size) {
    return (size * 117 + 99) / 100;
}

QRgb PlateColorFor(QRgb text) {
    auto linear = [](int c) {
        const double v = c / 255.0;
        return v <= 0.04045 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
    };
    const double luminance = 0.2126 * linear(qRed(text)) + 0.7152 * linear(qGreen(text)) + 0.0722 * linear(qBlue(text));
    return luminance < 0.18 ? PlateLight : PlateDark;
}

namespace {

// Where the marks go on a card: upright on the 80 x 111 bitmap, or across
// it, read upright on a card lying tapped (the bitmap seen turned a quarter,
// 111 x 80). Right and Bottom bound the room inside the card's border.
struct TMarkFrame {
    int Left, NameTop, Right, Bottom, FaceTop;
    int PointsX, PointsXLong, PointsY;
    int CountersY, CountersYLong, CountersYFaceDown;
    int NoteY;
    int LayerY, UidY, PositionY, DebugX;
    int Columns; // where the texts wrap
};
constexpr TMarkFrame UprightFrame{17, 22, 75, 108, 19, 40, 25, 72, 72, 79, 75, 55, 48, 60, 70, 20, 10};
constexpr TMarkFrame AcrossFrame{8, 6, 104, 76, 4, 78, 64, 56, 56, 58, 56, 32, 26, 38, 50, 10, 16};

// One mark: the lines plan[first .. first + count - 1].
struct TMark {
    int first = 0, count = 0;
    bool present() const { return count > 0; }
};

TMark addMark(QList<TTextDraw> &plan, const QString &text, const TTextDraw &base, int lineStep, int columns) {
    const int first = int(plan.size());
    addLines(plan, text, base, lineStep, columns);
    return {first, int(plan.size()) - first};
}

// The box a mark's lines cover, with a pixel for the outline and one of
// plate around them.
QRect markBox(const QList<TTextDraw> &plan, const TMark &m, const TTextMeasure &measure) {
    QRect box;
    for (int i = m.first; i < m.first + m.count && i < plan.size(); ++i) {
        const TTextDraw &d = plan[i];
        if (d.Text.isEmpty())
            continue;
        box |= QRect(d.Pos, QSize(qMax(1, measure(d.Family, d.Bold, d.Size, d.Text)), CardLineHeight(d.Size)));
    }
    return box.isEmpty() ? box : box.adjusted(-2, -1, 2, 1);
}

void moveMark(QList<TTextDraw> &plan, const TMark &m, QPoint by) {
    for (int i = m.first; i < m.first + m.count; ++i)
        plan[i].Pos += by;
}

bool overlaps(const QRect &a, const QRect &b) {
    return !a.isEmpty() && !b.isEmpty() && a.intersects(b);
}

// The note between top and bottom (inclusive): at its usual place when that
// is free, else as low as it fits, else smaller, else cut short.
void fitNote(QList<TTextDraw> &plan, const TMark &note, int top, int bottom, const TTextMeasure &measure) {
    if (!note.present())
        return;
    const QStringList lines = [&] {
        QStringList out;
        for (int i = note.first; i < note.first + note.count; ++i)
            out.append(plan[i].Text);
        return out;
    }();
    const int usualY = plan[note.first].Pos.y();
    auto place = [&](int size, int count, int y) {
        for (int i = 0; i < note.count; ++i) {
            TTextDraw &d = plan[note.first + i];
            d.Size = size;
            d.Pos.setY(y + i * (size - 2));
            d.Text = i < count ? lines[i] : QString();
        }
        if (count < int(lines.size()) && count > 0)
            plan[note.first + count - 1].Text += QChar(0x2026);
    };
    auto fits = [&](int count, int y) {
        TMark shown{note.first, count};
        const QRect box = markBox(plan, shown, measure);
        return box.top() >= top && box.bottom() <= bottom;
    };
    for (int size = 12; size >= 8; --size) {
        const int n = int(lines.size());
        place(size, n, usualY);
        if (fits(n, usualY))
            return;
        // Else as low as the room allows.
        const int height = markBox(plan, {note.first, n}, measure).height();
        const int y = bottom - height + 2;
        place(size, n, y);
        if (fits(n, y))
            return;
    }
    // The smallest size: as many lines as the room takes, the last cut short.
    for (int count = int(lines.size()) - 1; count >= 1; --count) {
        place(8, count, top + 1);
        if (fits(count, top + 1))
            return;
    }
    place(8, 0, top + 1);
}

// The longest text of a line that fits the width, cut short with an
// ellipsis; the line as it is when it fits.
QString fitWidth(const TTextDraw &d, const QString &text, int width, const TTextMeasure &measure) {
    if (measure(d.Family, d.Bold, d.Size, text.trimmed()) <= width)
        return text;
    // The longest start that fits, found by halving: a long name is measured
    // a few times, not once per character.
    const QString whole = text.trimmed();
    qsizetype fits = 0, fails = whole.size();
    while (fails - fits > 1) {
        const qsizetype mid = (fits + fails) / 2;
        if (measure(d.Family, d.Bold, d.Size, whole.left(mid) + QChar(0x2026)) > width)
            fails = mid;
        else
            fits = mid;
    }
    return whole.left(fits).trimmed() + QChar(0x2026);
}

// The name above the marks below it (down to bottom): each line inside the
// card's width, the lines closer together when they do not fit, then as many
// as fit, the last cut short. Room is kept for one line of a note waiting
// below while the name keeps two lines.
void fitName(QList<TTextDraw> &plan, const TMark &name, int right, int bottom, bool noteWaits,
             const TTextMeasure &measure) {
    if (!name.present())
        return;
    const int width = right - plan[name.first].Pos.x() - 2;
    for (int i = name.first; i < name.first + name.count; ++i)
        plan[i].Text = fitWidth(plan[i], plan[i].Text, width, measure);
    // A name of more than two lines leaves a waiting note one line.
    const int noteLine = CardLineHeight(8) + 2;
    auto fits = [&](int shown) {
        const int room = noteWaits && shown > 2 ? bottom - noteLine : bottom;
        return markBox(plan, {name.first, shown}, measure).bottom() <= room;
    };
    if (fits(name.count))
        return;
    int y = plan[name.first].Pos.y();
    for (int i = name.first; i < name.first + name.count; ++i) {
        plan[i].Pos.setY(y);
        y += CardLineHeight(plan[i].Size);
    }
    int shown = name.count;
    while (shown > 1 && !fits(shown)) {
        --shown;
        plan[name.first + shown].Text.clear();
        TTextDraw &last = plan[name.first + shown - 1];
        last.Text = fitWidth(last, last.Text.trimmed() + QChar(0x2026), width, measure);
    }
}

} // namespace

QList<TTextDraw> CardOverlay(const TCard &card, const TOverlayOptions &options, const TTextMeasure &measure) {
    QList<TTextDraw> plan;
    const QString arial = QStringLiteral("Arial"), futura = QStringLiteral("Futura");
    const bool loyalty = card.Points.contains(QLatin1String("Loyalty"));
    TMark top, points, counters, note;
    const TMarkFrame &m = options.Upright ? AcrossFrame : UprightFrame;

    if (card.Flipped) {
        const bool untaps = card.Untaps;
        top = addMark(plan, QString::number(options.MorphNumber),
                      draw(arial, true, untaps ? 9 : 19, {m.Left, m.NameTop}, untaps ? OverlayWhite : OverlayDarkYellow,
                           false, 1),
                      10, m.Columns);
    } else {
        // Name, one size per line by its measured width.
        const QStringList lines =
            card.Name.isEmpty() ? QStringList() : WrapCardText(RevertIllegalCharacters(card.Name), m.Columns);
        const QRgb nameColor = !card.Untaps ? OverlayYellow : card.Attacking ? OverlayRed : OverlayWhite;
        top.first = int(plan.size());
        for (int i = 0; i < lines.size(); ++i) {
            TTextDraw d = draw(futura, true, NameDrawSize(measure(futura, true, 10, lines[i])),
                               {m.Left, m.NameTop + 12 * i}, nameColor, !card.DefPic, 2);
            d.Text = lines[i];
            plan.append(d);
        }
        top.count = int(plan.size()) - top.first;
        if (options.ShowLayerNumber)
            addLines(plan, "Layer " + QString::number(options.LayerIndex),
                     draw(arial, false, 10, {m.DebugX, m.LayerY}, OverlayWhite, false, 1), 10, m.Columns);
        if (options.ShowUID)
            addLines(plan, "UID " + QString::number(card.UniqueID),
                     draw(arial, true, 14, {m.DebugX, m.UidY}, OverlayWhite, false, 1), 10, m.Columns);
        if (options.ShowPosition)
            addLines(plan, "X:" + QString::number(card.X) + "Y:" + QString::number(card.Y),
                     draw(arial, true, 14, {m.DebugX, m.PositionY}, OverlayWhite, false, 1), 10, m.Columns);
        if (!loyalty) {
            const int x = card.Points.size() > 4 ? m.PointsXLong : m.PointsX;
            points = addMark(plan, card.Points,
                             card.Attacking ? draw(futura, true, 13, {x, m.PointsY}, OverlayRed, true, 2)
                                            : draw(futura, true, 13, {x, m.PointsY}, OverlayWhite, true, 1),
                             10, m.Columns);
        }
    }

    qint32 count = 0;
    if (!card.Counters.isEmpty() && !(card.Flipped && loyalty) && TryStrToInt(card.Counters, count) && count >= 1) {
        const int y = card.Flipped && !card.Attacking ? m.CountersYFaceDown
                      : card.Counters.size() > 3      ? m.CountersYLong
                                                      : m.CountersY;
        const QRgb color = card.Attacking ? OverlayRed : card.Flipped ? OverlayFaceDownCounters : OverlayWhite;
        counters = addMark(plan, card.Counters, draw(arial, true, 16, {m.Left, y}, color, true, 1), 10, m.Columns);
    }

    if (!card.Flipped && !card.Note.isEmpty())
        note = addMark(plan, card.Note,
                       draw(arial, true, 12, {m.Left, m.NoteY}, card.Attacking ? OverlayRed : OverlayWhite, true, 1),
                       10, m.Columns);

    // Counters and power share the bottom row: power moves right; when that
    // is not enough the counters go below it, as small as the border needs,
    // and failing that above it.
    if (points.present() && counters.present() &&
        overlaps(markBox(plan, points, measure), markBox(plan, counters, measure))) {
        const int room = m.Right - markBox(plan, points, measure).right();
        if (room > 0)
            moveMark(plan, points, {room, 0});
        const QRect p = markBox(plan, points, measure);
        if (overlaps(p, markBox(plan, counters, measure))) {
            const int y = p.bottom() + 2;
            moveMark(plan, counters, {0, y - plan[counters.first].Pos.y()});
            for (int size = 16; size >= 10 && markBox(plan, counters, measure).bottom() > m.Bottom; --size)
                for (int i = counters.first; i < counters.first + counters.count; ++i)
                    plan[i].Size = size;
            const QRect c = markBox(plan, counters, measure);
            if (c.bottom() > m.Bottom || overlaps(p, c)) {
                for (int i = counters.first; i < counters.first + counters.count; ++i)
                    plan[i].Size = 16;
                moveMark(plan, counters, {0, p.top() - 1 - markBox(plan, counters, measure).bottom()});
            }
        }
    }
    int bottom = m.Bottom;
    for (const TMark *m : {&points, &counters})
        if (m->present())
            bottom = qMin(bottom, markBox(plan, *m, measure).top() - 1);
    // A long name keeps above the marks below it and leaves the note a line.
    if (!card.Flipped)
        fitName(plan, top, m.Right, bottom, note.present(), measure);
    const QRect nameBox = top.present() ? markBox(plan, top, measure) : QRect();
    // Lower marks below the name: a counter pushed up must not cover it.
    if (counters.present() && !nameBox.isEmpty()) {
        const QRect c = markBox(plan, counters, measure);
        if (overlaps(c, nameBox))
            moveMark(plan, counters, {0, nameBox.bottom() + 1 - c.top()});
    }
    fitNote(plan, note, nameBox.isEmpty() ? m.FaceTop : nameBox.bottom() + 1, bottom, measure);

    // Each mark's plate goes with its first line that shows.
    for (const TMark *m : {&top, &points, &counters, &note})
        for (int i = m->first; i < m->first + m->count; ++i)
            if (!plan[i].Text.isEmpty()) {
                plan[i].Plate = markBox(plan, *m, measure);
                plan[i].PlateColor = PlateColorFor(plan[i].Color);
                break;
            }
    // Lines the note had no room for are dropped.
    plan.erase(std::remove_if(plan.begin(), plan.end(), [](const TTextDraw &d) { return d.Text.isEmpty(); }),
               plan.end());
    for (TTextDraw &d : plan)
        d.Across = options.Upright;
    return plan;
}

void DrawOverlay(QImage &bitmap, const QList<TTextDraw> &plan) {
    TCardTextCache fonts;
    DrawOverlay(bitmap, plan, fonts);
}

void DrawOverlay(QImage &bitmap, const QList<TTextDraw> &plan, TCardTextCache &fonts) {
    if (plan.isEmpty() || bitmap.isNull())
        return;
    QPainter painter(&bitmap);
    painter.setRenderHint(QPainter::TextAntialiasing);
    painter.setRenderHint(QPainter::Antialiasing);
    // Marks across a tapped card: the bitmap is shown turned a quarter
    // clockwise, so they are drawn turned a quarter the other way.
    if (plan.first().Across) {
        painter.translate(0, bitmap.height());
        painter.rotate(-90);
    }
    // Plates first, so that no plate hides a text of another mark.
    painter.setPen(Qt::NoPen);
    for (const TTextDraw &d : plan)
        if (!d.Plate.isEmpty()) {
            painter.setBrush(QColor::fromRgba(d.PlateColor));
            painter.drawRoundedRect(QRectF(d.Plate), 2, 2);
        }
    painter.setBrush(Qt::NoBrush);
    for (const TTextDraw &d : plan) {
        painter.setFont(fonts.Font(d.Family, d.Bold, d.Size));
        const int ascent = fonts.Ascent(d.Family, d.Bold, d.Size);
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
