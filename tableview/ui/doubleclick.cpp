// Double-click on a card: tap or untap it on a table, play it from the hand.
#include "core/ui/MainUnit.h"
#include "platform/ui/LayeredImage.h"
#include "tableview/CardPlacement.h"

// Turns a double-click on a zone image into a card action. TImage32DblClick holds
// PerformingDoubleClick for the whole call, so a second double-click that arrives while the first
// still runs is dropped, and the guard's destructor clears the flag on every way out.
// CardDoubleClick then looks for the topmost real card under the pointer: in a public zone it
// turns that card or the whole selection, elsewhere it spawns the card from the hand onto the
// table.
void TForm1::TImage32DblClick(TLayeredImage *Sender) {
    if (PerformingDoubleClick)
        return;
    PerformingDoubleClick = true;
    struct TClear {
        bool &flag;
        ~TClear() { flag = false; }
    } clear{PerformingDoubleClick};
    CardDoubleClick(Sender);
}

void TForm1::CardDoubleClick(TLayeredImage *Location) {
    if (ProcessingEffect)
        return;
    ProcessingEffect = true;
    const qint32 tag = Location->Tag;
    if (!ZoneExists(PlayerNumber, tag))
        return;
    TDeck &Z = Player[PlayerNumber].Tabletop.Deck[tag];
    const QPointF point(MouseX, MouseY);
    int hit = -1;
    // Layer i shows card i, so the search stays below the smaller count: with 5 layers and 4 cards
    // it starts at 3, then goes down so that the topmost card wins.
    for (int i = qMin(Location->LayerCount(), int(Z.Self.size())) - 1; i >= 0 && hit < 0; --i)
        if (Location->HitTest(i, point) && !IsPseudoCard(Z.Self[i].Name))
            hit = i;
    if (hit < 0)
        return; // the next release clears ProcessingEffect

    if (Z.View == "Public") {
        // Tapping lets events run: find each card again by its identifier.
        QList<qint32> ids;
        if (Z.Self[hit].Selected) {
            for (int j = int(Z.Self.size()) - 1; j >= 0; --j)
                if (Z.Self[j].Selected)
                    ids.append(Z.Self[j].UniqueID);
        } else {
            ids.append(Z.Self[hit].UniqueID);
        }
        for (qint32 uid : ids) {
            if (!ZoneExists(PlayerNumber, tag))
                return;
            const qint32 j = FindIndexByID(Player[PlayerNumber].Tabletop.Deck[tag], uid);
            if (j >= 0 && j < Location->LayerCount())
                TurnUnturnCard(Location, j);
        }
        return;
    }

    const TCard card = Z.Self[hit];
    const int W = Image32->width(), H = Image32->height();
    QList<TTableCardPlace> table;
    const TDeck &own = Player[PlayerNumber].Tabletop.Deck[ZoneTable];
    for (int i = int(own.Self.size()) - 1; i >= 0; --i)
        table.append({own.Self[i].Name, own.Self[i].X, own.Self[i].Y});
    // A spot is taken when a visible layer of the table is hit there, so the test follows the
    // picture and not the card records.
    const TOccupied occupied = [this](int x, int y) {
        for (int i = 0; i < Image32->LayerCount(); ++i)
            if (Image32->Layer(i).Visible && Image32->HitTest(i, QPointF(x, y)))
                return true;
        return false;
    };
    const QPoint place = HandCardPlace(card.Kind, card.Name, table, W, H, occupied);
    SpawnCard(Image32, place.x() + 10, place.y() + 20, Player[PlayerNumber].Tabletop.Deck[ZoneHand],
              Player[PlayerNumber].Tabletop.Deck[ZoneTable], card.UniqueID, false);
    ProcessingEffect = false;
}
