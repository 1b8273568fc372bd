#pragma once
// The small texts written on a card bitmap: name, power and toughness,
// counters, note, face-down number and the debug marks. The plan of what to
// draw is worked out apart from the drawing, so it can be checked without
// depending on the fonts a machine has.
#include "core/TableRecords.h"

#include <QFont>
#include <QHash>
#include <QImage>
#include <QList>
#include <QPoint>
#include <QRect>
#include <QString>

#include <functional>

// Index of the first character of text at or after from that is one of chars,
// or -1.
int StrCharPos(const QString &text, const QString &chars, int from = 0);
// Inserts breakText where the line passes maxColumn, after a break character;
// a word longer than maxColumn is never split.
QString WrapText2(const QString &line, const QString &breakText, const QString &breakChars, int maxColumn);
// The card texts' wrapping: at tab, blank, "-" and "." after 10 columns
// (more across a tapped card).
QStringList WrapCardText(const QString &text, int columns = 10);

// Size a name line is drawn at, from its width at 10 points.
int NameDrawSize(int widthAtTen);

struct TTextDraw {
    QString Text;
    QPoint Pos; // top left corner
    QString Family;
    bool Bold = false;
    int Size = 10; // points, drawn as pixels
    QRgb Color = 0xFFFFFFFF;
    bool Outline = false;
    int Antialias = 1;
    // A plate behind the whole mark, so that it reads on any picture; set on
    // the mark's first line only (empty on the others and on debug marks).
    QRect Plate;
    QRgb PlateColor = 0;
    // Laid out across a card lying tapped, 111 x 80, and drawn turned so
    // that it reads upright there.
    bool Across = false;
    bool operator==(const TTextDraw &) const = default;
};

struct TOverlayOptions {
    bool ShowLayerNumber = false;
    bool ShowUID = false;
    bool ShowPosition = false;
    int LayerIndex = 0;
    int MorphNumber = 0; // face-down number of the card
    // The card lies tapped: its marks go across it and read upright.
    bool Upright = false;
};

// A card font by its desktop name (a near substitute where it is missing),
// sized in pixels so that text looks the same on every screen.
QFont CardFont(const QString &family, bool bold, int pixelSize);

// Width in pixels of text in a font.
using TTextMeasure = std::function<int(const QString &family, bool bold, int size, const QString &text)>;
int MeasureCardText(const QString &family, bool bold, int size, const QString &text);
// Height of a line of text at a size: ascent and descent of the card fonts,
// the substitutes included.
int CardLineHeight(int size);
// The plate colour behind text of a colour: dark behind light text, light
// behind dark text, opaque enough that the card's picture does not show
// through.
QRgb PlateColorFor(QRgb text);

// Colours of the overlay.
inline constexpr QRgb OverlayWhite = 0xFFFFFFFF;
inline constexpr QRgb OverlayYellow = 0xFFF7F300;
inline constexpr QRgb OverlayRed = 0xFFFF0000;
inline constexpr QRgb OverlayDarkYellow = 0xFFC0C000;
inline constexpr QRgb OverlayFaceDownCounters = 0xF0000000;
inline constexpr QRgb OverlayOutline = 0xFF000000;
inline constexpr QRgb PlateDark = 0xF0000000;
inline constexpr QRgb PlateLight = 0xF0FFFFFF;

// Card fonts and the widths of texts in them, kept by one table: its cards
// measure the same few texts in the same few fonts over and over, and looking
// a font up and shaping a text cost more than the rest of a card's drawing.
class TCardTextCache {
public:
    const QFont &Font(const QString &family, bool bold, int size);
    int Ascent(const QString &family, bool bold, int size);
    // MeasureCardText, remembered.
    int Measure(const QString &family, bool bold, int size, const QString &text);
    TTextMeasure Measurer() {
        return [this](const QString &family, bool bold, int size, const QString &text) {
            return Measure(family, bold, size, text);
        };
    }

private:
    struct Face {
        QFont font;
        int ascent = 0;
        QHash<QString, int> widths;
    };
    Face &face(const QString &family, bool bold, int size);

    QHash<QString, Face> faces_;
    qsizetype widthCount_ = 0;
};

// What the overlay of a card draws, in order. A counters text that is not a
// whole number is left out; everything else is still drawn. The marks keep
// their usual places unless they would cover one another: then power and
// toughness move right, counters above them, and the note between the name
// and them, smaller or cut short with an ellipsis when it has no room.
QList<TTextDraw> CardOverlay(const TCard &card, const TOverlayOptions &options,
                             const TTextMeasure &measure = MeasureCardText);
// Draws the plan onto a card bitmap.
void DrawOverlay(QImage &bitmap, const QList<TTextDraw> &plan);
void DrawOverlay(QImage &bitmap, const QList<TTextDraw> &plan, TCardTextCache &fonts);
