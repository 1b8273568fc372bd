// Arranging a zone's cards in one centred row, shuffling a pile on screen,
// and the sort helpers both rely on.
#include "core/ui/MainUnit.h"
#include "platform/ui/LayeredImage.h"
#include "tableview/PileLayout.h"

#include <algorithm>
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
    const QString zone = QString::number(Location->Tag);
    for (qint32 i = 0; i < n; ++i) {
        TCard &card = deck.Self[i];
        const qint32 x = row.x0 + (i + 1) * row.d - 30, y = 40;
        if (Communicate) {
            SendData("MoveCard|" + QString::number(deck.Owner) + "|" + zone + "|" + QString::number(card.UniqueID) +
                     "|" + QString::number(card.X) + "|" + QString::number(card.Y) + "|" + QString::number(x) + "|" +
                     QString::number(y) + "|");
            SendData("ArrangeLocation|" + QString::number(Who) + "|" + zone + "|");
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

    const QString head = "MoveCard|" + QString::number(Deck.Owner) + "|" + QString::number(Deck.Tag) + "|";
    for (qint32 i = 0; i < n; ++i) {
        const qint32 k = perm[i];
        const qint32 x = qRound(places[i].x()), y = qRound(places[i].y());
        SendData(head + QString::number(cards[k].UniqueID) + "|" + QString::number(qRound(places[k].x())) + "|" +
                 QString::number(qRound(places[k].y())) + "|" + QString::number(x) + "|" + QString::number(y) + "|");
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
