// Arrows from one card to another: creating, finishing, deleting, and the
// replays of the peer's arrow commands.
#include "core/CardRules.h"
#include "core/Protocol.h"
#include "core/Strings.h"
#include "core/ui/Instance.h"
#include "core/ui/MainUnit.h"
#include "platform/Compat.h"
#include "platform/ui/LayeredImage.h"

namespace {

QString num(qint64 v) {
    return QString::number(v);
}

// The arrow's layer: the size of its image, from the top left corner, hidden
// until drawn. Null bitmap when the memory for it was refused.
TLayer arrowLayer(const TLayeredImage *image) {
    TLayer layer;
    // QImage is null for an empty size, so the minimum of 1 keeps a collapsed image from looking
    // like refused memory.
    layer.Bitmap = QImage(qMax(1, image->width()), qMax(1, image->height()), QImage::Format_ARGB32);
    if (!layer.Bitmap.isNull())
        layer.Bitmap.fill(Qt::transparent);
    layer.Position = QPointF(0, 0);
    layer.BitmapCenter = QPointF(0, 0);
    layer.Scaled = true;
    layer.AlphaHit = true;
    layer.Visible = false;
    return layer;
}

} // namespace

TLayeredImage *TForm1::ArrowImage(qint32 zone) {
    if (!ZoneExists(PlayerNumber, zone))
        return nullptr;
    QList<TLayeredImage *> &self = Player[PlayerNumber].Tabletop.Self;
    // The bar's slot may still be empty and is filled on first need, so code that reads
    // Tabletop.Self directly, such as DeleteArrow, finds the bar too.
    if (zone == ZoneBar && self.size() > ZoneBar && !self[ZoneBar]) {
        self[ZoneBar] = ButtonBar;
        ButtonBar->HelpKeyword = num(PlayerNumber);
    }
    return self.value(zone);
}

// A negative UniqueID starts a local arrow with a fresh number; otherwise a peer's arrow is
// replayed under the number given. Images, bitmaps and number are all secured before the first
// layer or record is added, so giving up early leaves no partial arrow behind.
void TForm1::CreateArrow(TLayeredImage *Location, qint32 X, qint32, const QString &LabelText, qint32 Owner,
                         TDeck &DDeck, qint32 Controller, qint32 UniqueID, bool Communicate) {
    const bool local = UniqueID < 0;
    // A replay keeps its hands off the local drawing state.
    TCard from = PopupCard;
    from.Location = Location->Tag;
    if (local)
        ArrowFromCard = from;

    // A card move still running on this image is closed before the layers are added.
    if (ProcessingMove && MoveLocationTag == Location->Tag) {
        if (TDeck *zone =
                ZoneExists(DDeck.Owner, Location->Tag) ? &Player[DDeck.Owner].Tabletop.Deck[Location->Tag] : nullptr)
            CardMouseUp(Location, *zone, X, 0);
        EndDrag();
    }

    TLayeredImage *images[3] = {ArrowImage(ZoneTable), ArrowImage(ZoneOpponentTable), ArrowImage(ZoneBar)};
    for (TLayeredImage *image : images)
        if (!image)
            return;
    // A layer whose memory is refused is tried again a few times, then the
    // arrow is given up with one message.
    TLayer layers[3];
    bool made = false;
    for (int attempt = 0; attempt < ArrowCreationAttempts && !made; ++attempt) {
        // Each attempt builds all three layers again, and one null bitmap is enough to fail it.
        made = true;
        for (int k = 0; k < 3; ++k) {
            layers[k] = arrowLayer(images[k]);
            made &= !layers[k].Bitmap.isNull();
        }
    }
    if (!made) {
        if (local)
            PerformingArrow = false;
        TellUser("The arrow could not be drawn: there is not enough memory for its picture.");
        return;
    }

    // The number is drawn only once the bitmaps exist, so a memory failure uses none up. Zero
    // means that no number was free.
    const qint32 id = local ? GetUniqueID() : UniqueID;
    if (local && id == 0) {
        PerformingArrow = false;
        TellUser(NoFreeCardNumberText);
        return;
    }
    ProcessingCreate = true;
    Location->BeginUpdate();
    TCard record;
    record.Name = ArrowCardName;
    record.UniqueID = id;
    record.Location = DDeck.Tag;
    // X holds the source card's identifier, not a coordinate. The menu passes 0, so for card 57
    // the record gets 57; that value is sent, and the peer's replay passes it back in as X. Y
    // stays 0 until a target is chosen.
    record.X = X > 0 ? X : from.UniqueID;
    record.Y = 0;
    if (local) {
        PerformingArrow = true;
        ArrowUID = record.UniqueID;
    }
    const qint32 zones[3] = {ZoneTable, ZoneOpponentTable, ZoneBar};
    for (int k = 0; k < 3; ++k) {
        TLayeredImage *image = images[k];
        // Location is already inside its own BeginUpdate, so only the other two images are
        // bracketed here.
        if (image != Location)
            image->BeginUpdate();
        // Layer and record are added as a pair, because drawing and deleting use the record's
        // index to reach the layer.
        image->AddLayer(layers[k]);
        AddCard(Player[PlayerNumber].Tabletop.Deck[zones[k]], record);
        if (image != Location)
            image->EndUpdate();
    }
    Location->Changed();
    Location->EndUpdate();
    ProcessingCreate = false;

    if (Communicate) {
        SendData(PeerCommand({"CreateArrow", Location->Tag, record.X, record.Y, LabelText, Owner, DDeck.Tag, Controller,
                              record.UniqueID, 0}));
        const QString line = Player[PlayerNumber].Name + " begins to draw an arrow from " + from.Name + ".";
        // This line has always gone without its closing "|"; the receiver
        // reads it alike, and the bytes stay as they were.
        SendData(ChatCommand("Status", line).chopped(1));
        AddChatLine(line, "Status");
    }
}

