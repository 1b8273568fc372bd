/*
 * Draws a label's text centred on a rounded plate and resizes the widget to fit whenever the text
 * is set.
 */
#include "CountLabel.h"

#include <QPainter>

// The base setText is not virtual, so a call through a QLabel pointer would skip the resize.
void TCountLabel::setText(const QString &text) {
    QLabel::setText(text);
    adjustSize();
}

QSize TCountLabel::sizeHint() const {
    if (text().isEmpty())
        return QLabel::sizeHint();
    // A little room around the digits for the plate to show.
    return QLabel::sizeHint() + QSize(4, 0);
}

void TCountLabel::paintEvent(QPaintEvent *) {
    // Without this an empty count would still show a bare plate.
    if (text().isEmpty())
        return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(PlateColor());
    painter.drawRoundedRect(QRectF(rect()), 3, 3);
    painter.setRenderHint(QPainter::TextAntialiasing);
    painter.setPen(palette().color(QPalette::WindowText));
    painter.setFont(font());
    painter.drawText(rect(), Qt::AlignCenter, text());
}
