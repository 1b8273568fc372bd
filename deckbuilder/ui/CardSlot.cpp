/*
 * Paints a card slot and the drag strip inside it, and turns mouse events into signals. A slot
 * stores what it is given and repaints later through update(), showing the card's name until a
 * face has been set. The strip keeps no drag state and only passes on pointer positions.
 */
#include "CardSlot.h"

#include <QMouseEvent>
#include <QPainter>

namespace quillmarch {

TCardSlot::TCardSlot(QWidget *parent) : QFrame(parent) {
    setFrameShape(QFrame::Box);
}

void TCardSlot::Display(const QString &card, const QString &cardSet) {
    card_ = card;
    cardSet_ = cardSet;
    ++displays_;
    update();
}

void TCardSlot::SetFace(const QImage &face) {
    face_ = face;
    update();
}

void TCardSlot::mouseReleaseEvent(QMouseEvent *event) {
    // A release outside the slot does not count, so a click can be called off by dragging away.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
        emit Clicked();
}

void TCardSlot::paintEvent(QPaintEvent *event) {
    QFrame::paintEvent(event);
    QPainter p(this);
    if (!face_.isNull()) {
        p.drawImage(0, 0, face_);
        return;
    }
    p.fillRect(rect().adjusted(1, 1, -1, -1), QColor(40, 40, 48));
    p.setPen(QColor(220, 220, 220));
    // The set is added only when known: "Forest (ABC)", or just "Forest".
    p.drawText(rect().adjusted(8, 8, -8, -8), Qt::AlignCenter | Qt::TextWordWrap,
               card_ + (cardSet_.isEmpty() ? QString() : " (" + cardSet_ + ")"));
}

TSplitterImage::TSplitterImage(QWidget *parent) : QWidget(parent) {
    setCursor(Qt::SplitHCursor);
}

// The strip's mouse handlers do not call the base class, which would ignore the event and pass it
// on to the slot, where the release ending a drag would count as a click.
void TSplitterImage::mousePressEvent(QMouseEvent *event) {
    const QPoint p = event->position().toPoint();
    emit Pressed(p.x(), p.y());
}

void TSplitterImage::mouseMoveEvent(QMouseEvent *event) {
    const QPoint p = event->position().toPoint();
    emit Moved(p.x(), p.y());
}

void TSplitterImage::mouseReleaseEvent(QMouseEvent *event) {
    const QPoint p = event->position().toPoint();
    emit Released(p.x(), p.y());
}

void TSplitterImage::paintEvent(QPaintEvent *) {
    // The strip lies over the card's right edge: only a grip in the face's
    // outer border marks it, so the card stays whole.
    QPainter p(this);
    p.setPen(QColor(150, 150, 160));
    // On a strip 22 wide x is 18, so the two grip lines stand at 16 and 19.
    const int x = width() - GripInset;
    p.drawLine(x - 2, height() / 2 - 12, x - 2, height() / 2 + 12);
    p.drawLine(x + 1, height() / 2 - 12, x + 1, height() / 2 + 12);
}

} // namespace quillmarch
