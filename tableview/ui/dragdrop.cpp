// Drag and drop between the zone images: the drag copy follows the pointer
// from image to image, refused targets get no drop, and the drop moves the
// card with the pile and spawn operations, which tell the peer.
#include "core/Protocol.h"
#include "core/ui/MainUnit.h"
#include "platform/Compat.h"
#include "platform/ui/ImageControl.h"
#include "platform/ui/LayeredImage.h"
#include "tableview/PileLayout.h"
#include "tableview/ui/PointerRouter.h"

#include <QAction>

namespace {

bool isPileZone(qint32 tag) {
    return tag >= 2 && tag <= 6;
}

} // namespace

void TForm1::TImage32DragCard(TLayeredImage *Sender, QObject *Source, qint32 X, qint32 Y, bool &Accept) {
    TLayeredImage *Location = Sender;
    const double s = Location->ImageScale;
    const qint32 t = Location->Tag;

    if (auto *source = qobject_cast<TLayeredImage *>(Source)) {
        const qint32 O = ImageOwner(source);
        // Drops land in the local player's zones (the drop takes both zones
        // from the local record): the opponent's viewers take none.
        if (O != PlayerNumber || ImageOwner(Location) != PlayerNumber) {
            Accept = false;
            return;
        }
        if (!ZoneExists(O, t) || !ZoneExists(O, source->Tag)) {
            Accept = false;
            return;
        }
        if (Player[O].Tabletop.Deck[t].View == "Private") {
            const TCard card = FindCardByID(Player[O].Tabletop.Deck[source->Tag], MovedUID);
            if (IsTableZone(t) ? card.Controller != PlayerNumber : card.Owner != PlayerNumber) {
                Accept = false;
                return;
            }
        }
        if (!ProcessingEffect) {
            for (TLayeredImage *image : Player[O].Tabletop.Self)
                if (image != Location && FreeStaleDragCopy(image, ImageZone(image))) {
                    MultiTabletopDragInProcess = true;
                    image->repaint();
                }
            if (!DoneOnce) {
                const TCard card = FindCardByID(Player[O].Tabletop.Deck[source->Tag], MovedUID);
                ProcessingMove = true;
                const bool publicTarget = Player[ImageOwner(Location)].Tabletop.Deck[t].View == "Public";
                BuildDragCopy(Location, card, card.Turned && publicTarget, QPointF(X / s, Y / s));
                DoneOnce = true;
            }
        }
    } else if (auto *icon = qobject_cast<TImageControl *>(Source)) {
        // An own pile's card lands in an own zone, never in a window of the
        // other player's zones (the drop would file it in the own zone of
        // that number, its layer on the other player's window).
        if (ImageOwner(Location) != PlayerNumber) {
            Accept = false;
            return;
        }
        if (!ProcessingEffect) {
            if (!ZoneExists(PlayerNumber, icon->Tag))
                return;
            const TDeck &pile = Player[PlayerNumber].Tabletop.Deck[icon->Tag];
            if (pile.Self.isEmpty()) {
                EndDrag();
                return;
            }
            for (TLayeredImage *image : Player[PlayerNumber].Tabletop.Self)
                if (image != Location && FreeStaleDragCopy(image, ImageZone(image)))
                    image->repaint();
            if (!DoneOnce) {
                TCard top = pile.Self.last();
                MovedUID = top.UniqueID;
                // The face is chosen now and shown on the copy; the pile's card
                // changes only when the drop lands, so a cancelled drag changes nothing.
                const bool isPrivate = pile.View == "Private";
                bool faceDown = isPrivate;
                if (!isPrivate) {
                    faceDown = PointerRouter->Modifiers() & Qt::ShiftModifier;
                    IconDragFace = faceDown ? TIconDragFace::FaceDown : TIconDragFace::FaceUp;
                }
                top.Flipped = faceDown;
                BuildDragCopy(Location, top, false, QPointF(X / s, Y / s));
                DoneOnce = true;
            }
        }
    } else {
        return;
    }

    if (SnaptoGrid->isChecked()) {
        X = qint32(10 * RoundHalfEven(X / 10.0));
        Y = qint32(10 * RoundHalfEven(Y / 10.0));
    }
    TDeck *target = ImageZone(Location);
    // Only the drag copy follows the pointer, never a card's own layer.
    if (!target || !HasDragCopy(Location, *target))
        return;
    DragRules(Location, X, Y);
    if (isPileZone(t) && qobject_cast<TLayeredImage *>(Source))
        OpenPileGap(Location, *target, X, Y, true);
}

void TForm1::TImage32DragDrop(TLayeredImage *Sender, QObject *Source, qint32, qint32) {
    qint32 sourceTag = -1;
    if (auto *image = qobject_cast<TLayeredImage *>(Source))
        sourceTag = image->Tag;
    else if (auto *icon = qobject_cast<TImageControl *>(Source))
        sourceTag = icon->Tag;
    if (sourceTag >= 0 && ZoneExists(PlayerNumber, sourceTag) && ZoneExists(PlayerNumber, Sender->Tag))
        DropCard(Sender, Player[PlayerNumber].Tabletop.Deck[sourceTag],
                 Player[PlayerNumber].Tabletop.Deck[Sender->Tag]);
    MultiTabletopDragInProcess = false;
}

