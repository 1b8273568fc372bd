// Library and hand actions of the Action and Show menus: drawing, the
// mulligan, undoing a draw, shuffling, discarding and showing at random; the
// replays of the other table's cards put on, into and under a zone.
#include "core/CardRules.h"
#include "core/Protocol.h"
#include "core/Strings.h"
#include "core/ui/Instance.h"
#include "core/ui/MainUnit.h"
#include "decks/CardDatabase.h"
#include "platform/Compat.h"
#include "platform/ui/LayeredImage.h"
#include "platform/ui/Prompts.h"
#include "tableview/CardBitmap.h"
#include "tableview/PileLayout.h"

#include <QAction>

namespace {

// Shown by miDrawClick only; the multi-card draws and the mulligan use the next text.
const QString DrawRefusal =
    "You cannot draw from the library of a loaded game while the original opponent is not connected.";
const QString LibraryRefusal =
    "You cannot access the cards of the library of a loaded game while the original opponent is not connected.";
const QString UndoRefusal =
    "You cannot undo a draw from the library of a loaded game while the original opponent is not connected.";

// Selects which fields AddReplayedCard expects after the card's identifier: AddInserted has an
// index before the card data, AddOnTop has X and Y after it, and AddAtBottom has neither.
enum TAddKind { AddOnTop, AddInserted, AddAtBottom };

} // namespace

void TForm1::SetUpLibraryActions() {
    // Each row pairs a menu action with its handler, so a new command needs one row here and
    // nothing in the loop below.
    const struct {
        QAction *action;
        void (TForm1::*handler)();
    } rows[] = {
        {miDraw, &TForm1::miDrawClick},
        {miDrawSeven, &TForm1::miDrawSevenClick},
        {miDrawX, &TForm1::miDrawXClick},
        {miMulligan, &TForm1::miMulliganClick},
        {miUndoDraw, &TForm1::miUndoDrawClick},
        {miShuffle, &TForm1::miShuffleClick},
        {BuryRandomCardsFromHand1, &TForm1::BuryRandomCardsFromHand1Click},
        {RandomCardFromHand1, &TForm1::RandomCardFromHand1Click},
        {MyHand1, &TForm1::MyHand1Click},
        {MyLibrary1, &TForm1::MyLibrary1Click},
        {MySideboard1, &TForm1::MySideboard1Click},
        {miShowTopCard, &TForm1::miShowTopCardClick},
        {miShowTopX, &TForm1::miShowTopXClick},
        {miMyGraveyard, &TForm1::miMyGraveyardClick},
        {miMyExile, &TForm1::miMyExileClick},
        {MySideboard, &TForm1::MySideboardClick},
        {miMyLibrary, &TForm1::miMyLibraryClick},
        {miTopCard, &TForm1::miTopCardClick},
        {miLibraryTopCards, &TForm1::miLibraryTopCardsClick},
        {OpponentsGraveyard1, &TForm1::OpponentsGraveyard1Click},
        {OpponentsRemovedCards1, &TForm1::OpponentsRemovedCards1Click},
    };
    for (const auto &row : rows) {
        // Copied out of the row because the table ends with this function, while the connected
        // lambda keeps calling the handler afterwards.
        auto handler = row.handler;
        connect(row.action, &QAction::triggered, this,
                [this, handler] { Guarded([this, handler] { (this->*handler)(); }); });
    }
}

// Returns true after telling both the chat and the peer why the command is refused, so a handler
// calls it first and simply returns. Outside a loaded game it stays silent and returns false.
bool TForm1::RefusedInViewMode(const QString &text) {
    if (!ViewingLoadedGame)
        return false;
    SendAndShowLine(text, "Turn");
    return true;
}

// Scans the hand from the left for more than run free columns in a row, then steps back by shift
// from the column where the gap became wide enough. With cards covering columns 0 to 149, (60, 26)
// stops at x = 210 and gives 184, and (34, 0) stops at 184 and gives the same place. In an empty
// hand the x > 99 test decides: the results are 74 and 100.
QPoint TForm1::FreeHandPoint(qint32 run, qint32 shift) {
    const qint32 width = ttHand->width();
    qint32 free = 0;
    for (qint32 x = 0; x <= width; ++x) {
        bool occupied = false;
        for (int i = 0; i < ttHand->LayerCount() && !occupied; ++i)
            occupied = ttHand->HitTest(i, QPointF(x, HandRowY - 25));
        // One occupied column sets the count back to 0, so separate small gaps never add up to a
        // wide one.
        free = occupied ? 0 : free + 1;
        if (free > run && x > 99)
            return QPoint(x - shift, HandRowY);
    }
    // No gap is wide enough: the card goes near the right edge, where it may overlap others.
    return QPoint(width - 27, HandRowY);
}

