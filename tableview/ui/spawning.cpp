// Spawning: one card carried from any zone to a point of another zone's
// image, with its new layer, the peer's commands, a sound and a chat line.
#include "core/Protocol.h"
#include "core/Strings.h"
#include "core/ui/MainUnit.h"
#include "decks/CardDatabase.h"
#include "gamesetup/GameSetup.h"
#include "platform/Compat.h"
#include "platform/ui/LayeredImage.h"
#include "tableview/CardBitmap.h"

#include <QAction>

namespace {

bool isTable(qint32 zone) {
    return zone == ZoneTable || zone >= ZoneOpponentTable;
}

} // namespace

bool TForm1::PictureLoaded(const TCard &card) const {
    if (card.PictureIndex < 0 || card.PictureIndex >= CardList.size() || CardList[card.PictureIndex].isNull())
        return false;
    // Cards that arrived as plain records carry index 0 without a picture of their own.
    const QString name = CardNames.value(card.PictureIndex);
    return name == card.CardSet + card.Name || name == card.Name;
}

QString TForm1::SpawnChatLine(const TDeck &SDeck, const TDeck &DDeck, const TCard &card, QString &kind) const {
    const QString me = Player[PlayerNumber].Name;
    const QString &S = SDeck.Name, &D = DDeck.Name;
    if ((SDeck.Tag == ZoneTable && DDeck.Tag >= ZoneOpponentTable) ||
        (DDeck.Tag == ZoneTable && SDeck.Tag >= ZoneOpponentTable))
        return QString();
    if (isTable(DDeck.Tag)) {
        kind = "Play";
        return me + " plays " + (card.Flipped ? QStringLiteral("a flipped card") : card.Name) + " from the " + S + ".";
    }
    kind = "Game";
    if (SDeck.View == "Private" && DDeck.View == "Private")
        return me + " moves a card to " + me + "'s " + D + " from " + me + "'s " + S;
    if (card.Flipped)
        return me + " moves a flipped card to " + me + "'s " + D + " from " + me + "'s " + S;
    return me + " moves " + card.Name + " to " + me + "'s " + D + " from " + me + "'s " + S;
}

QPoint TForm1::SpawnPlace(TLayeredImage *Location, qint32 X, qint32 Y) {
    X = qMax(X, 27);
    Y = qMax(Y, 40);
    X = qMin(X, Location->LogicSize().width() - 27);
    Y = qMin(Y, Location->LogicSize().height() - 39);
    // On a table the whole card shows, clear of the phase bar and the icons.
    const QPointF kept = KeepOnFreeTable(Location, QPointF(X, Y), false);
    X = qint32(kept.x());
    Y = qint32(kept.y());
    return QPoint(X, Y);
}

void TForm1::MoveSpawnedRecord(TDeck &SDeck, TDeck &DDeck, qint32 anIndex, qint32 UniqueID) {
    if (!(SDeck.Tag == ZoneBar && DDeck.Tag >= ZoneBar && DDeck.Tag <= ZoneLibrary)) {
        if (SDeck.Tag >= ZoneGraveyard && SDeck.Tag <= ZoneLibrary)
            SendData(PeerCommand({"VisualCutCard", SDeck.Owner, SDeck.Group, SDeck.Tag, anIndex}));
        else
            SendData(PeerCommand({"CutCard", SDeck.Owner, SDeck.Group, SDeck.Tag, UniqueID}));
    }

    AddCard(DDeck, SDeck.Self[anIndex]);
    if (SDeck.Tag >= ZoneBar && SDeck.Tag <= ZoneLibrary)
        VisualCutCard(SDeck.Owner, SDeck.Tag, anIndex, true);
    else
        CutCard(SDeck.Owner, SDeck.Tag, anIndex, SDeck.Group);
}

void TForm1::SettleSpawnedRecord(TCard &placed, const TCard &card, QPoint place, qint32 tag) {
    const QString name = placed.Name;
    const qint32 owner = placed.Owner;
    const QString counters = placed.Counters;
    const bool locked = placed.Locked;
    placed = card;
    placed.Name = name;
    placed.Owner = owner;
    placed.Counters = counters;
    placed.Locked = locked;
    placed.X = place.x();
    placed.Y = place.y();
    placed.Visible = true;
    placed.Location = tag;
    placed.Turned = placed.Attacking = placed.Active = placed.Selected = false;
}