// An empty result means there is room. Counting on the bar is enough, since each arrow has a
// record there. The menu passes 0, which no arrow carries, because CreateArrow refuses it locally
// and ReceiveCreateArrow refuses it from the peer.
QString TForm1::ArrowRoomProblem(qint32 id) const {
    if (!ZoneExists(PlayerNumber, ZoneBar))
        return QStringLiteral("there is no table to draw it on");
    qint32 arrows = 0;
    for (const TCard &card : Player[PlayerNumber].Tabletop.Deck[ZoneBar].Self) {
        if (card.Name != ArrowCardName)
            continue;
        if (card.UniqueID == id)
            return QStringLiteral("arrow %1 is drawn already").arg(id);
        ++arrows;
    }
    // The arrows counted are those already present, so the last one admitted is number MaxArrows.
    if (arrows >= MaxArrows)
        return QStringLiteral("the table shows %1 arrows, the most it draws").arg(MaxArrows);
    return ZoneRoomProblem(Player[PlayerNumber].Tabletop.Deck[ZoneBar].Self.size(), 1);
}

// One arrow is drawn at a time: while PerformingArrow is set, a further request is ignored.
void TForm1::pmCreateArrowClick() {
    TLayeredImage *image = Player[PlayerNumber].Tabletop.Self.value(PopupCard.Location);
    if (!image || !ZoneExists(PlayerNumber, PopupCard.Location) || PerformingArrow)
        return;
    if (const QString problem = ArrowRoomProblem(0); !problem.isEmpty()) {
        TellUser("No arrow was drawn: " + problem + ".  Delete one first.");
        return;
    }
    CreateArrow(image, 0, 0, "label", PopupCard.Owner, Player[PlayerNumber].Tabletop.Deck[PopupCard.Location],
                PopupCard.Controller, -1, true);
}

