// Moving the card under the popup to another zone: the owner's piles, the
// bottom of the owner's library, or the local hand; the replays of the other
// table's cuts from and insertions into a zone, and of its deck labels.
#include "core/CardRules.h"
#include "core/Protocol.h"
#include "core/ui/MainUnit.h"
#include "platform/ui/LayeredImage.h"

bool TForm1::PopupSource(TDeck *&source, qint32 &index) {
    // The card may have left its zone while the popup was open: then the move
    // does nothing and sends nothing.
    if (!ZoneExists(PlayerNumber, PopupCard.Location))
        return false;
    source = &Player[PlayerNumber].Tabletop.Deck[PopupCard.Location];
    index = FindIndexByID(*source, PopupCard.UniqueID);
    return index >= 0;
}

void TForm1::MovePopupCardToPile(qint32 zone) {
    TDeck *source = nullptr;
    qint32 index = -1;
    if (!PopupSource(source, index) || !ZoneExists(PopupCard.Owner, zone))
        return;
    TTabletop &owner = Player[PopupCard.Owner].Tabletop;
    VisualAddCard(owner.Self.value(zone), *source, owner.Deck[zone], PopupCard.UniqueID, false, true);
}

void TForm1::Bury1Click() {
    MovePopupCardToPile(ZoneGraveyard);
}

void TForm1::RemoveFromTheGame1Click() {
    MovePopupCardToPile(ZoneExile);
}

void TForm1::MoveToSideboard1Click() {
    MovePopupCardToPile(ZoneSideboard);
}

void TForm1::pmMoveToLibraryClick() {
    MovePopupCardToPile(ZoneLibrary);
}

void TForm1::pmMoveToLibraryBottomClick() {
    TDeck *source = nullptr;
    qint32 index = -1;
    const qint32 owner = PopupCard.Owner;
    if (!PopupSource(source, index) || !ZoneExists(owner, ZoneLibrary))
        return;
    const qint32 me = PlayerNumber, from = PopupCard.Location, id = PopupCard.UniqueID;
    if (!VisualInsertCard(owner, ZoneLibrary, 0, Player[owner].Tabletop.Deck[ZoneLibrary], *source, id, false, false))
        return;
    SendData(PeerCommand({"VisualInsertCard", owner, ZoneLibrary, 0, me, from, id}));
    // Taken after the insertion: for a card already in the library this is its earlier place.
    TDeck &zone = Player[me].Tabletop.Deck[from];
    index = FindIndexByID(zone, id);
    if (index < 0)
        return;
    const QString zoneName = zone.Name;
    if (from >= ZoneGraveyard && from <= ZoneLibrary) {
        // A pile closes up behind the card, on both tables alike.
        SendData(PeerCommand({"VisualCutCard", me, "Tabletop", from, index}));
        VisualCutCard(me, from, index, false);
    } else {
        // A table or hand card is named by its identifier: the other table
        // may hold the zone's records in another order, or markers this one
        // does not, so a place there could be another card or none.
        SendData(PeerCommand({"CutCard", me, zone.Group, from, id}));
        CutCard(me, from, index, zone.Group);
    }
    SendData(PeerCommand({"UpdateDeckLabels"}));
    UpdateDeckLabels();
    SendAndShowLine(Player[me].Name + " moves " + PopupCard.Name + " to the bottom of their library from their " +
                        zoneName + ".",
                    "Game");
}

void TForm1::ReturntoHand1Click() {
    TDeck *source = nullptr;
    qint32 index = -1;
    if (!PopupSource(source, index))
        return;
    const QPoint at = FreeHandPoint(34, 0);
    SpawnCard(ttHand, at.x(), at.y(), *source, Player[PlayerNumber].Tabletop.Deck[ZoneHand], PopupCard.UniqueID, true);
    SendAndShowLine(Player[PlayerNumber].Name + " returns " + PopupCard.Name + " to hand.", "Game");
}

void TForm1::ReceiveCutCard(const QStringList &F) {
    const qint32 player = FieldPlayer(F, 1);
    const qint32 zone = FieldZone(F, 3);
    const qint32 id = FieldInt(F, 4);
    const qint32 p = DefineNetworkedPlayers(zone, player), t = DefineNetworkedTabletops(zone, player);
    const qint32 index = ZoneExists(p, t) ? FindIndexByID(Player[p].Tabletop.Deck[t], id) : -1;
    if (index < 0) {
        AddInconsistencyLine("Communications CutCard");
        return;
    }
    CutCard(player, zone, index, Field(F, 2));
}

void TForm1::ReceiveVisualCutCard(const QStringList &F) {
    const qint32 player = FieldPlayer(F, 1);
    const qint32 zone = FieldZone(F, 3);
    const qint32 index = FieldInt(F, 4);
    const qint32 p = DefineNetworkedPlayers(zone, player), t = DefineNetworkedTabletops(zone, player);
    if (!ZoneExists(p, t) || index < 0 || index >= Player[p].Tabletop.Deck[t].Self.size()) {
        AddInconsistencyLine("Communications VisualCutCard");
        return;
    }
    VisualCutCard(player, zone, index, false);
}

void TForm1::ReceiveVisualInsertCard(const QStringList &F) {
    const qint32 player = FieldPlayer(F, 1);
    const qint32 zone = FieldZone(F, 2);
    const qint32 index = FieldInt(F, 3);
    const qint32 sourcePlayer = FieldPlayer(F, 4);
    const qint32 sourceZone = FieldZone(F, 5);
    const qint32 id = FieldInt(F, 6);
    const qint32 p = DefineNetworkedPlayers(zone, player), t = DefineNetworkedTabletops(zone, player);
    const qint32 sp = DefineNetworkedPlayers(sourceZone, sourcePlayer);
    const qint32 st = DefineNetworkedTabletops(sourceZone, sourcePlayer);
    if (ZoneExists(p, t)) {
        RequireRoom(F, Player[p].Tabletop.Deck[t], 1);
        // A copy of a card the table holds, before the original leaves.
        TTableLoad one;
        one.Cards = 1;
        if (!TableHasRoom(one, true))
            return;
    }
    if (!ZoneExists(p, t) || !ZoneExists(sp, st) || t < ZoneGraveyard || t > ZoneLibrary ||
        !VisualInsertCard(player, zone, index, Player[p].Tabletop.Deck[t], Player[sp].Tabletop.Deck[st], id, false,
                          false))
        AddInconsistencyLine("Communications VisualInsertCard");
}

void TForm1::ReceiveUpdateDeckLabels(const QStringList &) {
    UpdateDeckLabels();
}
