#pragma once
// A card face as a display list: the layers (pictures with place and opacity)
// and the texts drawn onto the frame picture, computed from the slot's size
// and the card's fields. Painting the list is TCardFacePainter's work.
#include "deckbuilder/CardReader.h"

#include <QColor>
#include <QList>
#include <QPoint>
#include <QRect>
#include <QString>
#include <QStringList>

namespace quillmarch {

// The special card name that stands for the game's logo.
inline const QString LogoCard = QStringLiteral("TessaroldeLogo");

// The set codes of a "Sets" field as the sets list shows them: the last three
// characters, then five fewer, and so on; so the last code comes first.
QStringList SetCodes(const QByteArray &sets);

// Whether a custom picture of this set gets the white border.
bool IsWhiteBorderSet(const QString &set);

struct TFaceText {
    enum Placing { Centred, Box, BoxBottom };
    QString Text;
    int PixelSize = 11;
    bool Bold = false;
    bool Grey = false; // else the button-text colour
    Placing Place = Centred;
    QPoint Anchor; // Centred: centre x, top y
    QRect Rect;    // Box, BoxBottom: from its top-left to its bottom-right corner
};

struct TFaceLayer {
    QString Name;           // "Background", "Border", "CustomPicture", "DefaultPicture", "Gloss"
    QString Picture;        // file to draw; empty for the background fill
    QRect Rect;             // place and size in the slot
    int Opacity = 255;      // of 255
    bool Stretch = false;   // fine stretching (the border) rather than best-quality resampling
    QList<TFaceText> Texts; // drawn onto the picture, in its own pixels, before it is placed
};

struct TCardFace {
    bool Drawn = false; // false: nothing to draw, the slot keeps its face
    QList<TFaceLayer> Layers;
};

struct TFaceRequest {
    int Width = 0, Height = 0;
    QString GameName;
    QString Card;           // card name
    QString CardSet;        // requested printing
    QString GuiFolder;      // Games/<game>/GUI/, ending in "/"
    QString DatabaseFolder; // Games/<game>/Database/, ending in "/"
    QString CustomPictures; // ends in "/"
    bool CustomPicturesDisabled = false;
};

// The custom picture for a request, or "" when none is to be used.
QString CustomPicture(const TFaceRequest &request);

// The face: custom picture in its border, or composed from the card file.
TCardFace ComposeFace(const TFaceRequest &request);
// The composed face over an already read card file (exposed for tests).
TCardFace ComposeFace(const TFaceRequest &request, const TCardFile &card);

} // namespace quillmarch
