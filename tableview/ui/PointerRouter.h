#pragma once
// Hands the pointer events of the zone images and the own pile icons to the
// main window's handlers, and runs the drags between them: drag-over on the
// control under the pointer (the source included), a drop only where the last
// drag-over accepted, and the source's end-drag always last.
#include <QList>
#include <QObject>
#include <QPoint>
#include <QPointer>
#include <QWidget>

class TForm1;
class TImageControl;
class TLayeredImage;

class TPointerRouter : public QObject {
    Q_OBJECT
public:
    explicit TPointerRouter(TForm1 &form);

    // An image of the main window (its presses go through TImage32MouseDown).
    void WatchTableImage(TLayeredImage *image);
    // A zone viewer's image: presses go to CardMouseDown with the image's own
    // zone; right presses only where forwardsRightPress is set.
    void WatchViewerImage(TLayeredImage *image, bool forwardsRightPress);
    // An own pile icon: press, move (hint and drag), double-click, drop target.
    void WatchPileIcon(TImageControl *icon);
    // Presses only (the pile popup).
    void WatchPopupIcon(TImageControl *icon);

    // Starts a drag from source; the pointer events that the source keeps
    // receiving drive it from now on.
    void BeginDrag(QWidget *source);
    bool Dragging() const { return dragging_; }
    QWidget *DragSource() const { return source_; }

    // The drag steps, by screen position (tests call them as the events would).
    void DragMoveTo(const QPoint &global);
    void DragDropAt(const QPoint &global);

    // The keys held at the latest pointer event.
    Qt::KeyboardModifiers Modifiers() const { return modifiers_; }
    void SetModifiers(Qt::KeyboardModifiers modifiers) { modifiers_ = modifiers; }

    // The zone image or pile icon under a screen position, or null.
    QWidget *TargetAt(const QPoint &global) const;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    struct TWatched {
        QPointer<QWidget> widget;
        enum Kind { TableImage, ViewerImage, PileIcon, PopupIcon } kind;
        bool forwardsRightPress = false;
    };
    const TWatched *find(const QObject *object) const;
    void dragOver(QWidget *target, const QPoint &global);
    void endDrag();

    TForm1 &form_;
    QList<TWatched> watched_;
    bool dragging_ = false;
    QPointer<QWidget> source_;
    QPointer<QWidget> lastTarget_;
    bool lastAccept_ = false;
    Qt::KeyboardModifiers modifiers_ = Qt::NoModifier;
};
