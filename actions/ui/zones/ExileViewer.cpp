/*
 * Sets the shared zone window to zone 4, with "0" as fallback owner.
 */
#include "ExileViewer.h"

TformExile::TformExile(TInstance &app)
    : TZoneForm(app, "formExile", "Your Exile", 160, 371, "ttExile", 4, "0"), ttExile(Image) {}
