// Stacked piles: graveyard, exile, sideboard and library in their viewer
// windows, cards in columns of eight that grow to the left; the replay of the
// other table's pile width.
#include "actions/ui/zones/ZoneForm.h"
#include "core/CardRules.h"
#include "core/Protocol.h"
#include "core/Strings.h"
#include "core/ui/MainUnit.h"
#include "platform/ui/LayeredImage.h"
#include "tableview/CardBitmap.h"
#include "tableview/PileLayout.h"

#include <QLabel>

namespace {

QPointF layerOrCard(TLayeredImage *image, const QList<TCard> &cards, qint32 i) {
    if (image && i < image->LayerCount())
        return image->Layer(i).Position;
    return QPointF(cards[i].X, cards[i].Y);
}

} // namespace

void TForm1::SetPileWidth(TLayeredImage *image, qint32 windowWidth, qint32 imageWidth) {
    if (!image)
        return;
    QWidget *window = image->window();
    // The hand and the tables live in the main window: never resized from here.
    if (window == this || window == image)
        return;
    if (auto *viewer = qobject_cast<TZoneForm *>(window)) {
        // The widths are the pile's own; the viewer sizes its window to show
        // the cards whole.
        if (imageWidth >= 0)
            image->LogicalSize.setWidth(qMax(imageWidth, 1));
        viewer->SetPileWidth(windowWidth);
        return;
    }
    window->resize(qMax(windowWidth, 1), window->height());
    if (imageWidth >= 0)
        image->resize(qMax(imageWidth, 1), image->height());
}

qint32 TForm1::PileWindowWidth(const TLayeredImage *image) const {
    if (!image)
        return 0;
    if (auto *viewer = qobject_cast<const TZoneForm *>(image->window()))
        return viewer->PileWidth;
    return image->window()->width();
}

void TForm1::PlacePileLayers(TLayeredImage *image, const TDeck &pile, qint32 first, qint32 last) {
    if (!image)
        return;
    for (qint32 i = qMax(first, 0); i <= last && i < pile.Self.size() && i < image->LayerCount(); ++i)
        image->Layer(i).Position = QPointF(pile.Self[i].X, pile.Self[i].Y);
    image->Changed();
}

QPoint TForm1::PlaceOnPile(TLayeredImage *image, TDeck &pile, const TColumnScan &scan, qint32 n, qint32 shifted,
                           bool send) {
    switch (PlacePileCard(scan, n)) {
    case TPilePlacement::Start:
        return QPoint(40, 40);
    case TPilePlacement::Below:
        return QPoint(scan.XLow, scan.BottomLeft + PileRowStep);
    case TPilePlacement::NewColumn:
        break;
    }
    const qint32 windowWidth = image ? PileWindowWidth(image) + PileColumnStep : 0;
    if (send)
        SendData(PeerCommand({"ResizeArea", pile.Owner, pile.Tag, windowWidth}));
    if (image)
        SetPileWidth(image, windowWidth, image->LogicSize().width() + PileColumnStep);
    for (qint32 i = 0; i < shifted && i < pile.Self.size(); ++i) {
        TCard &card = pile.Self[i];
        const QPointF at = layerOrCard(image, pile.Self, i);
        const qint32 x = qRound(at.x()), y = qRound(at.y());
        if (send)
            SendData(PeerCommand({"MoveCard", pile.Owner, pile.Tag, card.UniqueID, x, y, x + PileColumnStep, y}));
        if (image && i < image->LayerCount())
            image->Layer(i).Position = at + QPointF(PileColumnStep, 0);
        card.X += PileColumnStep;
    }
    if (image)
        image->Changed();
    return QPoint(scan.XLow, scan.TopRight);
}

void TForm1::VisualAddCard(TLayeredImage *Location, TDeck &SDeck, TDeck &DDeck, qint32 UniqueID, bool Muffled,
                           bool Communicate) {
    // A card the source does not hold: the spawn reports it, the pile stays.
    if (FindIndexByID(SDeck, UniqueID) < 0) {
        SpawnCard(Location, 40, 40, SDeck, DDeck, UniqueID, Muffled);
        return;
    }
    const qint32 skip = SDeck.Tag == DDeck.Tag ? 2 : 1;
    const qint32 n = qint32(DDeck.Self.size());
    if (n == 0) {
        if (Communicate)
            SendData(PeerCommand({"ResizeArea", DDeck.Owner, DDeck.Tag, PileFirstWidth}));
        SetPileWidth(Location, PileFirstWidth, -1);
        SpawnCard(Location, 40, 40, SDeck, DDeck, UniqueID, Muffled);
        return;
    }
    const TColumnScan scan = ScanColumns(DDeck.Self, 0, n - skip);
    const QPoint at = PlaceOnPile(Location, DDeck, scan, n, n, Communicate);
    SpawnCard(Location, at.x(), at.y(), SDeck, DDeck, UniqueID, Muffled);
}

