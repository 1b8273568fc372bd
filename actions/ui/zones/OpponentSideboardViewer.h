/*
 * Overrides just the closing hook, leaving showing and ticks to the base class.
 */
#pragma once
// Zone window "Opponent's Sideboard".
#include "ZoneForm.h"

class TformoSideboard : public TZoneForm {
    Q_OBJECT
public:
    explicit TformoSideboard(TInstance &app);
    TLayeredImage *ttoSideboard;

protected:
    void FormClose() override;
};
