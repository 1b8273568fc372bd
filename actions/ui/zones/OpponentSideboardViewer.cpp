/*
 * Sets the shared zone window to zone 5 and announces only the end of a view, with no timer.
 */
#include "OpponentSideboardViewer.h"

#include "core/ui/Instance.h"
#include "core/ui/MainUnit.h"

TformoSideboard::TformoSideboard(TInstance &app)
    : TZoneForm(app, "formoSideboard", "Opponent's Sideboard", 160, 369, "ttoSideboard", 5, "1"), ttoSideboard(Image) {}

void TformoSideboard::FormClose() {
    App.Form1->AnnounceGameLine(" stops viewing " + OwnerName() + "'s sideboard.");
}
