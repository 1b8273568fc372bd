// Removing every arrow: an arrow is three records with one identifier, on the
// bar (zone 2) and in both tables, each with its layer.
#include "core/ui/MainUnit.h"

void TForm1::DeleteArrows() {
    if (!ZoneExists(PlayerNumber, ZoneBar))
        return;
    for (;;) {
        const TDeck &bar = Player[PlayerNumber].Tabletop.Deck[ZoneBar];
        const auto arrow =
            std::find_if(bar.Self.begin(), bar.Self.end(), [](const TCard &c) { return c.Name == ArrowCardName; });
        if (arrow == bar.Self.end())
            return;
        // Nothing is sent: each table removes its own arrows at its phase changes.
        DeleteArrow(arrow->UniqueID);
    }
}
