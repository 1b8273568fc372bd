#pragma once
// Whether a picture of a widget shows something drawn in a band of rows.
#include <QImage>

// Something dark (text, a line) is drawn between the rows from and to.
inline bool InkBetween(const QImage &picture, int from, int to) {
    for (int y = qMax(0, from); y < qMin(to, picture.height()); ++y)
        for (int x = 0; x < picture.width(); ++x)
            if (qGray(picture.pixel(x, y)) < 100)
                return true;
    return false;
}
