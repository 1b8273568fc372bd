#pragma once
// The large card preview: where its pictures go, which frame a set gets, and
// the texts of a card drawn from its database entry. The composition is a
// plain image, so it is built and checked without the panel.
#include <QColor>
#include <QImage>
#include <QList>
#include <QRect>
#include <QString>

#include <functional>

// Old core sets printed with a white frame.
bool IsWhiteBorderSet(const QString &setCode);
// Opacity (0-255) of the gloss layer for the 0-100 setting: taken as it is.
int GlossOpacity(int glossLevel);
// Place of the card's picture: inset in the frame, or the whole panel.
QRect PreviewPictureRect(int w, int h, bool inset);

enum class TPreviewAlign { CentredTop, LeftTop, LeftBottom };

struct TPreviewText {
    QString Text;
    QRect Box; // for CentredTop: centre x = Box's centre, top = Box's top
    int PixelSize = 11;
    bool Bold = false;
    QColor Color;
    TPreviewAlign Align = TPreviewAlign::LeftTop;
};

// A database field of the card ("" when the card has no file, " " when it
// lacks the field).
using TCardField = std::function<QString(const QString &field)>;

// The texts drawn on the default picture of a card, in drawing order.
QList<TPreviewText> PreviewTexts(int w, int h, const QString &gameName, const QString &displayName,
                                 const TCardField &field, const QString &rulesText, const QColor &textColor);
void DrawPreviewTexts(QImage &picture, const QList<TPreviewText> &texts);

struct TPreviewLayers {
    QImage Background; // scaled to the panel
    QImage Border;     // scaled to the panel
    QImage Picture;    // already scaled to PictureRect
    QRect PictureRect;
    QImage Gloss; // scaled to round(0.69 W) x H
    int GlossOpacity = 0;
};
// Background, frame, picture and gloss flattened into one W x H image. A
// picture that could not be loaded (null) leaves its layer out.
QImage ComposePreview(int w, int h, const TPreviewLayers &layers);
// A picture scaled with the best filter; null stays null.
QImage ScaledPicture(const QImage &picture, QSize size);