// Handles the press that ends an arrow. A press that hits no real card leaves PerformingArrow set,
// so the arrow goes on following the pointer; a hit fixes it, stores both ends and announces it.
void TForm1::ArrowMouseDown(TLayeredImage *Location, qint32 X, qint32 Y, TDeck &Deck) {
    QWidget *window = Location->window();
    if (!window->isActiveWindow()) {
        window->raise();
        window->activateWindow();
    }
    // This press picks a target, so no card may stay marked as pressed.
    DownUID = 0;
    DownCard.UniqueID = 0;
    if (ArrowUID <= 0) {
        PerformingArrow = false; // no arrow to finish: never announce one
        return;
    }
    // The search below indexes Deck.Self by layer number, so there must not be more layers than
    // cards.
    if (ProcessingEffect || Deck.Locked || Location->LayerCount() > Deck.Self.size())
        return;
    int target = -1;
    // The search runs from the front layer backwards, and pseudo cards let the press through. If
    // layers 1 and 3 are hit, 3 is the target, unless it is a pseudo card; then it is 1.
    for (int i = Location->LayerCount() - 1; i >= 0 && target < 0; --i)
        if (Location->HitTest(i, QPointF(X, Y)) && !IsPseudoCard(Deck.Self[i].Name))
            target = i;
    if (target < 0)
        return; // still drawing
    ArrowToCard = Deck.Self[target];
    ArrowToCard.Location = Location->Tag;
    for (qint32 zone : {qint32(ZoneTable), qint32(ZoneBar), qint32(ZoneOpponentTable)}) {
        if (!ZoneExists(PlayerNumber, zone))
            continue;
        TDeck &z = Player[PlayerNumber].Tabletop.Deck[zone];
        const qint32 i = FindArrowIndex(z, ArrowUID);
        if (i >= 0) {
            // From here on the record's X and Y name the two cards joined, so they must not be
            // read as a place on the image.
            z.Self[i].X = ArrowFromCard.UniqueID;
            z.Self[i].Y = ArrowToCard.UniqueID;
        }
    }
    PlaySoundFile(LinSafe(DataFolder + "Sounds\\Arrow.wav"));
    // The arrow is fixed on the target's centre, wherever the press was.
    DrawArrowSegment(Location, ArrowUID, ArrowFromCard.X, ArrowFromCard.Y, ArrowToCard.X, ArrowToCard.Y, false);
    // ArrowMove now returns early, so further pointer moves leave the fixed arrow alone.
    PerformingArrow = false;
    // The zones are sent as this side numbers them; the receiver swaps the two tables with
    // SenderTableZone.
    SendData(
        PeerCommand({"DrawArrowBetween", Location->Tag, ArrowFromCard.UniqueID, ArrowToCard.UniqueID,
                     ArrowFromCard.Location, ArrowToCard.Location, ArrowFromCard.Owner, ArrowToCard.Owner, ArrowUID}));
    const QString line =
        Player[PlayerNumber].Name + " draws an arrow from " + ArrowFromCard.Name + " to " + ArrowToCard.Name;
    SendAndShowLine(line, "Status");
}

void TForm1::DrawArrowBetween(TLayeredImage *, qint32 FromID, qint32 ToID, TDeck &FDeck, TDeck &ToDeck,
                              qint32 ArrowID) {
    // A replay: drawn whatever the local pointer or drawing is doing.
    const TCard from = FindCardByID(FDeck, FromID);
    const TCard to = FindCardByID(ToDeck, ToID);
    for (qint32 zone : {qint32(ZoneTable), qint32(ZoneBar), qint32(ZoneOpponentTable)}) {
        if (!ZoneExists(PlayerNumber, zone))
            continue;
        TDeck &z = Player[PlayerNumber].Tabletop.Deck[zone];
        const qint32 i = FindArrowIndex(z, ArrowID);
        if (i >= 0) {
            z.Self[i].X = FromID;
            z.Self[i].Y = ToID;
        }
    }
    // Drawing starts on the target's image, and DrawArrowSegment reaches the nearer images from
    // there.
    if (TLayeredImage *image = ArrowImage(ToDeck.Tag))
        DrawArrowSegment(image, ArrowID, from.X, from.Y, to.X, to.Y, false);
    PlaySoundFile(LinSafe(DataFolder + "Sounds\\Arrow.wav"));
}

void TForm1::DeleteArrows() {
    if (!ZoneExists(PlayerNumber, ZoneBar))
        return;
    const TDeck &bar = Player[PlayerNumber].Tabletop.Deck[ZoneBar];
    // The deck shrinks while the loop runs, so the next index is capped at its new end. With 5
    // records, deleting index 4 leaves 4 and the loop goes on at 3; were only 2 left, it would go
    // on at 1.
    for (int i = int(bar.Self.size()) - 1; i >= 0; i = qMin(i - 1, int(bar.Self.size()) - 1))
        if (bar.Self[i].Name == ArrowCardName) {
            const qint32 uid = bar.Self[i].UniqueID;
            DeleteArrow(uid);
            if (FindArrowIndex(bar, uid) >= 0)
                break; // nothing could be removed: stop rather than loop
        }
    // If the arrow being drawn was among those removed, drawing ends with it.
    if (PerformingArrow && FindArrowIndex(bar, ArrowUID) < 0)
        PerformingArrow = false;
}

void TForm1::pmDeleteArrowClick() {
    const qint32 u = PopupCard.UniqueID;
    DeleteArrow(u);
    // Without this reset, pmCreateArrowClick would go on refusing new arrows after the unfinished
    // one was deleted.
    if (PerformingArrow && ArrowUID == u)
        PerformingArrow = false;
    SendData(PeerCommand({"DeleteArrow", u}));
    const QString line = Player[PlayerNumber].Name + " removes an arrow from the play area.";
    SendAndShowLine(line, "Status");
}

