// Pointer handling on the zone images: grabbing a card, moving its drag copy
// over a table or through a pile, committing the move and telling the peer.
#include "core/Protocol.h"
#include "core/Strings.h"
#include "core/ui/MainUnit.h"
#include "platform/Compat.h"
#include "platform/ui/ImageControl.h"
#include "platform/ui/LayeredImage.h"
#include "tableview/CardBitmap.h"
#include "tableview/CardPlacement.h"
#include "tableview/PileLayout.h"
#include "tableview/ui/PointerRouter.h"

#include <QAction>
#include <QApplication>
#include <QLabel>
#include <cmath>

namespace {

// A press becomes a move only beyond this many pixels on either axis: 5 is still a click, 6 starts
// the move. Once ProcessingMove is set, CardMove no longer applies the threshold.
constexpr int MoveThreshold = 5;
// Distance that MoveRules keeps between a card's centre and the sides of the table; YBorder does
// the same for top and bottom. Both are in layer units, not in scaled screen pixels.
constexpr int XBorder = 29;
constexpr int YBorder = 37;
// Reach to either side of the pointer within which OpenPileGap counts a card as part of the
// pointer's column. The comparison is strict, so a card exactly 30 away is outside it.
constexpr int PileGapWindow = 30;

qint32 roundWhole(double v) {
    return qint32(RoundHalfEven(v));
}

// Where a zone lives in the player records, so that it can be found again
// after the event loop ran (a received command may have changed the lists).
struct TZoneRef {
    // Both fields stay -1 when nothing was found; CardMouseDown tests the player before using the
    // pair.
    qint32 player = -1, zone = -1;
};

// The zone is matched by address, not by content, so deck must be a reference into players itself;
// a copied TDeck gives the -1 pair. Reading through the const list also keeps the search from
// detaching it.
TZoneRef locate(const QList<TPlayer> &players, const TDeck &deck) {
    for (int p = 0; p < players.size(); ++p)
        for (int z = 0; z < players[p].Tabletop.Deck.size(); ++z)
            if (&players[p].Tabletop.Deck[z] == &deck)
                return {p, z};
    return {};
}

} // namespace

// Stores the press point in image pixels. CardMove measures its threshold from it, MoveRules
// derives the grip from it, and the rubber band uses it as its fixed corner.
void TForm1::GrabMouseXY(qint32 ValX, qint32 ValY) {
    MouseX = ValX;
    MouseY = ValY;
}

// Stores the grabbed card's centre in layer units. With MouseX and MouseY it lets MoveRules keep
// the card under the same spot of the pointer instead of jumping its centre there.
void TForm1::GrabLayerXY(double ValX, double ValY) {
    LayerX = roundWhole(ValX);
    LayerY = roundWhole(ValY);
}

// The help keyword is trusted only if it parses as a number and that player has a zone with the
// image's tag; otherwise the player records are searched for the image.
qint32 TForm1::ImageOwner(const TLayeredImage *image) const {
    bool ok = false;
    const qint32 p = image ? image->HelpKeyword.toInt(&ok) : -1;
    if (ok && ZoneExists(p, image->Tag))
        return p;
    // Before a game is set up the main window's images carry no help
    // keyword yet; the record they are bound to names their player.
    for (int q = 0; q < Player.size(); ++q)
        if (Player[q].Tabletop.Self.contains(const_cast<TLayeredImage *>(image)))
            return q;
    // The local player is also the answer when nothing matched, so a caller still has to check
    // that the zone exists, as ImageZone does.
    return PlayerNumber;
}

// The result points into the Player lists. It must not be kept across anything that runs the event
// loop, because a received command can change those lists.
TDeck *TForm1::ImageZone(const TLayeredImage *image) {
    if (!image)
        return nullptr;
    const qint32 p = ImageOwner(image);
    return ZoneExists(p, image->Tag) ? &Player[p].Tabletop.Deck[image->Tag] : nullptr;
}

