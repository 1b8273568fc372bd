#pragma once
// Pointer tests: explicit mouse events on real offscreen images, and the
// commands a table sent (read back from its game log).
#include "TableFixture.h"
#include "actions/ui/zones/ExileViewer.h"
#include "actions/ui/zones/GraveyardViewer.h"
#include "actions/ui/zones/LibraryViewer.h"
#include "actions/ui/zones/OpponentExileViewer.h"
#include "actions/ui/zones/OpponentGraveyardViewer.h"
#include "actions/ui/zones/OpponentHandViewer.h"
#include "actions/ui/zones/OpponentLibraryViewer.h"
#include "actions/ui/zones/SideboardViewer.h"
#include "support/TwoTables.h"

#include <QAction>
#include <QCoreApplication>
#include <QMouseEvent>

// Where a viewer's grid shows a point near a card's own position: on that
// card's slot, as far from its centre as the point is from the position.
inline QPoint shownAt(const TLayeredImage *image, QPoint pos) {
    int best = -1;
    double distance = 0;
    for (int i = 0; i < image->LayerCount(); ++i) {
        QPointF center;
        if (!image->SlotCenter(i, center))
            continue;
        const QPointF d = QPointF(pos) - image->Layer(i).Position;
        if (qAbs(d.x()) > 25 || qAbs(d.y()) > 20)
            continue;
        const double here = d.x() * d.x() + d.y() * d.y();
        if (best < 0 || here <= distance) {
            best = i;
            distance = here;
        }
    }
    QPointF center;
    if (best < 0 || !image->SlotCenter(best, center))
        return pos;
    return (center + (QPointF(pos) - image->Layer(best).Position)).toPoint();
}

// On a layered image pos is a point of the image, which a viewer window may
// show in its grid: the event comes where the window shows that point.
inline void mouseEvent(QWidget *w, QEvent::Type type, QPoint pos, Qt::MouseButton button, Qt::MouseButtons buttons,
                       Qt::KeyboardModifiers mods = Qt::NoModifier) {
    if (auto *image = qobject_cast<TLayeredImage *>(w))
        pos = shownAt(image, pos);
    QMouseEvent e(type, QPointF(pos), QPointF(w->mapToGlobal(pos)), button, buttons, mods);
    QCoreApplication::sendEvent(w, &e);
}
inline void press(QWidget *w, QPoint p, Qt::MouseButton b = Qt::LeftButton, Qt::KeyboardModifiers m = Qt::NoModifier) {
    mouseEvent(w, QEvent::MouseButtonPress, p, b, b, m);
}
// A move with the left button held (or none).
inline void drag(QWidget *w, QPoint p, bool held = true, Qt::KeyboardModifiers m = Qt::NoModifier) {
    mouseEvent(w, QEvent::MouseMove, p, Qt::NoButton, held ? Qt::LeftButton : Qt::NoButton, m);
}
// Where a point of one widget lies in another's coordinates.
inline QPoint over(QWidget *from, QWidget *to, QPoint p) {
    return from->mapFromGlobal(to->mapToGlobal(p));
}
inline void release(QWidget *w, QPoint p, Qt::MouseButton b = Qt::LeftButton) {
    mouseEvent(w, QEvent::MouseButtonRelease, p, b, Qt::NoButton);
}

struct PointerTable : TableFixture {
    int logMark = 0;

    // shown: the main window is shown first (which resets the table), so
    // that drags find their targets on the screen.
    explicit PointerTable(bool shown = false) {
        if (shown) {
            f.show();
            f.FormResize();
        }
        f.SnaptoGrid->setChecked(false);
        f.miAutoarrangeHand->setChecked(false);
        picture("Bear", QColor(0, 160, 0));
        mark();
    }
    void mark() { logMark = int(GameLogLines(temp).size()); }
    // Commands sent since the last mark (chat commands left out unless asked).
    QStringList sent(bool withChat = false) {
        QStringList out;
        const QStringList lines = GameLogLines(temp);
        for (int i = logMark; i < lines.size(); ++i)
            if (!lines[i].isEmpty() && (withChat || !lines[i].startsWith("Chat|")))
                out.append(lines[i]);
        return out;
    }
    // A card of the local player's record; controller and owner as given.
    void card(TLayeredImage *image, int z, qint32 uid, int x, int y, qint32 controller = 0, qint32 owner = 0,
              bool flipped = false) {
        f.CreateCard(image, x, y, "Bear", uid, false, flipped, QString(), owner, zone(z), true, "M10", controller,
                     QString(), QString(), false, QString(), QString());
    }
    bool paired(TLayeredImage *image, const TDeck &deck) { return image->LayerCount() == deck.Self.size(); }
    QStringList chat() {
        const QStringList lines = ChatLines(f);
        return lines == QStringList{QString()} ? QStringList() : lines;
    }
};
