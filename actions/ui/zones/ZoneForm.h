#pragma once
// A window that shows one zone in one layered image. It stays on top of the
// program's other windows, keeps its size (a pile's width follows its
// columns) and opens where the screen shows it.
#include "core/ui/Form.h"

#include <QPoint>

class QTimer;
class TLayeredImage;

class TZoneForm : public TForm {
    Q_OBJECT
public:
    TZoneForm(TInstance &app, const QString &name, const QString &caption, int clientWidth, int clientHeight,
              const QString &imageName, int zone, const QString &helpKeyword);

    TLayeredImage *Image;

    // A pile window's width as its columns need it.
    void SetClientWidth(int width);
    // Where the window opens: centred on the main window unless a window says otherwise.
    virtual QPoint OpenPosition() const;
    // The position kept inside the available area of the screen the window opens on.
    QPoint OnScreen(QPoint position) const;

protected:
    void showEvent(QShowEvent *event) override;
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
    // Chat lines of the viewer: sent first, or shown first.
    void SendAndShow(const QString &text);
    void ShowAndSend(const QString &text);
};

#define TESS_ZONE_FORM(Class, imageMember)                                                                             \
    class Class : public TZoneForm {                                                                                   \
    public:                                                                                                            \
        explicit Class(TInstance &app);                                                                                \
        TLayeredImage *imageMember;                                                                                    \
    };