// Layer i normally pairs with record i, and the drag copy is the one extra layer without a record.
// The alpha alone would not do: the band's selector marker also has 100, but it has a record and
// so does not raise the count above the zone's size.
bool TForm1::HasDragCopy(const TLayeredImage *image, const TDeck &deck) const {
    return image && image->LayerCount() > deck.Self.size() && image->Layer(image->LayerCount() - 1).MasterAlpha == 100;
}

// Adds the copy as the top layer and deliberately adds no record to the zone. The surplus layer is
// how the release handlers know that there is a move to commit.
void TForm1::BuildDragCopy(TLayeredImage *Location, const TCard &card, bool turned, QPointF position) {
    TLayer copy;
    copy.LayerOptions |= CARD_LAYERTYPE;
    copy.Scaled = true;
    copy.AlphaHit = true;
    // The picture index is checked before CardList is read. A flipped card, an index out of range
    // or an empty picture all show the back, and then no text is fitted either.
    const bool faceUp = !card.Flipped && card.PictureIndex >= 0 && card.PictureIndex < CardList.size() &&
                        !CardList[card.PictureIndex].isNull();
    copy.Bitmap = ToCardFormat(faceUp ? CardList[card.PictureIndex] : imgFlipped);
    IntensityToAlpha(copy.Bitmap, BAShadow.isNull() ? imgSmallCard : BAShadow);
    copy.BitmapCenter = QPointF(copy.Bitmap.width() / 2.0, copy.Bitmap.height() / 2.0);
    copy.MasterAlpha = 100; // marks the drag copy
    // As large as the cards it passes over in a viewer's grid.
    copy.Scale = Location->HasSlots() ? Location->SlotScale() : 1.0;
    // MoveRules reads this angle back to learn whether the copy lies sideways.
    copy.Angle = turned ? -90 : 0;
    copy.Position = position;
    Location->BeginUpdate();
    const int index = Location->AddLayer(copy);
    if (faceUp)
        FitTextToCard2(card, Location, index);
    Location->EndUpdate();
}

// Deletes the top layer without checking what it is. Callers first make sure that it is the
// surplus one; otherwise a real card would lose its layer and the layers above the records would
// no longer pair up.
void TForm1::FreeDragCopy(TLayeredImage *Location) {
    if (Location && Location->LayerCount() > 0)
        Location->DeleteLayer(Location->LayerCount() - 1);
}

// OpenPileGap may have shifted the cards of a pile during the move, so for the zones from
// graveyard to library the whole range is laid out again once the copy is gone. Other zones only
// lose the copy.
void TForm1::FreeStrayDragCopy(TLayeredImage *image, const TDeck &zone) {
    FreeDragCopy(image);
    if (image && image->Tag >= ZoneGraveyard && image->Tag <= ZoneLibrary)
        PlacePileLayers(image, zone, 0, qint32(zone.Self.size()) - 1);
}

// Goes by the layer count alone and not by the alpha mark. DoneOnce is reset because CardMove
// would otherwise believe that a copy still exists and move a real card's layer instead.
bool TForm1::FreeStaleDragCopy(TLayeredImage *image, const TDeck *zone) {
    if (!image || !zone || image->LayerCount() <= zone->Self.size())
        return false;
    FreeStrayDragCopy(image, *zone);
    DoneOnce = false;
    return true;
}

void TForm1::TImage32MouseDown(TLayeredImage *Sender, Qt::MouseButton Button, Qt::KeyboardModifiers, qint32 X,
                               qint32 Y) {
    GrabMouseXY(X, Y);
    // A right press only leaves its position behind; the popup opens on the release, in
    // TImage32MouseUp.
    if (Button == Qt::RightButton)
        return;
    if (!ZoneExists(PlayerNumber, Sender->Tag))
        return;
    TDeck &Z = Player[PlayerNumber].Tabletop.Deck[Sender->Tag];
    // While an arrow is drawn its press handler takes the press instead.
    if (PerformingArrow) {
        ArrowMouseDown(Sender, X, Y, Z);
        return;
    }
    CardMouseDown(Sender, X, Y, Z);
}

