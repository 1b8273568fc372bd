#pragma once
// Zone window "Opponent's Hand".
#include "ZoneForm.h"

class TformoHand : public TZoneForm {
    Q_OBJECT
public:
    explicit TformoHand(TInstance &app);
    TLayeredImage *ttoHand;
    QTimer *oHandTimer;

    void oHandTimerTimer();
    // Opens at a fixed place below the main window.
    QPoint OpenPosition() const override { return QPoint(507, 916); }

protected:
    void FormShow() override;
    void FormClose() override;
    void TimerTimer() override { oHandTimerTimer(); }
};
