// The receiving side of the zone, move and card-creation commands: the peer's
// change repeated on this table without sending anything back. Every player,
// zone, index and identifier is checked before anything changes.
#include "MainUnit.h"
#include "core/Strings.h"
#include "decks/CardDatabase.h"
#include "platform/Compat.h"
#include "platform/ui/LayeredImage.h"

#include <QAction>
#include <cmath>

namespace {

// The kind decides which fields AddReplayedCard expects: AddInserted has an index after the
// identifier, AddOnTop has a place after the counters, and AddAtBottom has neither.
enum TAddKind { AddOnTop, AddInserted, AddAtBottom };

// A coordinate from the peer: a number, and no further off than any image reaches.
double fieldCoordinate(const QStringList &F, int i, bool &inRange) {
    // Text that is no number throws and ends the command. A number that is infinite, not a number
    // in the floating-point sense, or further than 1000000 from zero just clears inRange, and the
    // caller decides what to do with it.
    const QString text = TForm1::Field(F, i).trimmed();
    bool ok = false;
    const double value = text.toDouble(&ok);
    if (!ok)
        throw EConvertError("\"" + text + "\" is not a valid floating point value");
    inRange = std::isfinite(value) && std::fabs(value) <= 1000000;
    return value;
}

// The fields of a received card that the card rule looks at.
TCard ReceivedCardFields(const QString &name, const QString &set, const QString &color, const QString &points,
                         const QString &counters, const QString &transform, const QString &note, qint32 owner,
                         qint32 controller) {
    // This card is a carrier for RequireAcceptableCard and is not put in a zone; members not named
    // here keep their defaults. The owner stays a full integer, while a controller of 256 would
    // narrow to 0 and pass for a real seat, so it becomes 255 instead.
    TCard card;
    card.Name = name;
    card.CardSet = set;
    card.Color = color;
    card.Points = points;
    card.Counters = counters;
    card.Transform = transform;
    card.Note = note;
    card.Owner = owner;
    // Out of a seat's range stays out of it in the narrow field.
    card.Controller = std::uint8_t(controller < 0 || controller > 1 ? 255 : controller);
    return card;
}

} // namespace

void TForm1::ReceiveReceiveDeck(const QStringList &F) {
    const qint32 owner = FieldPlayer(F, 1);
    const qint32 zone = FieldZone(F, 3);
    if (!ZoneExists(owner, zone))
        return;
    // Every field is read before the zone is touched: a bad one changes nothing.
    QList<TCard> cards;
    // Cards come in threes from field 4: name, identifier, set. With 10 fields k takes 4 and 7 and
    // stops at 10; a tail of one or two fields is left unread.
    for (int k = 4; k + 2 < F.size(); k += 3) {
        TCard card;
        card.Name = F[k];
        card.UniqueID = FieldInt(F, k + 1);
        card.CardSet = F[k + 2];
        card.Owner = owner;
        card.Controller = std::uint8_t(owner);
        card.Visible = false;
        card.Untaps = true;
        RequireAcceptableCard(F, card);
        // DefPic stays true unless pictures are switched on and there is a custom one for this
        // card. With the box unticked the lookup is skipped altogether. The test needs the name
        // and set filled in above.
        card.DefPic = !(cbLoadPictures->isChecked() && CustomPictureExists(card));
        cards.append(card);
    }
    // The finished list replaces whatever the zone held, so receiving the same deck twice does not
    // double it.
    Player[owner].Tabletop.Deck[zone].Self = cards;
}