void TForm1::TImage32MouseMove(TLayeredImage *Sender, Qt::MouseButtons Buttons, Qt::KeyboardModifiers Shift, qint32 X,
                               qint32 Y) {
    TDeck *Z = ImageZone(Sender);
    if (!Z)
        return;
    // While an arrow is drawn its move handler takes the moves instead.
    if (PerformingArrow) {
        ArrowMove(Sender, ArrowFromCard.X, ArrowFromCard.Y, X, Y, Shift, *Z);
        return;
    }
    CardMove(Sender, X, Y, Buttons, *Z);
}

// The outcome is left in DownUID: a positive ID means a card is grabbed, -1 that a rubber band has
// begun, and 0 that the press was refused. CardMove chooses its work by this value.
void TForm1::CardMouseDown(TLayeredImage *Location, qint32 X, qint32 Y, TDeck &DeckIn) {
    GrabMouseXY(X, Y);
    TDeck *deck = &DeckIn;
    QWidget *window = Location->window();
    if (!window->isActiveWindow()) {
        // The place must be noted before processEvents runs. Afterwards DeckIn may refer to a list
        // element that has moved or gone, so only the two indices are used to find the zone again.
        const TZoneRef ref = locate(Player, DeckIn);
        const quint32 releases = LeftReleases;
        window->raise();
        window->activateWindow();
        QCoreApplication::processEvents();
        // A quick tap's release came while the window took the focus: the
        // press is over, and no band is left behind to be drawn.
        if (LeftReleases != releases)
            return;
        // Received commands may have run: find the zone again.
        if (ref.player < 0 || !ZoneExists(ref.player, ref.zone))
            return;
        deck = &Player[ref.player].Tabletop.Deck[ref.zone];
    }
    TDeck &Deck = *deck;

    DownUID = 0;
    DownCard.UniqueID = 0;
    ProcessingRect = false;
    // A surplus layer means that a drag copy is still there, so the press is refused. This also
    // guarantees that each layer index in the loop below has a record in Deck.Self.
    if (ProcessingEffect || Deck.Locked || Location->LayerCount() > Deck.Self.size())
        return;

    const QPointF point(X, Y);
    // From the top down, so the uppermost card that may be grabbed wins where cards overlap.
    for (int i = Location->LayerCount() - 1; i >= 0; --i) {
        const TCard &card = Deck.Self[i];
        if (!Location->HitTest(i, point) || IsPseudoCard(card.Name))
            continue;
        // DownCard is set for every real card hit, even one that cannot be grabbed, such as the
        // opponent's or a face-down library card. DownUID is set only for a card that may be
        // moved.
        DownCard = card;
        DownCard.Location = Location->Tag;
        const bool faceDownLibraryCard = Deck.Tag == ZoneLibrary && card.Flipped;
        if (card.Controller == PlayerNumber && !faceDownLibraryCard && !PerformingDoubleClick) {
            DownUID = card.UniqueID;
            IndexOfMovedCard = i;
            GrabLayerXY(Location->Layer(i).Position.x(), Location->Layer(i).Position.y());
            return;
        }
        // Go on downward: one of ours may lie under the opponent's card.
    }

    // Nothing to grab: a rubber band starts. Its two markers are recorded in
    // the zone the image shows, so that records and layers stay paired on
    // every image, the opponent's viewers included.
    ClearMultiSelection();
    // A band that never saw its button released (a box took the pointer)
    // leaves its markers: they go now, so one band's markers are ever there.
    DeleteBandMarkers(Location, Deck);
    // With all corners at zero, a band released before it was ever drawn has no inside, so
    // FinishRubberBand's strict comparisons select nothing.
    STopLeft = STopRight = SBottomLeft = SBottomRight = QPoint(0, 0);
    // Not zero and not positive: CardMove's test for DownUID > 0 fails, so the gesture moves no
    // card and only the band is drawn.
    DownUID = -1;
    ProcessingRect = true;
    // Each marker gets a layer and a record together. With a layer alone, the count would exceed
    // the records and the marker would pass for a drag copy.
    for (const QString &name : {SelectorCardName, OutlineCardName}) {
        TLayer marker;
        marker.Bitmap = QImage(1, 1, QImage::Format_ARGB32);
        marker.Bitmap.fill(Qt::transparent);
        marker.BitmapCenter = QPointF(0, 0); // the position is the top left corner
        marker.Position = QPointF(X, Y);
        marker.MasterAlpha = name == SelectorCardName ? 100 : 255;
        marker.LayerOptions |= SELECT_LAYERTYPE;
        Location->AddLayer(marker);
        TCard record;
        record.Name = name;
        record.UniqueID = GetUniqueID();
        record.Location = Location->Tag;
        record.X = X;
        record.Y = Y;
        AddCard(Deck, record);
    }
}

