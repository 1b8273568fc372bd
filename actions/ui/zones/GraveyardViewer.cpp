/*
 * Sets the shared zone window to zone 3, with "0" as fallback owner.
 */
#include "GraveyardViewer.h"

TformGrave::TformGrave(TInstance &app)
    : TZoneForm(app, "formGrave", "Your Graveyard", 160, 369, "ttGrave", 3, "0"), ttGrave(Image) {}
