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
    // DrawOverlay on a copy of bitmap.
    QImage WithOverlay(const QImage &bitmap, const QList<TTextDraw> &plan);
    // A default picture file as LoadDefaultPicture reads it.
    QImage DefaultPicture(const QString &path);
    // Forgets everything (a new table, pictures that may have changed on disk).
    // The fonts and text widths stay: they do not depend on the table.
    void Clear();

    TCardTextCache Texts;

private:
    struct Made {
        QImage source; // kept, so that no other image takes its cache key
        QImage mask;
        QImage result;
    };
    void makeRoom();

    QHash<QByteArray, Made> made_;
    QHash<QString, QImage> defaults_;
};