void TForm1::MoveRules(TLayeredImage *Location, qint32 X, qint32 Y) {
    if (Location->LayerCount() == 0)
        return;
    const int topIndex = Location->LayerCount() - 1;
    TLayer &top = Location->Layer(topIndex);
    // Taken before the position changes; the repaint at the end needs the old area as well, or the
    // copy would leave a trace there.
    const QRect before = Location->LayerBounds(topIndex);
    const double s = Location->ImageScale;
    const double W = Location->width(), H = Location->height();
    QPointF P = top.Position;

    // The same as LayerX + (X - MouseX) / s. At scale 2, with the centre at 100, a press at 210
    // and the pointer now at 250, the result is (250 - (210 - 200)) / 2 = 120: 40 pixels of travel
    // move the card 20 units.
    const double cx = (X - (MouseX - LayerX * s)) / s;
    if (cx - XBorder > 1 && cx + XBorder < W / s)
        P.setX(cx);
    else {
        const qint32 t = X - (MouseX - LayerX);
        if (t - XBorder <= 1)
            P.setX(XBorder - 1);
        else if (t + XBorder >= W / s)
            P.setX(W / s - (XBorder - 1));
    }
    const double cy = (Y - (MouseY - LayerY * s)) / s;
    if (cy - YBorder > 1 && cy + YBorder < H / s)
        P.setY(cy);
    else {
        const qint32 t = Y - (MouseY - LayerY);
        if (t - YBorder <= 1)
            P.setY(YBorder);
        else if (t + YBorder >= H / s)
            P.setY(H / s - YBorder);
    }
    // Snaps the centre to multiples of 10, so 123 becomes 120. This comes before KeepOnFreeTable
    // so that the limits of the free area win, even if the card then lies off the grid.
    if (SnaptoGrid->isChecked())
        P = QPointF(10.0 * RoundHalfEven(P.x() / 10), 10.0 * RoundHalfEven(P.y() / 10));
    // The remainder by 180 makes -90, 90 and 270 all count as turned sideways, while 0 and 180
    // count as upright.
    top.Position = KeepOnFreeTable(Location, P, std::fmod(std::abs(top.Angle), 180.0) == 90.0);
    // Only the copy moved: repaint where it was and where it is.
    Location->Changed(before.united(Location->LayerBounds(topIndex)));
}

// Limits the centre only on the two images named here; on others, such as the hand, the position
// is returned unchanged.
QPointF TForm1::KeepOnFreeTable(TLayeredImage *Location, QPointF P, bool turned) const {
    if (!Location || (Location != Image32 && Location != ttNet1))
        return P;
    // The icons stand in a column along the left edge, their counts on them.
    int iconsRight = 0;
    // Only visible icons that have a picture and start left of 60 count. QRect::right() is the
    // last column inside, hence the + 1 for the first free one.
    for (TImageControl *icon : Location->findChildren<TImageControl *>(Qt::FindDirectChildrenOnly))
        if (icon->isVisibleTo(Location) && !icon->Picture.isNull() && icon->x() < 60)
            iconsRight = qMax(iconsRight, icon->geometry().right() + 1);
    for (QLabel *count : Location->findChildren<QLabel *>(Qt::FindDirectChildrenOnly))
        if (count->isVisibleTo(Location) && !count->text().isEmpty() && count->x() < iconsRight)
            iconsRight = qMax(iconsRight, count->geometry().right() + 1);
    const double s = Location->ImageScale;
    // Widget pixels are converted to layer units. The icon edge is rounded up so that no fraction
    // of the column is lost: 61 pixels at scale 2 give 30.5, taken as 31.
    const QRect area = FreeCardArea(QSize(int(Location->width() / s), int(Location->height() / s)),
                                    int(std::ceil(iconsRight / s)), turned);
    // No room is left for a card, and qBound needs a lower limit that is not above the upper one,
    // so the position stays as it is.
    if (area.isEmpty())
        return P;
    return QPointF(qBound(double(area.left()), P.x(), double(area.right())),
                   qBound(double(area.top()), P.y(), double(area.bottom())));
}