void TForm1::ApplyIconDragFace(TDeck &SDeck) {
    if (IconDragFace == TIconDragFace::Undecided || SDeck.View == "Private")
        return;
    const int i = FindIndexByID(SDeck, MovedUID);
    if (i >= 0)
        SDeck.Self[i].Flipped = IconDragFace == TIconDragFace::FaceDown;
    IconDragFace = TIconDragFace::Undecided;
}

void TForm1::DropCard(TLayeredImage *Location, TDeck &SDeck, TDeck &DDeck) {
    if (&SDeck == &DDeck) {
        ProcessingMove = false;
        return;
    }
    if (SDeck.Self.isEmpty())
        return;
    if (!HasDragCopy(Location, DDeck)) {
        // No copy was built here (an animation ran meanwhile): nothing to place.
        ProcessingMove = false;
        return;
    }
    DoneOnce = false;
    const QPointF at = Location->Layer(Location->LayerCount() - 1).Position;
    const qint32 x = qint32(RoundHalfEven(at.x())), y = qint32(RoundHalfEven(at.y()));
    FreeDragCopy(Location);

    const qint32 dtag = DDeck.Tag;
    if (dtag >= 3 && dtag <= 6) {
        if (!DDeck.Self.isEmpty()) {
            // The card must still be in its source before anything is inserted or sent.
            if (FindIndexByID(SDeck, MovedUID) == -1) {
                AddInconsistencyLine("DropCard CutIndex");
                for (int i = 0; i < Location->LayerCount() && i < DDeck.Self.size(); ++i)
                    Location->Layer(i).Position = QPointF(DDeck.Self[i].X, DDeck.Self[i].Y);
                Location->Changed();
                ProcessingMove = false;
                return;
            }
            const bool faceBefore = FindCardByID(SDeck, MovedUID).Flipped;
            ApplyIconDragFace(SDeck);
            const bool face = FindCardByID(SDeck, MovedUID).Flipped;
            // The other table copies the card from its own record of the
            // source, which knows neither a face turned in a private zone nor
            // one chosen for this drag: it is told the face the card lands with.
            const bool tellFace = DDeck.View == "Public" && (SDeck.View == "Private" || face != faceBefore);
            const qint32 moved = MovedUID;
            qint32 ins = FindInsertionIndex(DDeck.Owner, dtag, x, y);
            if (dtag == ZoneLibrary)
                for (int f = int(DDeck.Self.size()) - 1; f >= 0; --f)
                    if (DDeck.Self[f].Flipped) {
                        ins = qMax(ins, qint32(f + 1));
                        break;
                    }
            SendData(PeerCommand({"VisualInsertCard", DDeck.Owner, dtag, ins, SDeck.Owner, SDeck.Tag, MovedUID}));
            VisualInsertCard(DDeck.Owner, dtag, ins, DDeck, SDeck, MovedUID, false, true);
            SendData(PeerCommand({"CutCard", SDeck.Owner, SDeck.Group, SDeck.Tag, MovedUID}));
            const qint32 cut = FindIndexByID(SDeck, MovedUID);
            if (cut == -1)
                AddInconsistencyLine("DropCard CutIndex");
            else
                CutCard(SDeck.Owner, SDeck.Tag, cut, SDeck.Group);
            if (tellFace)
                SendData(PeerCommand({face ? "FlipCard" : "UnflipCard", PlayerNumber, dtag, moved}));
            // Both piles changed their counts, as a spawn's move does.
            SendData(PeerCommand({"UpdateDeckLabels"}));
            UpdateDeckLabels();
        } else {
            ApplyIconDragFace(SDeck);
            VisualAddCard(Location, SDeck, DDeck, MovedUID, false, true);
        }
    } else {
        ApplyIconDragFace(SDeck);
        SpawnCard(Location, x, y, SDeck, DDeck, MovedUID, false);
    }
    ProcessingMove = false;
}

void TForm1::FreeStaleDragCopies() {
    // Every record's images, each against its own record's zone: a drag may
    // start on a viewer of the opponent's piles.
    for (qint32 p = 0; p < Player.size(); ++p)
        for (qint32 z = 0; z < Player[p].Tabletop.Self.size(); ++z)
            FreeStaleDragCopy(Player[p].Tabletop.Self[z], ZoneExists(p, z) ? &Player[p].Tabletop.Deck[z] : nullptr);
}

void TForm1::EndDrag() {
    SingleTabletopDragInProcess = false;
    FreeStaleDragCopies();
    MultiTabletopDragInProcess = false;
}

void TForm1::TImage32EndDrag(QObject *) {
    EndDrag();
}

void TForm1::TImageEndDrag(QObject *) {
    EndDrag();
}
