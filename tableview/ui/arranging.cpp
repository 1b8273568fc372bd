// Arranging a zone's cards in one centred row, shuffling a pile on screen,
// and the sort helpers both rely on; the replays of the other table's card
// moves and arranged rows.
#include "core/CardRules.h"
#include "core/Protocol.h"
#include "core/ui/MainUnit.h"
#include "platform/Compat.h"
#include "platform/ui/LayeredImage.h"
#include "tableview/PileLayout.h"

#include <algorithm>
#include <cmath>
#include <numeric>

namespace {

// Card order by ascending X; cards with equal X keep their order.
QList<qint32> orderByX(const QList<TCard> &cards) {
    QList<qint32> order(cards.size());
    std::iota(order.begin(), order.end(), 0);
    std::stable_sort(order.begin(), order.end(), [&](qint32 a, qint32 b) { return cards[a].X < cards[b].X; });
    return order;
}

// Puts layer order[i] at index i for the first order.size() layers.
void reorderLayers(TLayeredImage *image, const QList<qint32> &order) {
    if (!image || image->LayerCount() < order.size())
        return;
    QList<TLayer> old;
    for (qint32 i = 0; i < order.size(); ++i)
        old.append(image->Layer(i));
    for (qint32 i = 0; i < order.size(); ++i)
        image->Layer(i) = old[order[i]];
    image->Changed();
}

// A coordinate from the peer: a number, and no further off than any image reaches.
double fieldCoordinate(const QStringList &F, int i, bool &inRange) {
    const QString text = TForm1::Field(F, i).trimmed();
    bool ok = false;
    const double value = text.toDouble(&ok);
    if (!ok)
        throw EConvertError("\"" + text + "\" is not a valid floating point value");
    inRange = CardPlaceProblem(value, 0).isEmpty();
    return value;
}

} // namespace

TDeck TForm1::VisualHandSort(TDeck Unsorted) {
    const QList<qint32> order = orderByX(Unsorted.Self);
    QList<TCard> sorted;
    for (qint32 i : order)
        sorted.append(Unsorted.Self[i]);
    Unsorted.Self = sorted;
    return Unsorted;
}

void TForm1::VisualHorizontalLayerSort(TLayeredImage *Location) {
    if (!Location)
        return;
    // A layer further right than its neighbour goes to the end of the list,
    // until a pass finds nothing to move.
    for (int pass = 0; pass <= Location->LayerCount() * Location->LayerCount() + 1; ++pass) {
        bool moved = false;
        for (int i = 0; i + 1 < Location->LayerCount(); ++i)
            if (Location->Layer(i).Position.x() > Location->Layer(i + 1).Position.x()) {
                Location->MoveLayer(i, Location->LayerCount() - 1);
                moved = true;
            }
        if (!moved)
            break;
    }
    Location->Changed();
}

void TForm1::SortLocationByX(TLayeredImage *Location, qint32 Who) {
    if (!Location || !ZoneExists(Who, Location->Tag))
        return;
    TDeck &deck = Player[Who].Tabletop.Deck[Location->Tag];
    const QList<qint32> order = orderByX(deck.Self);
    deck = VisualHandSort(deck);
    reorderLayers(Location, order);
}

void TForm1::ArrangeLocation(TLayeredImage *Location, qint32 Who, bool Communicate) {
    if (!Location || !ZoneExists(Who, Location->Tag))
        return;
    SortLocationByX(Location, Who);
    TDeck &deck = Player[Who].Tabletop.Deck[Location->Tag];
    const qint32 n = qint32(deck.Self.size());

    const TRowSpacing row = ArrangeRow(Location->width(), n);
    const qint32 zone = Location->Tag;
    for (qint32 i = 0; i < n; ++i) {
        TCard &card = deck.Self[i];
        const qint32 x = row.x0 + (i + 1) * row.d - 30, y = HandRowY;
        if (Communicate) {
            SendData(PeerCommand({"MoveCard", deck.Owner, zone, card.UniqueID, card.X, card.Y, x, y}));
            SendData(PeerCommand({"ArrangeLocation", Who, zone}));
        }
        if (i < Location->LayerCount())
            Location->Layer(i).Position = QPointF(x, y);
        card.X = x;
        card.Y = y;
    }
    Location->Changed();
}