// Unlike MoveRules, this ignores the grip and puts the copy's centre at the pointer. The axes are
// handled separately: one whose coordinate is out of range keeps its last value while the other
// still follows.
void TForm1::DragRules(TLayeredImage *Location, qint32 X, qint32 Y) {
    if (Location->LayerCount() == 0)
        return;
    const int topIndex = Location->LayerCount() - 1;
    TLayer &top = Location->Layer(topIndex);
    const QRect before = Location->LayerBounds(topIndex);
    const double s = Location->ImageScale;
    if (1 / s < X && X < Location->width() / s)
        top.Position.setX(X / s);
    if (1 / s < Y && Y < Location->height() / s)
        top.Position.setY(Y / s);
    Location->Changed(before.united(Location->LayerBounds(topIndex)));
}

// Spreads the pile's column around the pointer by moving layers only. The records keep C.X and
// C.Y, which is what lets the gap close again, here or after the release.
void TForm1::OpenPileGap(TLayeredImage *Location, const TDeck &Deck, qint32 X, qint32 Y, bool lockedMove) {
    // A viewer's grid shows its cards in slots of its own: there is no column to open.
    if (Location->HasSlots())
        return;
    const double H = Location->LogicSize().height();
    Location->BeginUpdate();
    // The last layer is the drag copy and must not be shifted, so the loop stops one short of it.
    for (int i = 0; i <= Location->LayerCount() - 2 && i < Deck.Self.size(); ++i) {
        const TCard &C = Deck.Self[i];
        if (C.Locked && !lockedMove)
            continue;
        TLayer &L = Location->Layer(i);
        const bool column = X - PileGapWindow < L.Position.x() && L.Position.x() < X + PileGapWindow;
        if (column && L.Position.y() > Y) {
            // Cards below the pointer move down, and by less the nearer they are to the bottom.
            // With H = 459, C.Y = 200 and Y = 100 the factor is 5 and the card goes to 200 + 100 *
            // 5 / 10 = 250. Starting from C.Y and not from the layer keeps the shift from adding
            // up over successive moves.
            const double HowCloseToBottom = (H - 59 - C.Y) / 40;
            L.Position = QPointF(roundWhole(L.Position.x()), roundWhole(C.Y + Y * HowCloseToBottom / 10));
        } else if (column && L.Position.y() < Y) {
            // Cards above the pointer move up, and by more the lower they lie. With C.Y = 125 and
            // Y = 150 the factor is 2 and the card goes to 125 - 2 * 150 / 10 = 95; a card at 45
            // stays put.
            const qint64 HowCloseToTop = RoundHalfEven((C.Y - 45) / 40.0);
            L.Position = QPointF(roundWhole(L.Position.x()), roundWhole(C.Y - HowCloseToTop * Y / 10.0));
        } else {
            // A card outside the column, or exactly level with the pointer, returns to its
            // recorded place, so the gap closes behind the pointer.
            L.Position = QPointF(C.X, C.Y);
        }
    }
    Location->Changed();
    Location->EndUpdate();
}

// Hands the move over to the pointer router. ProcessingDrag is up for the whole call so that
// TImage32MouseUp ignores releases during it, and DownUID is cleared so that later moves do not
// resume the old grab. MovedUID stays as it is.
void TForm1::StartCardDrag(TLayeredImage *Location) {
    ProcessingDrag = true;
    DownUID = 0;
    DownCard.UniqueID = 0;
    PointerRouter->BeginDrag(Location);
    ProcessingDrag = false;
}