void TForm1::VisualCutCard(qint32 PNum, qint32 Tag, qint32 Index, bool Communicate) {
    const qint32 p = DefineNetworkedPlayers(Tag, PNum);
    const qint32 t = DefineNetworkedTabletops(Tag, PNum);
    if (!ZoneExists(p, t))
        return;
    TDeck &pile = Player[p].Tabletop.Deck[t];
    TLayeredImage *image = Player[p].Tabletop.Self.value(t);
    const qint32 n = qint32(pile.Self.size());
    if (Index < 0 || Index >= n)
        return;
    if (t < ZoneGraveyard || t > ZoneLibrary) {
        // Cards on a table or in a hand lie where they were put: only the
        // card and its layer go, the others keep their places.
        pile.Self.removeAt(Index);
        if (image && Index < image->LayerCount()) {
            image->DeleteLayer(Index);
            image->Changed();
        }
        return;
    }

    // Every card above the cut moves down one index and one slot.
    const QList<TCard> copy = pile.Self;
    for (qint32 k = Index; k <= n - 2; ++k) {
        pile.Self[k + 1].X = copy[k].X;
        pile.Self[k + 1].Y = copy[k].Y;
        if (image && k + 1 < image->LayerCount())
            image->Layer(k + 1).Position = QPointF(copy[k].X, copy[k].Y);
    }
    pile.Self.removeAt(Index);
    if (image && Index < image->LayerCount())
        image->DeleteLayer(Index);

    const qint32 left = n - 1;
    if (left > 0) {
        const TColumnScan scan = ScanColumns(pile.Self, 0, left - 1);
        if (scan.BottomRight == scan.BottomLeft && left >= PileColumnHeight) {
            // The leftmost column has emptied: the pile closes up by one column.
            const qint32 windowWidth = image ? PileWindowWidth(image) - PileColumnStep : 0;
            if (Communicate)
                SendData(PeerCommand({"ResizeArea", pile.Owner, pile.Tag, windowWidth}));
            if (image)
                SetPileWidth(image, windowWidth, image->LogicSize().width() - PileColumnStep);
            for (qint32 i = 0; i < left; ++i) {
                TCard &card = pile.Self[i];
                const QPointF at = layerOrCard(image, pile.Self, i);
                const qint32 x = qRound(at.x()), y = qRound(at.y());
                if (Communicate)
                    SendData(
                        PeerCommand({"MoveCard", pile.Owner, pile.Tag, card.UniqueID, x, y, x - PileColumnStep, y}));
                if (image && i < image->LayerCount())
                    image->Layer(i).Position = at - QPointF(PileColumnStep, 0);
                card.X -= PileColumnStep;
            }
        }
        // Every layer back on its card, the new top card's too: a gap opened
        // under the pointer while its card was dragged out must not stay.
        PlacePileLayers(image, pile, 0, left - 1);
    }
    if (image)
        image->Changed();
}

qint32 TForm1::PileFaceDownNumber(const TDeck &pile, qint32 index) const {
    qint32 above = 0;
    for (qint32 j = qMax(index + 1, 0); j < pile.Self.size(); ++j)
        if (!IsPseudoCard(pile.Self[j].Name))
            ++above;
    return above + 1;
}

void TForm1::RefreshPileNumbers(TLayeredImage *image, TDeck &pile) {
    if (!image)
        return;
    // Identifiers first: repainting a layer may let nothing run, but the
    // list is walked by identifier all the same.
    QList<qint32> stale;
    for (qint32 i = 0; i < pile.Self.size() && i < image->LayerCount(); ++i) {
        const TCard &card = pile.Self[i];
        if (card.Flipped && !IsPseudoCard(card.Name) &&
            image->Layer(i).Bitmap.text(FaceDownNumberKey) != QString::number(PileFaceDownNumber(pile, i)))
            stale.append(card.UniqueID);
    }
    for (qint32 uid : stale) {
        const qint32 i = FindIndexByID(pile, uid);
        if (i >= 0)
            RepaintCardLayer(image, pile, uid, pile.Self[i].Selected, "UpdateCard");
    }
}

