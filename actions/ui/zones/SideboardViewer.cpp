/*
 * Sets the shared zone window to zone 5, with "0" as fallback owner.
 */
#include "SideboardViewer.h"

TformSideboard::TformSideboard(TInstance &app)
    : TZoneForm(app, "formSideboard", "Your Sideboard", 160, 371, "ttSideboard", 5, "0"), ttSideboard(Image) {}