// Runs for every pointer move, with or without a button: it drags the grabbed card's copy, draws
// the band, commits a move whose release was missed, or just displays the card under the pointer.
void TForm1::CardMove(TLayeredImage *Location, qint32 &X, qint32 &Y, Qt::MouseButtons Buttons, TDeck &Deck) {
    bool OutsideTopBottom = false, OutsideLeftRight = false, OverDroppableIcon = false, OverDroppableForm = false;
    if (MultiTabletopDragInProcess || PerformingDoubleClick)
        return;
    AntiX = X;
    AntiY = Y;
    const bool left = Buttons & Qt::LeftButton;
    const bool moveStep =
        left && !ProcessingEffect && !Deck.Locked &&
        (ProcessingMove || std::abs(MouseX - X) > MoveThreshold || std::abs(MouseY - Y) > MoveThreshold);
    const qint32 tag = Location->Tag;

    if (moveStep) {
        if (!Deck.Self.isEmpty() && DownUID > 0) {
            ProcessingMove = true;
            MoveLocationTag = tag;
            // Looked up by ID on each move, because the index noted at the press may be out of
            // date once cards have come or gone.
            const int idx = FindIndexByID(Deck, DownUID);
            if (idx == -1) {
                // The card left meanwhile (the peer moved it): drop the copy so
                // that the image takes the next press.
                if (!IsTableZone(tag))
                    AddInconsistencyLine("CardMove Hidden");
                if (HasDragCopy(Location, Deck))
                    FreeStrayDragCopy(Location, Deck);
                DoneOnce = false;
                ProcessingMove = false;
                DownUID = 0;
                DownCard.UniqueID = 0;
                return;
            }
            if (IsTableZone(tag)) {
                // Hit is still false on the first step of a move, so an arrow is caught here
                // before a copy of it is ever built.
                if (!Hit && Deck.Self[idx].Name == ArrowCardName) {
                    // An arrow is not moved.
                } else {
                    Hit = true;
                    if (!DoneOnce) {
                        // MovedUID outlives DownUID: the release handlers find the card by it.
                        // DoneOnce limits this block to the first step, so one move has one copy.
                        const TCard card = FindCardByID(Deck, DownUID);
                        MovedUID = card.UniqueID;
                        BuildDragCopy(Location, card, card.Turned, Location->Layer(idx).Position);
                        DoneOnce = true;
                    }
                    MoveRules(Location, X, Y);
                    OutsideTopBottom = Y < 0 || Y > Location->height();
                    OutsideLeftRight = X < 0 || X > Location->width();
                    OverDroppableIcon =
                        X < 60 && iLibrary->y() < Y && Y < iSideboard->y() + iSideboard->height() && tag == 1;
                    const QPoint screen = Location->mapToGlobal(QPoint(X, Y));
                    // The viewers are windows of their own, so the pointer and their areas are
                    // compared in screen coordinates.
                    for (TLayeredImage *viewer : ViewerImagesForDrops())
                        if (viewer->window()->isVisible()) {
                            const QRect r(viewer->mapToGlobal(QPoint(0, 0)), viewer->size());
                            if (r.left() < screen.x() && screen.x() < r.left() + r.width() && r.top() < screen.y() &&
                                screen.y() < r.top() + r.height())
                                OverDroppableForm = true;
                        }
                    // Leaving the table, or reaching an icon or an open viewer, turns the move
                    // within the image into a drag that can end elsewhere.
                    if (OutsideTopBottom || OutsideLeftRight || OverDroppableIcon || OverDroppableForm)
                        StartCardDrag(Location);
                }
            } else {
                Hit = true;
                if (!DoneOnce) {
                    const TCard card = FindCardByID(Deck, DownUID);
                    MovedUID = card.UniqueID;
                    BuildDragCopy(Location, card, card.Turned, Location->Layer(idx).Position);
                    DoneOnce = true;
                }
                // In a pile the copy's centre follows the pointer itself.
                DragRules(Location, X, Y);
                OpenPileGap(Location, Deck, X, Y, false);
                // Where the viewer shows the pointer: the window's edges.
                OutsideTopBottom = Location->Outside(QPointF(X, Y));
                if (OutsideTopBottom || OutsideLeftRight)
                    StartCardDrag(Location);
            }
        }
    } else {
        // A copy is still up although the left button is not held.
        if (!left && Location->LayerCount() > Deck.Self.size() && ProcessingMove && !ProcessingEffect &&
            Location->Layer(Location->LayerCount() - 1).MasterAlpha == 100) {
            // The release never arrived: commit the move now.
            CardMouseUp(Location, Deck, X, Y);
            ProcessingMove = false;
            return;
        }
        DisplayCard(Location, X, Y, Deck, ProcessingEffect);
    }
    // Tested outside the branches above, so the band is also drawn while the pointer is still
    // within the move threshold.
    if (left && !ProcessingEffect && !Deck.Locked && ProcessingRect)
        DrawRubberBand(Location, Deck);
}

