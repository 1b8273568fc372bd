// The rubber band: a press where no card can be grabbed opens it, moving
// with the button held draws it, the release selects the cards whose centres
// lie strictly inside.
#include "core/ui/MainUnit.h"
#include "platform/ui/LayeredImage.h"

#include <QPainter>
#include <QPolygon>

namespace {

int lastIndexNamed(const TDeck &deck, const QString &name) {
    for (int i = int(deck.Self.size()) - 1; i >= 0; --i)
        if (deck.Self[i].Name == name)
            return i;
    return -1;
}

} // namespace

void TForm1::ClearMultiSelection() {
    const QList<TCard> selected = MultiSelectList;
    for (const TCard &c : selected) {
        if (c.UniqueID == 0) // an empty slot, no card
            continue;
        // The tint is cleared in the zone the band caught the card in: the
        // local player's, or the opponent's where the band was drawn on a
        // viewer of the opponent's piles. A card that has left that zone since
        // (either player moved it) got a new, untinted layer where it went.
        for (qint32 who : {PlayerNumber, OpponentNumber}) {
            if (!ZoneExists(who, c.Location))
                continue;
            TDeck &zone = Player[who].Tabletop.Deck[c.Location];
            if (FindIndexByID(zone, c.UniqueID) < 0)
                continue;
            if (TLayeredImage *image = Player[who].Tabletop.Self.value(c.Location))
                UpdateCard(image, zone, c.UniqueID);
            break;
        }
    }
    MultiSelectList.clear();
}

void TForm1::DeleteBandMarkers(TLayeredImage *image, TDeck &zone) {
    for (int i = int(zone.Self.size()) - 1; i >= 0; --i) {
        const QString &name = zone.Self[i].Name;
        if (name != SelectorCardName && name != OutlineCardName)
            continue;
        if (image && i < image->LayerCount())
            image->DeleteLayer(i);
        CutCard2(zone, i);
    }
}

void TForm1::DeleteSelectors(qint32 DeckNumber) {
    if (!ZoneExists(PlayerNumber, DeckNumber))
        return;
    DeleteBandMarkers(Player[PlayerNumber].Tabletop.Self.value(DeckNumber),
                      Player[PlayerNumber].Tabletop.Deck[DeckNumber]);
}

void TForm1::DrawRubberBand(TLayeredImage *Location, TDeck &Deck) {
    const int selector = lastIndexNamed(Deck, SelectorCardName);
    const int outline = lastIndexNamed(Deck, OutlineCardName);
    if (selector < 0 || outline < 0 || selector >= Location->LayerCount() || outline >= Location->LayerCount())
        return;
    const qint32 dx = AntiX - MouseX, dy = AntiY - MouseY;
    const int w = std::abs(dx), h = std::abs(dy);
    Location->BeginUpdate();
    for (int index : {selector, outline}) {
        TLayer &layer = Location->Layer(index);
        QPointF p = layer.Position;
        if (dx < 0)
            p.setX(AntiX);
        if (dy < 0)
            p.setY(AntiY);
        if (dx > 0)
            p.setX(MouseX);
        if (dy > 0)
            p.setY(MouseY);
        layer.Position = p;
        layer.Bitmap = QImage(w + 1, h + 1, QImage::Format_ARGB32);
        layer.Bitmap.fill(Qt::transparent);
    }
    const QPointF origin = Location->Layer(selector).Position;
    const qint32 X0 = qint32(origin.x()), Y0 = qint32(origin.y());
    STopLeft = QPoint(X0, Y0);
    STopRight = QPoint(X0 + w, Y0);
    SBottomLeft = QPoint(X0, Y0 + h);
    SBottomRight = QPoint(X0 + w, Y0 + h);

    const QPolygon frame({QPoint(0, 0), QPoint(0, h), QPoint(w, h), QPoint(w, 0)});
    {
        // The outline's red fill is its transparent colour: only the dark
        // grey frame shows.
        TLayer &layer = Location->Layer(outline);
        layer.MasterAlpha = 255;
        QPainter painter(&layer.Bitmap);
        painter.setPen(QColor(0x4C, 0x4C, 0x4C));
        painter.setBrush(Qt::NoBrush);
        painter.drawPolygon(frame);
    }
    {
        TLayer &layer = Location->Layer(selector);
        layer.MasterAlpha = 100;
        QPainter painter(&layer.Bitmap);
        painter.setPen(QColor(0, 0, 0));
        painter.setBrush(QColor(128, 128, 128, 100));
        painter.drawPolygon(frame);
    }
    Location->Changed();
    Location->EndUpdate();
}

void TForm1::FinishRubberBand(TLayeredImage *Sender, TDeck &Z) {
    ProcessingRect = false;
    // The markers live in the zone the image shows (see CardMouseDown).
    DeleteBandMarkers(Sender, Z);
    ClearMultiSelection();
    const int n = qMin(Sender->LayerCount(), int(Z.Self.size()));
    QList<qint32> caught;
    for (int i = 0; i < n; ++i) {
        const TCard &card = Z.Self[i];
        if (IsPseudoCard(card.Name))
            continue;
        // A viewer's grid shows the card at its slot: the band caught what it covered there.
        QPointF at(card.X, card.Y);
        Sender->SlotCenter(i, at);
        if (STopLeft.x() < at.x() && at.x() < SBottomRight.x() && STopLeft.y() < at.y() && at.y() < SBottomRight.y()) {
            // Kept with the zone it was caught in: a card inserted into a pile
            // still names the zone it came from.
            TCard copy = card;
            copy.Location = Sender->Tag;
            MultiSelectList.append(copy);
            caught.append(card.UniqueID);
        }
    }
    for (qint32 uid : caught)
        SelectCard(Sender, Z, uid);
}