qint32 TForm1::FindInsertionIndex(qint32 PlayerInteger, qint32 Table, qint32 X, qint32 Y) {
    if (!ZoneExists(PlayerInteger, Table))
        return 0;
    TLayeredImage *image = Player[PlayerInteger].Tabletop.Self.value(Table);
    // In a viewer's grid the card goes where it is shown to go.
    if (image && image->HasSlots())
        if (auto *viewer = qobject_cast<const TZoneForm *>(image->window()))
            return qBound(0, viewer->InsertionIndexAt(QPointF(X, Y)),
                          qint32(Player[PlayerInteger].Tabletop.Deck[Table].Self.size()));
    QList<QPointF> layers;
    if (image)
        for (int i = 0; i < image->LayerCount(); ++i)
            layers.append(image->Layer(i).Position);
    return PileInsertionIndex(layers, X, Y);
}

qint32 TForm1::InsertIntoPile(TLayeredImage *image, TDeck &pile, const TColumnScan &scan, TCard card, qint32 Index) {
    const qint32 n = qint32(pile.Self.size());
    const QList<TCard> copy = pile.Self;
    qint32 at = n;
    if (n == 0) {
        SetPileWidth(image, PileFirstWidth, -1);
        card.X = 42;
        card.Y = 45;
        pile.Self.append(card);
    } else if (Index > n - 1) {
        // The peer replays the whole insertion: nothing is sent for the columns.
        const QPoint place = PlaceOnPile(image, pile, scan, n, n, false);
        card.X = place.x();
        card.Y = place.y();
        pile.Self.append(card);
    } else {
        at = Index;
        // Each card from Index up takes its successor's slot; the old top card
        // is placed as a new top card would be.
        pile.Self.append(copy[n - 1]);
        for (qint32 k = n - 2; k >= Index; --k) {
            pile.Self[k + 1] = copy[k];
            pile.Self[k + 1].X = copy[k + 1].X;
            pile.Self[k + 1].Y = copy[k + 1].Y;
        }
        TCard &top = pile.Self[n];
        if (PlacePileCard(scan, n) == TPilePlacement::Below || !scan.Scanned()) {
            top.X = copy[n - 1].X;
            top.Y = copy[n - 1].Y + PileRowStep;
        } else {
            const QPoint place = PlaceOnPile(image, pile, scan, n, n, false);
            top.X = place.x();
            top.Y = place.y();
        }
        const TCard &next = pile.Self[Index + 1];
        if (next.Y - PileRowStep >= 10 || Index == 0) {
            card.X = next.X;
            card.Y = next.Y - PileRowStep;
        } else {
            card.X = pile.Self[Index - 1].X;
            card.Y = pile.Self[Index - 1].Y + PileRowStep;
        }
        pile.Self[Index] = card;
    }
    return at;
}

void TForm1::ShowInsertedPileCard(TLayeredImage *image, TDeck &pile, qint32 at, qint32 n) {
    Q_ASSERT(!ProcessingSpawn);
    ProcessingCreate = true;
    if (image) {
        image->BeginUpdate();
        if (pile.View != "Private")
            PlaySoundFile(LinSafe(DataFolder + "Sounds\\Draw.wav"));
        TCard shown = pile.Self[at];
        if (!PictureLoaded(shown))
            SetCardPicture(shown.Name, shown);
        pile.Self[at].PictureIndex = shown.PictureIndex;
        pile.Self[at].DefPic = shown.DefPic;
        shown.Flipped = false; // the card's own picture, not the face-down image
        TLayer layer = NewCardLayer(shown, BANormal);
        layer.Visible = false;
        layer.MasterAlpha = 255;
        image->InsertLayer(qMin(at, image->LayerCount()), layer);
        const int li = qMin(at, image->LayerCount() - 1);
        FitTextToCard2(pile.Self[at], image, li);
        PlacePileLayers(image, pile, 0, n);
        image->Layer(li).Visible = true;
        image->Changed();
        image->EndUpdate();
    }
    ProcessingCreate = false;
}