void TForm1::TImage32MouseUp(TLayeredImage *Sender, Qt::MouseButton Button, Qt::MouseButtons Buttons,
                             Qt::KeyboardModifiers, qint32 X, qint32 Y) {
    // Counted before any early return, since CardMouseDown compares this number across its event
    // processing to notice that the press is already over.
    if (Button == Qt::LeftButton)
        ++LeftReleases;
    if (ProcessingDrag || PerformingDoubleClick || Sender->LayerCount() == 0)
        return;
    TDeck *Z = ImageZone(Sender);
    if (!Z)
        return;
    if (Button == Qt::LeftButton && !ProcessingRect) {
        CardMouseUp(Sender, *Z, X, Y);
    } else if (Button == Qt::LeftButton) {
        FinishRubberBand(Sender, *Z);
    } else if (Button == Qt::RightButton && !(Buttons & Qt::LeftButton)) {
        const bool IsMine = Sender->HelpKeyword == QString::number(PlayerNumber) || ImageOwner(Sender) == PlayerNumber;
        const bool IsNetTabletop = Sender->Tag >= 7;
        const bool IsMyTabletop = Sender->Tag <= 1 && IsMine && Player[PlayerNumber].Tabletop.Self.contains(Sender);
        if (IsMyTabletop || IsNetTabletop)
            TImage32CreatePopup(Sender, X, Y);
    }
}

// A copy whose card has gone is freed, so that the image takes presses again.
void TForm1::DropStaleDragCopy(TLayeredImage *Location, const TDeck &Deck) {
    if (HasDragCopy(Location, Deck)) {
        FreeStrayDragCopy(Location, Deck);
        DoneOnce = false;
        ProcessingMove = false;
    }
}

void TForm1::CardMouseUpOnTable(TLayeredImage *Location, TDeck &Deck) {
    const qint32 tag = Location->Tag;
    const QString drawSound = LinSafe(DataFolder + "Sounds\\Draw.wav");

    if (ProcessingEffect || Deck.Self.isEmpty()) {
        ProcessingEffect = false;
        DropStaleDragCopy(Location, Deck);
        return;
    }
    // Only a surplus layer means that something was moved; a plain click skips the block and just
    // clears the press.
    if (Location->LayerCount() > Deck.Self.size()) {
        const int top = Location->LayerCount() - 1;
        const int idx = FindIndexByID(Deck, MovedUID);
        if (idx == -1) {
            AddInconsistencyLine("CardMouseUp");
            DropStaleDragCopy(Location, Deck);
            DownUID = 0;
            DownCard.UniqueID = 0;
            return;
        }
        // Both positions are read first, because reordering the layers and freeing the copy below
        // make these indices point to other layers.
        const QPointF copy = Location->Layer(top).Position;
        const QPointF old = Location->Layer(idx).Position;
        SendData(PeerCommand({"MoveCard", PlayerNumber, tag, MovedUID, roundWhole(old.x()), roundWhole(old.y()),
                              roundWhole(copy.x()), roundWhole(copy.y())}));
        // The copy stays inside the image's borders, so the card goes
        // where the peer puts it even when the pointer left the image.
        Location->BeginUpdate();
        // The moved card becomes the topmost record, and its layer goes to the same index, just
        // under the copy. Both lists must change alike or layers and records would no longer pair.
        const int last = int(Deck.Self.size()) - 1;
        Location->MoveLayer(idx, last);
        BringToTop(Deck, idx);
        Location->Layer(last).Position = copy;
        Deck.Self[last].X = qint32(std::trunc(copy.x()));
        Deck.Self[last].Y = qint32(std::trunc(copy.y()));
        ProcessingMove = false;
        FreeDragCopy(Location);
        DoneOnce = false;
        Location->EndUpdate();
        PlaySoundFile(drawSound);
    }
    DownUID = 0;
    DownCard.UniqueID = 0;
    // The own hand, by zone number and owner.
    if (tag == ZoneHand && Deck.Tag == ZoneHand && Deck.Owner == PlayerNumber && Location == ttHand &&
        miAutoarrangeHand->isChecked())
        ArrangeLocation(ttHand, PlayerNumber, true);
}