// Moves one card without a chat line, so each caller announces the draw itself, once for a whole
// batch. A missing or empty library makes it do nothing, which lets callers loop without checking
// between cards.
void TForm1::DrawCard() {
    if (!ZoneExists(PlayerNumber, ZoneLibrary))
        return;
    if (Player[PlayerNumber].Tabletop.Deck[ZoneLibrary].Self.isEmpty())
        return;
    // The scan is skipped when the hand arranges itself, as the position is then replaced anyway.
    const QPoint at = miAutoarrangeHand->isChecked() ? QPoint(0, HandRowY) : FreeHandPoint(60, 26);
    TTabletop &mine = Player[PlayerNumber].Tabletop;
    // The top of the library is the end of the list. Each draw overwrites the identifier, so after
    // drawing seven cards miUndoDrawClick can take back only the seventh.
    LastDrawnUID = mine.Deck[ZoneLibrary].Self.last().UniqueID;
    SpawnCard(ttHand, at.x(), at.y(), mine.Deck[ZoneLibrary], mine.Deck[ZoneHand], LastDrawnUID, true);
}

void TForm1::miDrawClick() {
    if (RefusedInViewMode(DrawRefusal))
        return;
    // Checked before the line goes out; DrawCard would quietly do nothing, and the chat would
    // report a draw that never took place.
    if (Player[PlayerNumber].Tabletop.Deck[ZoneLibrary].Self.isEmpty()) {
        App.Prompts.ShowMessage(this, "Your library is empty.");
        return;
    }
    SendAndShowLine(Player[PlayerNumber].Name + " draws a card.", "Game");
    DrawCard();
}

// Draws n cards (n already lowered to the library size), or tells that the library is empty.
static void drawCount(TForm1 &f, qint32 n) {
    // A count of 0 has two causes: the player asked for 0, which passes silently, or the library
    // is empty, which is told.
    if (n > 0) {
        f.SendAndShowLine(f.Player[f.PlayerNumber].Name + " draws " + CountOf(n, "card") + ".", "Game");
        for (qint32 i = 0; i < n; ++i)
            f.DrawCard();
    } else if (f.Player[f.PlayerNumber].Tabletop.Deck[ZoneLibrary].Self.isEmpty()) {
        f.App.Prompts.ShowMessage(&f, "Your library is empty.");
    }
}

void TForm1::miDrawSevenClick() {
    if (RefusedInViewMode(LibraryRefusal))
        return;
    // A short library lowers the count before it is announced: with 3 cards left the line says 3,
    // not 7.
    drawCount(*this, qMin<qint32>(7, qint32(Player[PlayerNumber].Tabletop.Deck[ZoneLibrary].Self.size())));
}

void TForm1::miDrawXClick() {
    if (RefusedInViewMode(LibraryRefusal))
        return;
    TNumberQuestion question;
    question.Caption = "Draw Cards";
    question.Prompt = "How many?";
    question.What = "The number of cards to draw";
    question.Kept = "no card is drawn";
    // Zero is a valid answer and an empty field counts as zero; both end in drawCount without a
    // draw.
    question.Low = 0;
    question.EmptyIsZero = true;
    qint32 n = 0;
    QString shown;
    if (!AskWholeNumber(question, n, shown))
        return;
    // The library is measured after the answer, not before the question, because commands can run
    // while the dialog is open.
    drawCount(*this, qMin<qint32>(n, qint32(Player[PlayerNumber].Tabletop.Deck[ZoneLibrary].Self.size())));
}