// Shared by the three commands that add one card. The fields are read strictly in the order they
// lie in the command, then the card is checked, its zone is chosen, and last it is put in place.
void TForm1::AddReplayedCard(const QStringList &F, int kind) {
    const qint32 player = FieldPlayer(F, 1);
    const QString group = Field(F, 2);
    const qint32 zone = FieldZone(F, 3);
    TCard card;
    card.Name = Field(F, 4);
    card.UniqueID = FieldInt(F, 5);
    qint32 index = 0;
    // The counter lets the kinds share the reads below. For AddOnTop the set is field 6, the
    // counters field 9 and the place fields 10 and 11; for AddInserted the index takes field 6 and
    // the set moves to field 7. Swapping two reads would swap their values.
    int next = 6;
    if (kind == AddInserted)
        index = FieldInt(F, next++);
    card.CardSet = Field(F, next++);
    card.Color = Field(F, next++);
    card.Points = Field(F, next++);
    card.Counters = Field(F, next++);
    if (kind == AddOnTop) {
        card.X = FieldInt(F, next++);
        card.Y = FieldInt(F, next++);
    }
    card.Untaps = true;
    card.Owner = player;
    card.Controller = std::uint8_t(player);
    RequireAcceptableCard(F, card);
    SetCardInfo(CurrentGameFolder(), card);

    // The card starts out hidden in the zone just as the command names it. If the group is not
    // "Tabletop" and the zone's View is not "Private", it goes instead to this side's own
    // tabletop, at the mapped zone number, and is visible.
    qint32 p = player, t = zone;
    card.Visible = false;
    if (group != "Tabletop" && Player[player].Tabletop.Deck[zone].View != "Private") {
        p = PlayerNumber;
        t = DefineNetworkedTabletops(zone, player);
        card.Visible = true;
    }
    if (!ZoneExists(p, t))
        return;
    TDeck &deck = Player[p].Tabletop.Deck[t];
    // Both -1 and the size of the list are let through: in a zone of 3 cards, -1 to 3 reach
    // InsertCard and 4 is reported. The upper end is the place after the last card.
    if (kind == AddInserted && (index < -1 || index > deck.Self.size())) {
        AddInconsistencyLine("Communications InsertCard");
        return;
    }
    // Only the new card's picture: the others of the zone have theirs.
    SetCardPicture(card.Name, card);
    if (kind == AddOnTop) {
        // The list gets the card before the layer is made, because AddTopCardLayer is handed the
        // deck and not the card.
        AddCard(deck, card);
        // A card put on a shown pile (a discard) gets its layer there, as on the sender's table.
        AddTopCardLayer(Player[p].Tabletop.Self.value(t), deck);
    } else if (kind == AddInserted)
        InsertCard(deck, card, index);
    else
        AddCardToBottom(deck, card);
}

void TForm1::ReceiveAddCard(const QStringList &F) {
    AddReplayedCard(F, AddOnTop);
}

void TForm1::ReceiveInsertCard(const QStringList &F) {
    AddReplayedCard(F, AddInserted);
}

void TForm1::ReceiveAddCardToBottom(const QStringList &F) {
    AddReplayedCard(F, AddAtBottom);
}

void TForm1::ReceiveCutCard(const QStringList &F) {
    const qint32 player = FieldPlayer(F, 1);
    const qint32 zone = FieldZone(F, 3);
    const qint32 id = FieldInt(F, 4);
    const qint32 p = DefineNetworkedPlayers(zone, player), t = DefineNetworkedTabletops(zone, player);
    // The command names the card by identifier, so it is found wherever it lies in this table's
    // list. A missing zone and a missing card both give -1 and share one report.
    const qint32 index = ZoneExists(p, t) ? FindIndexByID(Player[p].Tabletop.Deck[t], id) : -1;
    if (index < 0) {
        AddInconsistencyLine("Communications CutCard");
        return;
    }
    // CutCard maps the player and zone itself, so it gets them as received; passing p and t would
    // map them twice.
    CutCard(player, zone, index, Field(F, 2));
}

void TForm1::ReceiveVisualCutCard(const QStringList &F) {
    const qint32 player = FieldPlayer(F, 1);
    const qint32 zone = FieldZone(F, 3);
    const qint32 index = FieldInt(F, 4);
    const qint32 p = DefineNetworkedPlayers(zone, player), t = DefineNetworkedTabletops(zone, player);
    // This command gives a position and no identifier, so the range is all that can be checked
    // here. ZoneExists has to come first, as the last test indexes by p and t.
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
    // The order of the tests matters: the two decks are indexed as arguments of VisualInsertCard,
    // which is reached after both zones are known to exist. The pile range is tested on the mapped
    // zone t, not on the number received. A refusal by VisualInsertCard itself ends in the same
    // report.
    if (!ZoneExists(p, t) || !ZoneExists(sp, st) || t < ZoneGraveyard || t > ZoneLibrary ||
        !VisualInsertCard(player, zone, index, Player[p].Tabletop.Deck[t], Player[sp].Tabletop.Deck[st], id, false,
                          false))
        AddInconsistencyLine("Communications VisualInsertCard");
}