// Needs at least one layer, as the top one is read at once; TImage32MouseUp returns earlier for an
// empty image, and CardMove calls only when a surplus layer exists.
void TForm1::CardMouseUpOnPile(TLayeredImage *Location, TDeck &Deck) {
    const QString drawSound = LinSafe(DataFolder + "Sounds\\Draw.wav");

    if (Location->Layer(Location->LayerCount() - 1).Kind() == quint32(SELECT_LAYERTYPE))
        return;
    if (ProcessingEffect || Deck.Self.isEmpty()) {
        ProcessingEffect = false;
        DropStaleDragCopy(Location, Deck);
        return;
    }
    if (Location->LayerCount() <= Deck.Self.size())
        return;
    ProcessingMove = false;
    // Read before FreeDragCopy, since the drop point exists only in the copy's layer.
    const QPointF copy = Location->Layer(Location->LayerCount() - 1).Position;
    const qint32 x = roundWhole(copy.x()), y = roundWhole(copy.y());
    FreeDragCopy(Location);
    DoneOnce = false;
    PlaySoundFile(drawSound);

    qint32 ins = FindInsertionIndex(Deck.Owner, Deck.Tag, x, y);
    if (Deck.Tag == ZoneLibrary) {
        // Never under the cards that a view of the top turned face down.
        for (int f = int(Deck.Self.size()) - 1; f >= 0; --f)
            if (Deck.Self[f].Flipped) {
                // With the highest face-down card at index 4, the insertion index is raised to at
                // least 5.
                ins = qMax(ins, qint32(f + 1));
                break;
            }
    }
    qint32 del = FindIndexByID(Deck, MovedUID);
    if (del == -1) {
        AddInconsistencyLine("CardMouseUp ViewTopX");
        // Close the gap the move opened.
        for (int i = 0; i < Location->LayerCount() && i < Deck.Self.size(); ++i)
            Location->Layer(i).Position = QPointF(Deck.Self[i].X, Deck.Self[i].Y);
        Location->Changed();
        return;
    }
    // Copied out because the calls below change the zone's list while these values are still
    // needed.
    const qint32 owner = Deck.Owner, zone = Deck.Tag;
    const QString group = Deck.Group;
    if (zone != ZoneBar)
        SendData(PeerCommand({"VisualInsertCard", owner, zone, ins, owner, zone, MovedUID}));
    VisualInsertCard(owner, zone, ins, Deck, Deck, MovedUID, false, true);
    // The card is inserted at its new place before the old entry is cut, and an insertion below
    // the old entry pushes that one up. Moving from 5 to 2 leaves the old entry at 6, so 6 is what
    // gets cut. The peer is sent the same adjusted index, after the insertion, so both sides cut
    // the same entry.
    if (ins < del)
        ++del;
    if (zone != ZoneBar)
        SendData(PeerCommand({"VisualCutCard", owner, group, zone, del}));
    VisualCutCard(owner, zone, del, true);
}

// Hit is cleared for every release, so the next move tests for an arrow again. The pointer
// position is not used: the drop point is where the copy lies.
void TForm1::CardMouseUp(TLayeredImage *Location, TDeck &Deck, qint32, qint32) {
    SingleTabletopDragInProcess = false;
    Hit = false;
    if (IsTableZone(Location->Tag))
        CardMouseUpOnTable(Location, Deck);
    else
        CardMouseUpOnPile(Location, Deck);
}
