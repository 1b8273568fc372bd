/*
 * Turns the mouse events of registered widgets into calls on the main form's handlers. The Watch
 * methods record a widget with its kind and install the event filter; eventFilter looks the widget
 * up, and the kind picks the handlers. BeginDrag switches to a second mode: events of the source
 * widget then feed DragMoveTo and DragDropAt, and events of the other watched widgets are
 * swallowed, until endDrag clears the state. The form's event handlers are called inside
 * form_.Guarded.
 */
#include "PointerRouter.h"

#include "core/ui/MainUnit.h"
#include "platform/ui/ImageControl.h"
#include "platform/ui/LayeredImage.h"

#include <QMouseEvent>
#include <QWidget>

#include <cmath>

TPointerRouter::TPointerRouter(TForm1 &form) : QObject(&form), form_(form) {}

void TPointerRouter::WatchTableImage(TLayeredImage *image) {
    watched_.append({image, TWatched::TableImage, true});
    image->setMouseTracking(true); // moves without a button show the preview
    image->installEventFilter(this);
}

void TPointerRouter::WatchViewerImage(TLayeredImage *image, bool forwardsRightPress) {
    // The third value counts for viewer images alone; eventFilter does not read it for the other
    // kinds, which simply store true.
    watched_.append({image, TWatched::ViewerImage, forwardsRightPress});
    image->setMouseTracking(true);
    image->installEventFilter(this);
}

void TPointerRouter::WatchPileIcon(TImageControl *icon) {
    watched_.append({icon, TWatched::PileIcon, true});
    icon->setMouseTracking(true); // the hint follows the pointer
    icon->installEventFilter(this);
}

void TPointerRouter::WatchPopupIcon(TImageControl *icon) {
    watched_.append({icon, TWatched::PopupIcon, true});
    icon->installEventFilter(this);
}

// An entry whose widget was destroyed holds a null QPointer and so matches no object. The result
// points into watched_ and holds only until that list next changes.
const TPointerRouter::TWatched *TPointerRouter::find(const QObject *object) const {
    for (const TWatched &w : watched_)
        if (w.widget == object)
            return &w;
    return nullptr;
}

// Popup icons are not among the kinds searched, so they are never a drop target. Within one kind
// the widget registered first wins.
QWidget *TPointerRouter::TargetAt(const QPoint &global) const {
    // The viewers stay on top of the main window, and the pile icons lie on
    // the own table's image: look in that order.
    for (auto kind : {TWatched::ViewerImage, TWatched::PileIcon, TWatched::TableImage})
        for (const TWatched &w : watched_) {
            QWidget *widget = w.widget;
            if (w.kind != kind || !widget || !widget->isVisible())
                continue;
            // The rectangle is built in screen coordinates and excludes the far edges: a widget 50
            // wide whose corner is at x = 100 covers 100 to 149.
            if (QRect(widget->mapToGlobal(QPoint(0, 0)), widget->size()).contains(global))
                return widget;
        }
    return nullptr;
}

void TPointerRouter::BeginDrag(QWidget *source) {
    dragging_ = true;
    source_ = source;
    // With no last target, a drop that comes before any move still asks its target through
    // dragOver first.
    lastTarget_ = nullptr;
    lastAccept_ = false;
    form_.IconDragFace = TForm1::TIconDragFace::Undecided;
}

void TPointerRouter::dragOver(QWidget *target, const QPoint &global) {
    lastTarget_ = target;
    // Refusal is stored before the handler runs, so a handler that throws leaves the target
    // refusing the drop.
    lastAccept_ = false;
    if (!target)
        return;
    const QPoint local = target->mapFromGlobal(global);
    bool accept = true; // a control with a drag-over handler accepts unless told otherwise
    if (auto *image = qobject_cast<TLayeredImage *>(target))
        form_.TImage32DragCard(image, source_, local.x(), local.y(), accept);
    else if (auto *icon = qobject_cast<TImageControl *>(target))
        form_.TImageDragOver(icon, source_, accept);
    lastAccept_ = accept;
}

void TPointerRouter::DragMoveTo(const QPoint &global) {
    if (!dragging_)
        return;
    form_.Guarded([&] { dragOver(TargetAt(global), global); });
}

void TPointerRouter::DragDropAt(const QPoint &global) {
    if (!dragging_)
        return;
    form_.Guarded([&] {
        QWidget *target = TargetAt(global);
        // The release can land on a widget that no move has reached yet, so that widget is asked
        // now. On an unchanged target the answer to the latest move stands, even if the pointer
        // has shifted within it.
        if (target != lastTarget_)
            dragOver(target, global);
        if (target && lastAccept_) {
            const QPoint local = target->mapFromGlobal(global);
            if (auto *image = qobject_cast<TLayeredImage *>(target))
                form_.TImage32DragDrop(image, source_, local.x(), local.y());
            else if (auto *icon = qobject_cast<TImageControl *>(target))
                form_.TImageDragDrop(icon, source_, local.x(), local.y());
        }
    });
    endDrag();
}