// Puts the hand back, shuffles and draws one card fewer: 7 cards become 6, and a single card
// becomes an empty hand. The player index is fixed at the start and used through all the steps.
void TForm1::miMulliganClick() {
    if (RefusedInViewMode(LibraryRefusal))
        return;
    const qint32 me = PlayerNumber;
    const qint32 n = qint32(Player[me].Tabletop.Deck[ZoneHand].Self.size());
    // With nothing to put back this is an opening draw of seven, without a question or a mulligan
    // line.
    if (n == 0) {
        miDrawSevenClick();
        return;
    }
    // One key throws the hand away: the player says so first.
    if (App.Prompts.AskYesNo(this, "Mulligan",
                             "Shuffle the " + QString::number(n) + " cards of your hand into your library and draw " +
                                 QString::number(n - 1) + "?") != TPrompts::Answer::Yes)
        return;
    // The question let commands run: the hand is counted again.
    const qint32 held = qint32(Player[me].Tabletop.Deck[ZoneHand].Self.size());
    // The player agreed to a certain number of cards. If the hand has changed meanwhile, nothing
    // is moved.
    if (held != n)
        return;
    // The records are looked up again at every step: the moves and the shuffle let events run.
    for (qint32 i = 0; i < n; ++i) {
        TTabletop &mine = Player[me].Tabletop;
        // A command run during an earlier move may have emptied the hand, and index 0 would then
        // be out of range.
        if (mine.Deck[ZoneHand].Self.isEmpty())
            break;
        // Takes index 0 each time, since the hand shrinks by one with every move.
        VisualAddCard(mine.Self[ZoneLibrary], mine.Deck[ZoneHand], mine.Deck[ZoneLibrary],
                      mine.Deck[ZoneHand].Self[0].UniqueID, true, true);
    }
    Player[me].Tabletop.Deck[ZoneLibrary].Shuffled = false;
    VisualShuffle(Player[me].Tabletop.Deck[ZoneLibrary]);
    // Runs after the shuffle, so the new hand comes from the mixed library. DrawCard also resets
    // LastDrawnUID, so a later undo concerns the last of these cards.
    for (qint32 i = 0; i < n - 1; ++i)
        DrawCard();
    SendAndShowLine(Player[me].Name + " mulligans from " + QString::number(n) + " to " + QString::number(n - 1) +
                        " cards.",
                    "Game");
}

void TForm1::miUndoDrawClick() {
    if (RefusedInViewMode(UndoRefusal))
        return;
    TTabletop &mine = Player[PlayerNumber].Tabletop;
    const QString me = Player[PlayerNumber].Name;
    // An identifier of 0 counts as no draw. The card must still be in the hand: once played,
    // discarded or already put back, it is left where it is and only the failed attempt is
    // announced.
    if (FindIndexByID(mine.Deck[ZoneHand], LastDrawnUID) < 0 || LastDrawnUID == 0) {
        SendAndShowLine(me + " attempted to undo their last draw, but that card is no longer in their hand.", "Game");
        return;
    }
    VisualAddCard(mine.Self[ZoneLibrary], mine.Deck[ZoneHand], mine.Deck[ZoneLibrary], LastDrawnUID, true, true);
    SendAndShowLine(me + " undoes their last draw.", "Game");
}

void TForm1::miShuffleClick() {
    VisualShuffle(Player[PlayerNumber].Tabletop.Deck[ZoneLibrary]);
    const QString me = Player[PlayerNumber].Name;
    SendAndShowLine(me + " shuffles " + me + "'s library.", "Game");
    PlaySoundFile(LinSafe(DataFolder + "Sounds\\Shuffle.wav"));
}

void TForm1::pmShuffleLibraryClick() {
    // The popup entry shares the menu command's path, so the line and the sound stay the same for
    // both.
    miShuffleClick();
}

// Call it after the card has been added to the deck: the image must then be exactly one layer
// behind, for example 4 layers for 5 cards. Any other difference means that layer i no longer
// stands for card i, and the image is left alone.
void TForm1::AddTopCardLayer(TLayeredImage *image, TDeck &deck) {
    // Only an image whose layers pair with the zone's other cards gets one.
    if (!image || deck.Self.isEmpty() || image->LayerCount() != deck.Self.size() - 1)
        return;
    TCard &card = deck.Self.last();
    if (!PictureLoaded(card))
        SetCardPicture(card.Name, card);
    TLayer layer = NewCardLayer(card, BANormal);
    layer.Position = QPointF(card.X, card.Y);
    // The new layer and its fitted text are prepared within one update, so no half-finished card
    // is painted between the steps.
    image->BeginUpdate();
    image->AddLayer(layer);
    // Needs the layer to be in the image already; the last index is the one just added.
    FitTextToCard2(card, image, image->LayerCount() - 1);
    image->Changed();
    image->EndUpdate();
}