void TForm1::ReceiveMoveCard(const QStringList &F) {
    const qint32 player = FieldPlayer(F, 1);
    const qint32 zone = FieldZone(F, 2);
    const qint32 id = FieldInt(F, 3);
    bool xOk = false, yOk = false;
    // Both places are read before anything is moved, so text that is no number throws with the
    // table untouched.
    const double x = fieldCoordinate(F, 6, xOk), y = fieldCoordinate(F, 7, yOk);
    const qint32 p = DefineNetworkedPlayers(zone, player), t = DefineNetworkedTabletops(zone, player);
    const qint32 index = ZoneExists(p, t) ? FindIndexByID(Player[p].Tabletop.Deck[t], id) : -1;
    if (index < 0 || !xOk || !yOk) {
        AddInconsistencyLine("Communications MoveCard");
        return;
    }
    TDeck &deck = Player[p].Tabletop.Deck[t];
    // A card may have no layer, and then just the list below is changed. With 5 cards and 6 layers
    // the card's layer moves to 4 and layer 5 stays above it. The position is set first, while
    // index still names this card's layer.
    if (TLayeredImage *image = Player[p].Tabletop.Self.value(t); image && index < image->LayerCount()) {
        image->Layer(index).Position = QPointF(x, y);
        // To the front, yet below a drag copy that may lie above the cards.
        image->MoveLayer(index, qMin(image->LayerCount(), qint32(deck.Self.size())) - 1);
        image->Changed();
    }
    // The layer keeps the fraction, but the card holds whole numbers: 12.5 is stored as 13 and
    // -12.5 as -13. The place is written before BringToTop, while index is sure to name this card.
    deck.Self[index].X = qint32(std::lround(x));
    deck.Self[index].Y = qint32(std::lround(y));
    BringToTop(deck, index);
}

void TForm1::ReceiveClearDeck(const QStringList &F) {
    const qint32 player = FieldPlayer(F, 1);
    const qint32 zone = FieldZone(F, 2);
    const qint32 p = DefineNetworkedPlayers(zone, player), t = DefineNetworkedTabletops(zone, player);
    if (!ZoneExists(p, t))
        return;
    // List and layers are emptied together, since CutCard and ReceiveMoveCard use one index for
    // both.
    Player[p].Tabletop.Deck[t].Self.clear();
    if (TLayeredImage *image = Player[p].Tabletop.Self.value(t))
        image->ClearLayers();
}

