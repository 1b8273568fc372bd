/*
 * Ties a repeating timer to the window's visible life, with the base class's TimerTimer hook
 * forwarding each tick.
 */
#pragma once
// Zone window "Your Library".
#include "ZoneForm.h"

class TformLibrary : public TZoneForm {
    Q_OBJECT
public:
    explicit TformLibrary(TInstance &app);
    TLayeredImage *ttLibrary;
    // Created with this window as Qt parent, which deletes it.
    QTimer *LibraryTimer;

    void LibraryTimerTimer();

protected:
    void FormShow() override;
    void FormClose() override;
    void TimerTimer() override { LibraryTimerTimer(); }
};
