/*
 * Adds a repeating notice to the shared zone window, started on show, stopped on close.
 */
#pragma once
// Zone window "Opponent's Library".
#include "ZoneForm.h"

class TformoLibrary : public TZoneForm {
    Q_OBJECT
public:
    explicit TformoLibrary(TInstance &app);
    TLayeredImage *ttoLibrary;
    QTimer *oLibraryTimer;

    void oLibraryTimerTimer();

protected:
    void FormShow() override;
    void FormClose() override;
    // The base timer calls this inside Guarded.
    void TimerTimer() override { oLibraryTimerTimer(); }
};