void TForm1::BuryRandomCardsFromHand1Click() {
    const qint32 me = PlayerNumber;
    if (Player[me].Tabletop.Deck[ZoneHand].Self.isEmpty())
        return;
    // Chance picks the card and nothing brings it back: the player says so first.
    if (App.Prompts.AskYesNo(this, "Discard Random Card From Hand",
                             "Put a card chosen at random from your hand into your graveyard?") !=
        TPrompts::Answer::Yes)
        return;
    // The question let commands run: the hand is looked at again.
    TTabletop &now = Player[me].Tabletop;
    // Measured again after the question, because Random must be given the present size for its
    // result to be a valid index.
    const qint32 size = qint32(now.Deck[ZoneHand].Self.size());
    if (size == 0)
        return;
    // A copy, because the move takes the record out of the hand and the chat line still needs the
    // name.
    const TCard card = now.Deck[ZoneHand].Self[Random(size)];
    // Moved as "Bury" moves a card: the other table gets the whole card, its
    // owner, controller, face and note too, and both count the piles anew.
    VisualAddCard(now.Self.value(ZoneGraveyard), now.Deck[ZoneHand], now.Deck[ZoneGraveyard], card.UniqueID, true,
                  true);
    SendAndShowLine(Player[me].Name + " discards " + card.Name + " at random.", "Game");
}

// The name comes from the card under the popup; LastDrawnUID is not consulted here.
void TForm1::miRevealLastDrawnClick() {
    SendAndShowLine(Player[PlayerNumber].Name + " reveals " + PopupCard.Name + " as their last drawn card.", "Game");
}

void TForm1::RandomCardFromHand1Click() {
    const TDeck &hand = Player[PlayerNumber].Tabletop.Deck[ZoneHand];
    if (hand.Self.isEmpty())
        return;
    // The card is only named in the chat and stays in the hand, so a reference is enough.
    const TCard &card = hand.Self[Random(qint32(hand.Self.size()))];
    SendAndShowLine(Player[PlayerNumber].Name + " randomly shows '" + card.Name + "' from their hand.", "Game");
}

// Rebuilds a card from the peer's command and files it in the local records. Fields 1 to 5 are
// player, group, zone, name and identifier. The set, color, points and counters then sit at 6 to
// 9, or at 7 to 10 for an insertion, whose index takes field 6; a card put on top ends with X and
// Y at 10 and 11.
void TForm1::AddReplayedCard(const QStringList &F, int kind) {
    const qint32 player = FieldPlayer(F, 1);
    const QString group = Field(F, 2);
    const qint32 zone = FieldZone(F, 3);
    TCard card;
    card.Name = Field(F, 4);
    card.UniqueID = FieldInt(F, 5);
    qint32 index = 0;
    // Counts through the fields whose place depends on the kind, so the order of the reads below
    // has to match the sender's.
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
    // Checked before the card data is looked up or any deck is touched, so a rejected card leaves
    // no trace in the records.
    RequireAcceptableCard(F, card);
    SetCardInfo(CurrentGameFolder(), card);

    // By default the card goes face down into the sender's own zone. If the group is not
    // "Tabletop" and the zone's view is not "Private", it goes instead to the matching zone among
    // the local player's tabletops and is visible.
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
    RequireRoom(F, deck, 1);
    // A card put in its new place before it leaves its old one.
    if (!TableHasRoom(CardLoad(card), true))
        return;
    // Accepts -1 up to and including the size: a zone of 5 cards takes -1 to 5, and 6 is reported
    // and dropped.
    if (kind == AddInserted && (index < -1 || index > deck.Self.size())) {
        AddInconsistencyLine("Communications InsertCard");
        return;
    }
    // Only the new card's picture: the others of the zone have theirs.
    SetCardPicture(card.Name, card);
    if (kind == AddOnTop) {
        // Must come before AddTopCardLayer, which compares the layers with the deck as it is after
        // the addition.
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
