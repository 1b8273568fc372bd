// Drawing: the top card of the own library moves into the own hand.
#include "core/ui/MainUnit.h"
#include "platform/ui/LayeredImage.h"

#include <QAction>

void TForm1::DrawCard() {
    TDeck &library = Player[PlayerNumber].Tabletop.Deck[ZoneLibrary];
    if (library.Self.isEmpty())
        return;
    qint32 x = ttHand->width() - 27;
    const qint32 y = 40;
    if (miAutoarrangeHand->isChecked()) {
        // The hand is arranged after the move anyway.
        x = 0;
    } else {
        // The first gap of more than 60 free columns along the row y = 15,
        // past the hand's left edge.
        int run = 0;
        for (int column = 0; column <= ttHand->width(); ++column) {
            bool occupied = false;
            for (int i = 0; i < ttHand->LayerCount() && !occupied; ++i)
                occupied = ttHand->HitTest(i, QPointF(column, 15));
            run = occupied ? 0 : run + 1;
            if (run > 60 && column > 99) {
                x = column - 26;
                break;
            }
        }
    }
    LastDrawnUID = library.Self.last().UniqueID;
    SpawnCard(ttHand, x, y, library, Player[PlayerNumber].Tabletop.Deck[ZoneHand], LastDrawnUID, true);
}
