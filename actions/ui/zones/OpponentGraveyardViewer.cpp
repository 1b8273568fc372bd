/*
 * Sets the shared zone window to zone 3, with "1" as fallback owner.
 */
#include "OpponentGraveyardViewer.h"

TformoGrave::TformoGrave(TInstance &app)
    : TZoneForm(app, "formoGrave", "Opponent's Graveyard", 160, 369, "ttoGrave", 3, "1"), ttoGrave(Image) {}
