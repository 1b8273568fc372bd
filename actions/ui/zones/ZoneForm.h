#pragma once
// A window that shows one zone in one layered image. It stays on top of the
// program's other windows and opens where the screen shows it, a little
// apart from the other viewers open. It shows whole cards in a grid read
// from the top left: a pile's top card first, a hand from left to right.
// A larger window takes more columns, and larger cards once all fit; a pile
// too large for the window scrolls. The cards' own positions, which the peer
// shares, are not changed for this: the grid is the window's own.
#include "actions/ViewerGrid.h"
#include "core/ui/Form.h"

#include <QList>
#include <QPoint>
#include <QSize>

class QScrollBar;
class QTimer;
class TLayeredImage;

class TZoneForm : public TForm {
    Q_OBJECT
public:
    TZoneForm(TInstance &app, const QString &name, const QString &caption, int clientWidth, int clientHeight,
              const QString &imageName, int zone, const QString &helpKeyword);

    TLayeredImage *Image;
    QScrollBar *Scroll;

    // The width the pile's columns give the window in the shared layout
    // (80 for one column, 50 more per column); sent to the peer as it is.
    int PileWidth;
    void SetPileWidth(int width);
    // Places the zone's cards anew for the window's size and scroll.
    void LayOutCards();
    // The grid the cards stand in, and the layer shown in each slot.
    const TViewerGrid &Grid() const { return grid_; }
    const QList<int> &ShownLayers() const { return shown_; }
    // Where a card dropped at an image point enters the pile: just above
    // (shown just before) the card it is dropped on; past the last card, at
    // the bottom.
    qint32 InsertionIndexAt(const QPointF &point) const;
    // Where the window opens: centred on the main window unless a window says otherwise.
    virtual QPoint OpenPosition() const;
    // The position kept inside the available area of the screen the window opens on.
    QPoint OnScreen(QPoint position) const;

protected:
    void showEvent(QShowEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    virtual void FormShow() {}
    virtual void FormClose() {}

    // A disabled 30-second timer that calls TimerTimer.
    QTimer *MakeViewTimer(const char *name);
    virtual void TimerTimer() {}
    // The player whose zone the image shows, and that player's name.
    qint32 Owner() const;
    QString OwnerName() const;
    // Unlocks the shown library and turns its face-down cards face up (nothing
    // sent); true when a card was face down.
    bool RestoreLibrary();

private:
    // The layers of the zone's cards in reading order.
    QList<int> shownOrder() const;
    // Where the window opens: OpenPosition, moved on past the other viewers
    // that stand there already.
    QPoint cascaded() const;
    int scrollWidth() const;
    // How far the scroll moved the grid up.
    QPointF scrollOffset() const;

    TViewerGrid grid_;
    QList<int> shown_;
    QSize fittedArea_;    // the area the grid was last fitted to
    int fittedCards_ = 0; // and the cards it then showed
    bool refit_ = true;   // fit afresh at the next layout (the window opened)
    bool layingOut_ = false;
    bool layoutQueued_ = false;
    int wheel_ = 0; // the wheel's turn not yet a whole row
};

#define TESS_ZONE_FORM(Class, imageMember)                                                                             \
    class Class : public TZoneForm {                                                                                   \
    public:                                                                                                            \
        explicit Class(TInstance &app);                                                                                \
        TLayeredImage *imageMember;                                                                                    \
    };