void TForm1::ReceiveResizeArea(const QStringList &F) {
    const qint32 player = FieldPlayer(F, 1);
    const qint32 zone = FieldZone(F, 2);
    const qint32 width = FieldInt(F, 3);
    // Only pile windows are resized by the peer, and only to a width a screen can show.
    TLayeredImage *image =
        zone >= ZoneGraveyard && zone <= ZoneLibrary ? Player[player].Tabletop.Self.value(zone) : nullptr;
    // A zone outside the piles leaves image null without a lookup, so a wrong zone, a pile without
    // an image and a bad width all end here. The zone is used as received, without the networked
    // mapping the neighbouring methods apply.
    if (!image || width < 1 || width > 32767) {
        AddInconsistencyLine("Communications ResizeArea");
        return;
    }
    SetPileWidth(image, width, width);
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

void TForm1::ReceiveUnlockDeck(const QStringList &F) {
    const qint32 owner = FieldPlayer(F, 1);
    const qint32 zone = FieldZone(F, 3);
    if (ZoneExists(owner, zone))
        Player[owner].Tabletop.Deck[zone].Locked = false;
}

// The command is accepted and has no effect on this table; its fields are not read.
void TForm1::ReceiveCloseDeck(const QStringList &) {}

void TForm1::ReceiveUpdateDeckLabels(const QStringList &) {
    UpdateDeckLabels();
}

void TForm1::ReceiveCreateCard(const QStringList &F) {
    // All fields are read and checked before the zone is looked up, so one that cannot be read
    // ends the command with nothing created.
    const qint32 zone = FieldZone(F, 2);
    const qint32 x = FieldInt(F, 3), y = FieldInt(F, 4);
    const QString name = Field(F, 5);
    const bool flipped = StrToBool(Field(F, 6));
    const qint32 id = FieldInt(F, 7);
    const bool turned = StrToBool(Field(F, 8));
    const QString counters = Field(F, 9);
    // Owner and controller are read as plain integers and go to RequireAcceptableCard as they
    // came. The sender goes through FieldPlayer, because it picks the tabletop that the card is
    // created on.
    const qint32 owner = FieldInt(F, 10);
    const qint32 sender = FieldPlayer(F, 11);
    const bool untaps = StrToBool(Field(F, 12));
    const QString set = Field(F, 13);
    const qint32 controller = FieldInt(F, 14);
    const QString color = Field(F, 15), points = Field(F, 16);
    const bool attacking = StrToBool(Field(F, 17));
    const QString transform = Field(F, 18), note = Field(F, 19);
    RequireAcceptableCard(F,
                          ReceivedCardFields(name, set, color, points, counters, transform, note, owner, controller));
    const qint32 p = DefineNetworkedPlayers(zone, sender), t = DefineNetworkedTabletops(zone, sender);
    TLayeredImage *image = ZoneExists(p, t) ? Player[p].Tabletop.Self.value(t) : nullptr;
    if (!image) {
        AddInconsistencyLine("Communications CreateCard");
        return;
    }
    TDeck &deck = Player[p].Tabletop.Deck[t];
    // The card is looked up again afterwards by its identifier. If it is not found, or the command
    // carries no colour, whatever CreateCard set is left alone.
    CreateCard(image, x, y, name, id, turned, flipped, counters, owner, deck, untaps, set, controller, color, points,
               attacking, transform, note);
    // The sender's card keeps a colour set with "Change Color" when it moves;
    // so does this copy of it.
    if (const qint32 i = FindIndexByID(deck, id); i >= 0 && !color.isEmpty())
        deck.Self[i].Color = color;
}

void TForm1::ReceiveChangeAndRedrawCard(const QStringList &F) {
    PlaySoundFile(LinSafe(DataFolder + "Sounds\\Transform.wav"));
    // The fields are laid out as in ReceiveCreateCard, but 3, 4 and 11 are not read: the card
    // keeps its place, and the player comes from field 1.
    const qint32 player = FieldPlayer(F, 1);
    const qint32 zone = FieldZone(F, 2);
    const QString name = Field(F, 5);
    const bool flipped = StrToBool(Field(F, 6));
    const qint32 id = FieldInt(F, 7);
    const bool turned = StrToBool(Field(F, 8));
    const QString counters = Field(F, 9);
    const qint32 owner = FieldInt(F, 10);
    const bool untaps = StrToBool(Field(F, 12));
    const QString set = Field(F, 13);
    const qint32 controller = FieldInt(F, 14);
    const QString color = Field(F, 15), points = Field(F, 16);
    const bool attacking = StrToBool(Field(F, 17));
    const QString transform = Field(F, 18);
    RequireAcceptableCard(
        F, ReceivedCardFields(name, set, color, points, counters, transform, QString(), owner, controller));
    const qint32 p = DefineNetworkedPlayers(zone, player), t = DefineNetworkedTabletops(zone, player);
    const qint32 index = ZoneExists(p, t) ? FindIndexByID(Player[p].Tabletop.Deck[t], id) : -1;
    if (index < 0) {
        AddInconsistencyLine("Communications RedrawCard");
        return;
    }
    // The card is changed where it lies. Its index, identifier, place and note stay as they were,
    // so its layer still answers to the same index; the empty note above was for the check alone.
    TCard &card = Player[p].Tabletop.Deck[t].Self[index];
    card.Name = name;
    card.Flipped = flipped;
    card.Turned = turned;
    card.Counters = counters;
    card.Owner = owner;
    card.Untaps = untaps;
    card.CardSet = set;
    card.Controller = std::uint8_t(controller);
    card.Color = color;
    card.Points = points;
    card.Attacking = attacking;
    card.Transform = transform;
    // The redraw has to follow the assignments, because RedrawCard gets the deck and an identifier
    // rather than the new values.
    if (TLayeredImage *image = Player[p].Tabletop.Self.value(t))
        RedrawCard(image, id, Player[p].Tabletop.Deck[t]);
}