QString TForm1::PileInsertLine(const TDeck &SDeck, const TDeck &DDeck, const QString &cardName) const {
    const QString me = Player[PlayerNumber].Name;
    const bool sPrivate = SDeck.View == "Private", dPrivate = DDeck.View == "Private";
    const QString &S = SDeck.Name, &D = DDeck.Name;
    QString line;
    if (sPrivate && dPrivate && S == D)
        line = me +
               (!DDeck.Self.isEmpty() && DDeck.Self[0].Locked ? " rearranges the top cards in their "
                                                              : " rearranges cards in their ") +
               D;
    else if (!sPrivate && !dPrivate && S == D)
        line = me + " changes the position of " + cardName + " within their " + D;
    else if (sPrivate && dPrivate)
        line = me + " moves a card to their " + D + " from " + me + "'s " + S;
    else
        line = me + " inserts " + cardName + " into their " + D + " from " + me + "'s " + S;
    return line + ".";
}

bool TForm1::VisualInsertCard(qint32 PNum, qint32 Tag, qint32 Index, TDeck DDeck, TDeck SDeck, qint32 UniqueID,
                              bool Muffled, bool Communicate) {
    Q_UNUSED(Muffled);
    const qint32 from = FindIndexByID(SDeck, UniqueID);
    const qint32 p = DefineNetworkedPlayers(Tag, PNum);
    const qint32 t = DefineNetworkedTabletops(Tag, PNum);
    // A card the source does not hold is not made up: nothing changes.
    if (from < 0 || Index < 0 || !ZoneExists(p, t))
        return false;
    TCard card = SDeck.Self[from];
    // In a pile a card lies untapped and attacks nothing, as a spawned card
    // does: the other table taps and untaps cards on the tables only. Its new
    // layer has no selection tint, so it is not marked selected either.
    card.Turned = card.Attacking = card.Selected = false;
    TDeck &pile = Player[p].Tabletop.Deck[t];
    TLayeredImage *image = Player[p].Tabletop.Self.value(t);
    const qint32 n = qint32(pile.Self.size());
    const TColumnScan scan = ScanColumns(DDeck.Self, 0, qint32(DDeck.Self.size()) - 1);
    const qint32 at = InsertIntoPile(image, pile, scan, card, Index);
    pile.Shuffled = false;
    ShowInsertedPileCard(image, pile, at, n);
    if (Communicate)
        SendAndShowLine(PileInsertLine(SDeck, DDeck, card.Name), "Game");
    return true;
}

void TForm1::UpdateDeckLabels() {
    auto count = [this](qint32 player, qint32 zone) {
        return ZoneExists(player, zone) ? QString::number(Player[player].Tabletop.Deck[zone].Self.size())
                                        : QStringLiteral("0");
    };
    const struct {
        QLabel *label;
        qint32 player, zone;
    } rows[] = {
        {lbiLibrary, PlayerNumber, ZoneLibrary},     {lbiGrave, PlayerNumber, ZoneGraveyard},
        {lbiSideboard, PlayerNumber, ZoneSideboard}, {lbiExile, PlayerNumber, ZoneExile},
        {lboLibrary, OpponentNumber, ZoneLibrary},   {lboGraveyard, OpponentNumber, ZoneGraveyard},
        {lboExile, OpponentNumber, ZoneExile},       {lboHand, OpponentNumber, ZoneHand},
    };
    for (const auto &row : rows) {
        row.label->setText(count(row.player, row.zone));
        row.label->adjustSize();
    }
    Image32->update();
    ttNet1->update();
}

void TForm1::ReceiveResizeArea(const QStringList &F) {
    const qint32 player = FieldPlayer(F, 1);
    const qint32 zone = FieldZone(F, 2);
    const qint32 width = FieldInt(F, 3);
    // Only pile windows are resized by the peer, and only to a width a screen can show.
    TLayeredImage *image =
        zone >= ZoneGraveyard && zone <= ZoneLibrary ? Player[player].Tabletop.Self.value(zone) : nullptr;
    if (!image || width < 1 || width > MaxPileWidth) {
        AddInconsistencyLine("Communications ResizeArea");
        return;
    }
    SetPileWidth(image, width, width);
}
