#pragma once
// A window that shows one zone in one layered image. It stays on top of the
// program's other windows and opens where the screen shows it. It shows
// whole cards: a pile's columns stand side by side, its rows as far apart as
// the window allows (at least a card's name apart), and the window is at
// least as large as that needs; a player may enlarge it. The cards' own
// positions, which the peer shares, are not changed for this.
#include "core/ui/Form.h"

#include <QPoint>
#include <QRectF>
#include <QSize>

class QTimer;
class TLayeredImage;

class TZoneForm : public TForm {
    Q_OBJECT
public:
    TZoneForm(TInstance &app, const QString &name, const QString &caption, int clientWidth, int clientHeight,
              const QString &imageName, int zone, const QString &helpKeyword);

    TLayeredImage *Image;

    // The width the pile's columns give the window in the shared layout
    // (80 for one column, 50 more per column); sent to the peer as it is.
    int PileWidth;
    void SetPileWidth(int width);
    // Places the zone's cards anew for the window's size.
    void LayOutCards();
    // Where the window opens: centred on the main window unless a window says otherwise.
    virtual QPoint OpenPosition() const;
    // The position kept inside the available area of the screen the window opens on.
    QPoint OnScreen(QPoint position) const;

protected:
    void showEvent(QShowEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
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
    // The zone's cards as columns and rows: a pile's columns stand 50
    // apart, a hand's cards as far as they stand apart.
    struct TGrid {
        int columns = 1, rows = 1;
        double unitX = 50;
    };
    TGrid gridFor(const QRectF &span, int cards) const;
    QSize minimumFor(const QRectF &span, const TGrid &g) const;
    QSize requested_;        // the size this window last gave itself
    bool userSized_ = false; // the player resized it: keep that size
    bool layingOut_ = false;
    bool layoutQueued_ = false;
};

#define TESS_ZONE_FORM(Class, imageMember)                                                                             \
    class Class : public TZoneForm {                                                                                   \
    public:                                                                                                            \
        explicit Class(TInstance &app);                                                                                \
        TLayeredImage *imageMember;                                                                                    \
    };