void TPointerRouter::endDrag() {
    // The source is copied and the state cleared before the form is told, so Dragging() is already
    // false inside the end-drag handler. A source destroyed during the drag arrives here as null
    // and takes the TImage32EndDrag branch.
    QWidget *source = source_;
    dragging_ = false;
    source_ = nullptr;
    lastTarget_ = nullptr;
    form_.Guarded([&] {
        if (qobject_cast<TImageControl *>(source))
            form_.TImageEndDrag(source);
        else
            form_.TImage32EndDrag(source);
    });
    form_.IconDragFace = TForm1::TIconDragFace::Undecided;
}

bool TPointerRouter::eventFilter(QObject *watched, QEvent *event) {
    const QEvent::Type type = event->type();
    if (type != QEvent::MouseButtonPress && type != QEvent::MouseMove && type != QEvent::MouseButtonRelease &&
        type != QEvent::MouseButtonDblClick)
        return QObject::eventFilter(watched, event);
    const TWatched *w = find(watched);
    if (!w)
        return QObject::eventFilter(watched, event);
    auto *m = static_cast<QMouseEvent *>(event);
    // Stored before any handler runs, so Modifiers() already answers for this event.
    modifiers_ = m->modifiers();
    const QPoint global = m->globalPosition().toPoint();
    // Rounding down keeps a position just left of or above the widget negative: -0.5 becomes -1,
    // where a plain cast would give 0, a point inside.
    const qint32 x = qint32(std::floor(m->position().x()));
    const qint32 y = qint32(std::floor(m->position().y()));

    // While a drag runs, the source keeps the pointer: its moves and its
    // release drive the drag. A move without the button is a release missed.
    if (dragging_ && watched == source_) {
        if (type == QEvent::MouseMove && (m->buttons() & Qt::LeftButton))
            DragMoveTo(global);
        else if (type == QEvent::MouseButtonRelease || type == QEvent::MouseMove)
            DragDropAt(global);
        return true;
    }
    if (dragging_)
        return true;

    // The second press of a double-click is a press too, before the double-click.
    const bool press = type == QEvent::MouseButtonPress || type == QEvent::MouseButtonDblClick;
    switch (w->kind) {
    case TWatched::TableImage: {
        auto *image = static_cast<TLayeredImage *>(w->widget.data());
        form_.Guarded([&] {
            // A double-click grabs nothing: the first press did; it only
            // taps or plays the card (an arrow being drawn takes it as a press).
            if (type == QEvent::MouseButtonDblClick && m->button() == Qt::LeftButton && !form_.PerformingArrow) {
                // This branch bypasses TImage32MouseDown, and TImage32DblClick receives only the
                // image, so the position is handed over separately.
                form_.GrabMouseXY(x, y);
                form_.TImage32DblClick(image);
            } else if (press)
                form_.TImage32MouseDown(image, m->button(), m->modifiers(), x, y);
            else if (type == QEvent::MouseMove)
                form_.TImage32MouseMove(image, m->buttons(), m->modifiers(), x, y);
            else
                form_.TImage32MouseUp(image, m->button(), m->buttons(), m->modifiers(), x, y);
        });
        // The double-click on a card (tap, play) is handled apart from the press.
        return true;
    }
    case TWatched::ViewerImage: {
        auto *image = static_cast<TLayeredImage *>(w->widget.data());
        form_.Guarded([&] {
            if (press) {
                // Only the right button depends on the flag; the other buttons always pass. An
                // image for which ImageZone finds no zone ignores the press.
                if (m->button() != Qt::RightButton || w->forwardsRightPress)
                    if (TDeck *zone = form_.ImageZone(image))
                        form_.CardMouseDown(image, x, y, *zone);
            } else if (type == QEvent::MouseMove) {
                qint32 mx = x, my = y;
                if (TDeck *zone = form_.ImageZone(image))
                    form_.CardMove(image, mx, my, m->buttons(), *zone);
            } else {
                form_.TImage32MouseUp(image, m->button(), m->buttons(), m->modifiers(), x, y);
            }
        });
        return true;
    }
    // A pile icon consumes all four event types, even a release, which calls nothing. A popup icon
    // consumes just the plain press; its moves, releases and double-clicks go on to the widget
    // itself.
    case TWatched::PileIcon:
    case TWatched::PopupIcon: {
        auto *icon = static_cast<TImageControl *>(w->widget.data());
        form_.Guarded([&] {
            if (type == QEvent::MouseButtonPress)
                form_.iGraveMouseDown(icon, m->button(), m->modifiers(), x, y);
            else if (type == QEvent::MouseButtonDblClick && w->kind == TWatched::PileIcon)
                form_.TImageDblClick(icon);
            else if (type == QEvent::MouseMove && w->kind == TWatched::PileIcon)
                form_.iGraveMouseMove(icon, m->buttons(), x, y);
        });
        // The opponent's graveyard icon keeps its own double-click.
        return w->kind == TWatched::PileIcon || type == QEvent::MouseButtonPress;
    }
    }
    return QObject::eventFilter(watched, event);
}
