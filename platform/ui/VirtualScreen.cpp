/*
 * Keeps a bitmap that RedrawBitmap fits to the widget and passes to the Redraw signal. Painting
 * only copies it over black, so new content or a new size needs another RedrawBitmap.
 */
#include "VirtualScreen.h"

#include <QMouseEvent>
#include <QPainter>

TVirtualScreen::TVirtualScreen(QWidget *parent) : QWidget(parent) {
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void TVirtualScreen::RedrawBitmap() {
    if (Bitmap.size() != size()) {
        // A widget 0 pixels wide still gets a bitmap 1 pixel wide, since an empty QImage cannot be
        // painted on.
        Bitmap = QImage(size().expandedTo(QSize(1, 1)), QImage::Format_ARGB32_Premultiplied);
        Bitmap.fill(Qt::black);
    }
    emit Redraw(this, Bitmap);
    update();
}

void TVirtualScreen::paintEvent(QPaintEvent *) {
    QPainter painter(this);
    painter.fillRect(rect(), Qt::black);
    if (!Bitmap.isNull())
        painter.drawImage(0, 0, Bitmap);
}

void TVirtualScreen::mousePressEvent(QMouseEvent *event) {
    pressed_ = event->button() == Qt::LeftButton;
    QWidget::mousePressEvent(event);
}

void TVirtualScreen::mouseReleaseEvent(QMouseEvent *event) {
    // A click needs the left button pressed and released inside the widget; MouseUp is emitted
    // before it.
    const bool click = pressed_ && event->button() == Qt::LeftButton && rect().contains(event->position().toPoint());
    pressed_ = false;
    emit MouseUp(this, event->button(), int(event->position().x()), int(event->position().y()));
    if (click)
        emit Click(this);
}
