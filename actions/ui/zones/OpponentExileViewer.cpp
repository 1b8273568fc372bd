/*
 * Sets the shared zone window to zone 4, with "1" as fallback owner.
 */
#include "OpponentExileViewer.h"

TformoExile::TformoExile(TInstance &app)
    : TZoneForm(app, "formoExile", "Opponent's Exile", 160, 369, "ttoExile", 4, "1"), ttoExile(Image) {}
