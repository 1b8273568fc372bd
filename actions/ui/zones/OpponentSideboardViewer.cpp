#include "OpponentSideboardViewer.h"

TformoSideboard::TformoSideboard(TInstance &app)
    : TZoneForm(app, "formoSideboard", "Opponent's Sideboard", 160, 369, "ttoSideboard", 5, "1"), ttoSideboard(Image) {}

void TformoSideboard::FormClose() {
    ShowAndSend(" stops viewing " + OwnerName() + "'s sideboard.");
}