void TForm1::DeleteArrowsOfCard(qint32 UniqueID) {
    if (!ZoneExists(PlayerNumber, ZoneBar))
        return;
    QList<qint32> arrows;
    for (const TCard &record : Player[PlayerNumber].Tabletop.Deck[ZoneBar].Self)
        if (record.Name == ArrowCardName && (record.X == UniqueID || record.Y == UniqueID))
            arrows.append(record.UniqueID);
    for (qint32 arrow : arrows) {
        SendData(PeerCommand({"DeleteArrow", arrow}));
        DeleteArrow(arrow);
    }
}

void TForm1::AnnounceSpawn(const TDeck &SDeck, const TDeck &DDeck, qint32 UniqueID) {
    const TCard moved = FindCardByID(DDeck, UniqueID);
    QString kind;
    const QString line = SpawnChatLine(SDeck, DDeck, moved, kind);
    if (line.isEmpty())
        return;
    // Both tables show the same line, the full stop included.
    if (kind == "Play")
        SendAndShowLine(line, "Play");
    else
        SendAndShowLine(line + ".", "Game");
}

void TForm1::SpawnCard(TLayeredImage *Location, qint32 X, qint32 Y, TDeck &SDeck, TDeck &DDeck, qint32 UniqueID,
                       bool Muffled) {
    if (SDeck.Self.isEmpty())
        return;
    const qint32 anIndex = FindIndexByID(SDeck, UniqueID);
    if (anIndex < 0 || !Location) {
        AddInconsistencyLine("SpawnCard in FindIndex");
        return;
    }
    // Card creation never lets events run while its flag is set.
    Q_ASSERT(!ProcessingCreate);
    ProcessingSpawn = true;
    Location->BeginUpdate();

    TCard card = SDeck.Self[anIndex];
    SetCardInfo(CurrentGameFolder(), card);
    const QPoint place = SpawnPlace(Location, X, Y);
    X = place.x();
    Y = place.y();

    // The layer is built before anything is sent or moved, so that a card
    // whose picture fails still arrives, and nothing is half done.
    if (!PictureLoaded(card))
        SetCardPicture(card.Name, card);
    TLayer layer = NewCardLayer(card, BANormal);

    MoveSpawnedRecord(SDeck, DDeck, anIndex, UniqueID);

    // The appended record is the last one with this identifier.
    const qint32 at = FindIndexByID(DDeck, UniqueID);
    TCard &placed = DDeck.Self[at];
    SettleSpawnedRecord(placed, card, QPoint(X, Y), Location->Tag);

    layer.Position = QPointF(X, Y);
    Location->InsertLayer(qMin(at, Location->LayerCount()), layer);

    // A card filed in a pile of the other player names that pile's owner, so
    // that the peer files it in the same pile; the tables keep the sender.
    const qint32 filedBy = isTable(Location->Tag) ? PlayerNumber : DDeck.Owner;
    SendData(CreateCardCommand(SDeck.Owner, Location->Tag, placed, filedBy));

    // Arrows that hang on the card go with it.
    DeleteArrowsOfCard(UniqueID);

    UpdateCard(Location, DDeck, UniqueID);
    ProcessingSpawn = false;

    auto ownHand = [this](const TDeck &deck) { return deck.Tag == ZoneHand && deck.Owner == PlayerNumber; };
    if ((ownHand(DDeck) || ownHand(SDeck)) && miAutoarrangeHand->isChecked())
        ArrangeLocation(ttHand, PlayerNumber, true);

    PlaySoundFile(LinSafe(DataFolder + "Sounds\\Draw.wav"));
    SendData(PeerCommand({"UpdateDeckLabels"}));
    UpdateDeckLabels();
    Location->Changed();
    Location->EndUpdate();

    if (!Muffled)
        AnnounceSpawn(SDeck, DDeck, UniqueID);
}