void TForm1::VisualShuffle(TDeck &Deck) {
    TLayeredImage *image =
        ZoneExists(Deck.Owner, Deck.Tag) ? Player[Deck.Owner].Tabletop.Self.value(Deck.Tag) : nullptr;
    const qint32 n = qint32(Deck.Self.size());
    const bool layered = image && image->LayerCount() >= n;
    // The pile's places stay where they are; the cards change places.
    QList<QPointF> places;
    for (qint32 i = 0; i < n; ++i)
        places.append(layered ? image->Layer(i).Position : QPointF(Deck.Self[i].X, Deck.Self[i].Y));
    const QList<TCard> cards = Deck.Self;
    const QList<qint32> perm = ShufflePermutation(n, ShuffleGenerator);

    for (qint32 i = 0; i < n; ++i) {
        const qint32 k = perm[i];
        const qint32 x = qRound(places[i].x()), y = qRound(places[i].y());
        SendData(PeerCommand(
            {"MoveCard", Deck.Owner, Deck.Tag, cards[k].UniqueID, qRound(places[k].x()), qRound(places[k].y()), x, y}));
        Deck.Self[i] = cards[k];
        Deck.Self[i].X = x;
        Deck.Self[i].Y = y;
    }
    if (layered) {
        reorderLayers(image, perm);
        for (qint32 i = 0; i < n; ++i)
            image->Layer(i).Position = places[i];
        image->Changed();
    }
}

void TForm1::ReceiveMoveCard(const QStringList &F) {
    const qint32 player = FieldPlayer(F, 1);
    const qint32 zone = FieldZone(F, 2);
    const qint32 id = FieldInt(F, 3);
    bool xOk = false, yOk = false;
    const double x = fieldCoordinate(F, 6, xOk), y = fieldCoordinate(F, 7, yOk);
    const qint32 p = DefineNetworkedPlayers(zone, player), t = DefineNetworkedTabletops(zone, player);
    const qint32 index = ZoneExists(p, t) ? FindIndexByID(Player[p].Tabletop.Deck[t], id) : -1;
    if (index < 0 || !xOk || !yOk) {
        AddInconsistencyLine("Communications MoveCard");
        return;
    }
    TDeck &deck = Player[p].Tabletop.Deck[t];
    if (TLayeredImage *image = Player[p].Tabletop.Self.value(t); image && index < image->LayerCount()) {
        image->Layer(index).Position = QPointF(x, y);
        // To the front, yet below a drag copy that may lie above the cards.
        image->MoveLayer(index, qMin(image->LayerCount(), qint32(deck.Self.size())) - 1);
        image->Changed();
    }
    deck.Self[index].X = qint32(std::lround(x));
    deck.Self[index].Y = qint32(std::lround(y));
    BringToTop(deck, index);
}

void TForm1::ReceiveArrangeLocation(const QStringList &F) {
    const qint32 player = FieldPlayer(F, 1);
    const qint32 zone = FieldZone(F, 2);
    const qint32 p = DefineNetworkedPlayers(zone, player), t = DefineNetworkedTabletops(zone, player);
    TLayeredImage *image = ZoneExists(p, t) ? Player[p].Tabletop.Self.value(t) : nullptr;
    if (!image) {
        AddInconsistencyLine("Communications ArrangeLocation");
        return;
    }
    // The sender's "MoveCard|" commands carry every card's place; laying the
    // row out again here, on an image of another width and between those
    // moves, would leave this table's order and places different from the
    // sender's. Sorting by the places received gives the sender's row.
    SortLocationByX(image, p);
}
