/*
 * Decodes a picture file into a widget, paints it at its own size or stretched over the widget,
 * and turns mouse events into signals that carry the sender. Loading goes through SetPicture, so a
 * failed load replaces the old picture with a null one, which paints nothing.
 */
#include "ImageControl.h"

#include "platform/PictureFile.h"

#include <QMouseEvent>
#include <QPainter>

TImageControl::TImageControl(QWidget *parent) : QWidget(parent) {}

bool TImageControl::LoadFromFile(const QString &fileName) {
    const QImage image = DecodePictureFile(fileName);
    SetPicture(image);
    return !image.isNull();
}

void TImageControl::SetPicture(const QImage &picture) {
    Picture = picture;
    // A null picture leaves the widget at the size it has.
    if (AutoSize && !Picture.isNull())
        resize(Picture.size());
    update();
}

void TImageControl::paintEvent(QPaintEvent *) {
    if (Picture.isNull())
        return;
    QPainter painter(this);
    if (Stretch)
        painter.drawImage(rect(), Picture);
    else
        painter.drawImage(0, 0, Picture);
}

void TImageControl::mousePressEvent(QMouseEvent *e) {
    emit MouseDown(this, e->button(), e->modifiers(), int(e->position().x()), int(e->position().y()));
}

void TImageControl::mouseReleaseEvent(QMouseEvent *e) {
    emit MouseUp(this, e->button(), e->modifiers(), int(e->position().x()), int(e->position().y()));
}

void TImageControl::mouseDoubleClickEvent(QMouseEvent *) { emit DoubleClick(this); }