void TForm1::ButtonBarMouseMove(qint32 X, qint32 Y) {
    if (!PerformingArrow || !ZoneExists(PlayerNumber, ZoneBar))
        return;
    // The start is the source card's own X and Y; DrawArrowSegment converts it for the bar.
    ArrowMove(ButtonBar, ArrowFromCard.X, ArrowFromCard.Y, X, Y, Qt::NoModifier,
              Player[PlayerNumber].Tabletop.Deck[ZoneBar]);
}

void TForm1::ReceiveCreateArrow(const QStringList &F) {
    const qint32 zone = FieldZone(F, 1);
    const qint32 x = FieldInt(F, 2), y = FieldInt(F, 3);
    const QString label = Field(F, 4);
    const qint32 owner = FieldPlayer(F, 5);
    const qint32 controller = FieldInt(F, 7);
    const qint32 id = FieldInt(F, 8);
    // CreateArrow takes a negative number as a request for a local arrow, so such a number from
    // the peer must stop here.
    if (id <= 0)
        throw EDroppedCommand(
            QString("Ignored \"CreateArrow\" from the other player: the arrow number %1 is not valid.")
                .arg(id)
                .toStdString());
    // The sender's table view, whoever owns the card: its table is this
    // side's zone 7 and the other way round, as the drawing replay maps it.
    const qint32 t = SenderTableZone(zone);
    // The mapped zone must be one of the two tables; the bar is refused as a starting place.
    TLayeredImage *image = ZoneExists(PlayerNumber, t) ? Player[PlayerNumber].Tabletop.Self.value(t) : nullptr;
    if (!image || (t != ZoneTable && t != ZoneOpponentTable)) {
        AddInconsistencyLine("Communications CreateArrow");
        return;
    }
    if (const QString problem = ArrowRoomProblem(id); !problem.isEmpty())
        throw EDroppedCommand(QString("Ignored \"CreateArrow\" from the other player: %1.").arg(problem).toStdString());
    // Communicate is false, so the replay is not sent back to the peer.
    CreateArrow(image, x, y, label, owner, Player[PlayerNumber].Tabletop.Deck[t], controller, id, false);
}

// The swap is its own inverse, and zones other than the two tables, such as the bar, pass
// unchanged.
qint32 TForm1::SenderTableZone(qint32 zone) {
    return zone == ZoneTable ? qint32(ZoneOpponentTable) : zone == ZoneOpponentTable ? qint32(ZoneTable) : zone;
}

void TForm1::ReceiveDrawArrowBetween(const QStringList &F) {
    const qint32 fromID = FieldInt(F, 2), toID = FieldInt(F, 3);
    // Both ends are mapped separately, since an arrow may start on one table and end on the other.
    // If either zone does not exist here, the command is dropped without a message.
    const qint32 fz = SenderTableZone(FieldZone(F, 4)), tz = SenderTableZone(FieldZone(F, 5));
    const qint32 id = FieldInt(F, 8);
    if (!ZoneExists(PlayerNumber, fz) || !ZoneExists(PlayerNumber, tz))
        return;
    TDeck &FDeck = Player[PlayerNumber].Tabletop.Deck[fz];
    TDeck &ToDeck = Player[PlayerNumber].Tabletop.Deck[tz];
    DrawArrowBetween(Player[PlayerNumber].Tabletop.Self.value(tz), fromID, toID, FDeck, ToDeck, id);
}

void TForm1::ReceiveDeleteArrow(const QStringList &F) {
    DeleteArrow(FieldInt(F, 1));
}

// Each zone is searched on its own, so an arrow missing from one is still removed from the others,
// and an unknown number changes nothing. PerformingArrow is left to the callers.
void TForm1::DeleteArrow(qint32 UniqueID) {
    if (!ZoneExists(PlayerNumber, ZoneBar))
        return;
    for (qint32 zone : {qint32(ZoneTable), qint32(ZoneOpponentTable), qint32(ZoneBar)}) {
        if (!ZoneExists(PlayerNumber, zone))
            continue;
        TDeck &deck = Player[PlayerNumber].Tabletop.Deck[zone];
        const qint32 i = FindArrowIndex(deck, UniqueID);
        if (i < 0)
            continue;
        // Layer and record go together under the one index found above; removing only one would
        // shift every later pair apart.
        if (TLayeredImage *image = Player[PlayerNumber].Tabletop.Self.value(zone))
            if (i < image->LayerCount())
                image->DeleteLayer(i);
        CutCard2(deck, i);
    }
}
