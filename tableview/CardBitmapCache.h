#pragma once
// Card bitmaps already made, by what they were made from. A table holds many
// equal cards (lands, tokens, a saved game's whole library): each picture is
// loaded, masked and written on once, and the layers share the result until
// one of them is changed.
#include "CardText.h"

#include <QHash>
#include <QImage>
#include <QList>
#include <QString>

class TCardBitmapCache {
public:
    // IntensityToAlpha on a card-format copy of bitmap.
    QImage Masked(const QImage &bitmap, const QImage &mask);
    // The card's texts (CardOverlay, DrawOverlay) on a copy of bitmap: worked
    // out and drawn once for all the cards that show alike.
    QImage WithCardTexts(const QImage &bitmap, const TCard &card, const TOverlayOptions &options);
    // A default picture file as LoadDefaultPicture reads it.
    QImage DefaultPicture(const QString &path);
    // Forgets everything (a new table, pictures that may have changed on disk).
    void Clear();

private:
    struct Made {
        QImage source; // kept, so that no other image takes its cache key
        QImage mask;
        QImage result;
    };
    void makeRoom();
    // MeasureCardText, worked out once per font and text.
    int TextWidth(const QString &family, bool bold, int size, const QString &text);

    QHash<QByteArray, Made> made_;
    QHash<QString, QImage> defaults_;
    QHash<QString, int> widths_;
    QHash<QString, QList<TTextDraw>> plans_;
};
