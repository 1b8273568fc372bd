// Zone operations that also touch the zone's image.
#include "MainUnit.h"
#include "platform/ui/LayeredImage.h"

void TForm1::CutCard(qint32 player, qint32 zone, qint32 index, const QString &) {
    const qint32 p = DefineNetworkedPlayers(zone, player);
    const qint32 t = DefineNetworkedTabletops(zone, player);
    if (!ZoneExists(p, t))
        return;
    TDeck &deck = Player[p].Tabletop.Deck[t];
    if (index < 0 || index >= deck.Self.size())
        return;
    // The card and its picture layer go by the same index, so the layers of the zone's image must
    // lie in the order of its list for the right picture to vanish.
    deck.Self.removeAt(index);
    if (TLayeredImage *image = Player[p].Tabletop.Self.value(t))
        image->DeleteLayer(index);
}
