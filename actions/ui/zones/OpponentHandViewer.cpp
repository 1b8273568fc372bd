#include "OpponentHandViewer.h"

TformoHand::TformoHand(TInstance &app)
    : TZoneForm(app, "formoHand", "Opponent's Hand", 791, 79, "ttoHand", 0, "1"), ttoHand(Image) {}
