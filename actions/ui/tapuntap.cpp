// Tapping, untapping and attacking with the own cards, and their replays.
#include "core/Strings.h"
#include "core/ui/MainUnit.h"
#include "platform/Compat.h"
#include "platform/ui/LayeredImage.h"

#include <QAction>
#include <QCursor>
#include <QMenu>

namespace {

// The flags travel as field 4 and are read back with StrToBool. The same pair serves two commands:
// "0" means tap or attack, "-1" means untap or withdraw.
const QString TapFlag = QStringLiteral("0");
const QString UntapFlag = QStringLiteral("-1");

// In these two phases TurnUnturnCard treats a card with points as an attacker instead of merely
// turning it.
bool attackPhase(const QString &phase) {
    return phase == "StartCombat" || phase == "DeclareAttackers";
}

} // namespace

// Toggles one own card. LayerNumber is used as the index in the zone's deck, so the image's layers
// and the deck's cards must be in the same order.
void TForm1::TurnUnturnCard(TLayeredImage *Location, qint32 LayerNumber) {
    const qint32 zone = Location->Tag;
    if (!ZoneExists(PlayerNumber, zone))
        return;
    const TDeck &deck = Player[PlayerNumber].Tabletop.Deck[zone];
    if (LayerNumber < 0 || LayerNumber >= deck.Self.size())
        return;
    // A copy that keeps the state from before the turn. The sound, the flag, the direction and the
    // chat line all follow this old state, even if commands change the record during the
    // animation.
    const TCard card = deck.Self[LayerNumber];
    // Control decides, not ownership: a card someone else controls is not turned.
    if (card.Controller != PlayerNumber)
        return;
    const qint32 uid = card.UniqueID;
    if (attackPhase(CurrentPhase) && !card.Points.isEmpty()) {
        AttackAndTurn(PlayerNumber, zone, card);
        ProcessingEffect = false;
        return;
    }
    const QString sound = card.Turned ? "Untap.wav" : "Tap.wav";
    // Sent before the local animation, so the other table does not wait for it to end.
    SendCardCommand("TurnCard", zone, uid, {card.Turned ? UntapFlag : TapFlag});
    PlaySoundFile(DataPath("Sounds\\" + sound));
    QuarterTurn(Location, uid, card.Turned ? +1 : -1);
    // The record is found again: the turn let the other table's commands run.
    if (TCard *now = OwnCard(zone, uid))
        now->Turned = !card.Turned;
    AnnounceGameLine((card.Turned ? " untaps " : " taps ") + ChatCardName(card) + ".");
    ProcessingEffect = false;
    UpdateOwnCard(zone, uid);
}

// Declares an attack, or withdraws it if the card is already attacking. Card is taken by value
// because Attack changes the record, while the tests below need the state at the call. The helpers
// work on the local player's cards, so WhoseIsIt has to be PlayerNumber, as both callers here pass
// it.
void TForm1::AttackAndTurn(qint32 WhoseIsIt, qint32 WhereIsIt, TCard Card) {
    if (!ZoneExists(WhoseIsIt, WhereIsIt))
        return;
    TLayeredImage *image = Player[WhoseIsIt].Tabletop.Self.value(WhereIsIt);
    if (!image)
        return;
    const qint32 uid = Card.UniqueID;
    const QString name = ChatCardName(Card);
    if (!Card.Attacking) {
        Attack(image, uid, false);
        SendCardCommand("Attack", WhereIsIt, uid, {TapFlag});
        // A card that is already tapped attacks as it lies, with no second turn here or on the
        // other table.
        if (!Card.Turned) {
            RemoteCardTurn(WhereIsIt, uid, false);
            SendCardCommand("TurnCard", WhereIsIt, uid, {TapFlag});
        }
        AnnounceGameLine(" attacks with " + name + ".");
    } else {
        Attack(image, uid, true);
        SendCardCommand("Attack", WhereIsIt, uid, {UntapFlag});
        // The reverse case: a card that attacked without tapping is withdrawn but not turned.
        if (Card.Turned) {
            RemoteCardTurn(WhereIsIt, uid, true);
            SendCardCommand("TurnCard", WhereIsIt, uid, {UntapFlag});
        }
        AnnounceGameLine(" unattacks with " + name + ".");
    }
    UpdateOwnCard(WhereIsIt, uid);
}

// Sets the attack mark and redraws the card, without sending or announcing anything, so own
// commands and replays can both use it. Repeating it with the same value changes nothing.
void TForm1::Attack(TLayeredImage *Location, qint32 UniqueID, bool UnAttack) {
    const qint32 zone = Location->Tag;
    if (!ZoneExists(PlayerNumber, zone))
        return;
    TDeck &deck = Player[PlayerNumber].Tabletop.Deck[zone];
    // Bounded by the shorter of layers and cards, so no index goes past either list if they differ
    // in length.
    for (int i = qMin(Location->LayerCount(), int(deck.Self.size())) - 1; i >= 0; --i)
        if (deck.Self[i].UniqueID == UniqueID) {
            deck.Self[i].Attacking = !UnAttack;
            UpdateCard(Location, deck, UniqueID);
        }
}

// Brings a card to a given state, for own attacks as well as for the peer's commands; it sends
// nothing itself. ProcessingEffect is up during the turn, which keeps miTapUntapCardClick from
// starting another.
void TForm1::RemoteCardTurn(qint32 Tag, qint32 UniqueID, bool UnTurn) {
    ProcessingEffect = true;
    TLayeredImage *image = OwnImage(Tag);
    const TCard *card = image ? OwnCard(Tag, UniqueID) : nullptr;
    if (card) {
        // The state is set, not toggled: a repeated tap leaves the card
        // tapped at 270 degrees instead of turning it upside down.
        if (card->Turned == UnTurn) {
            PlaySoundFile(DataPath(UnTurn ? "Sounds\\Untap.wav" : "Sounds\\Tap.wav"));
            QuarterTurn(image, UniqueID, UnTurn ? +1 : -1);
        }
        // Looked up again because commands may run during the animation, and the pointer from
        // before it may no longer be valid.
        if (TCard *now = OwnCard(Tag, UniqueID)) {
            now->Turned = !UnTurn;
            const int i = FindIndexByID(Player[PlayerNumber].Tabletop.Deck[Tag], UniqueID);
            if (i < image->LayerCount()) {
                // Sets the final angle outright, so the layer matches the record whether or not an
                // animation ran.
                image->Layer(i).Angle = UnTurn ? 0 : 270;
                // The marks turn to read upright the way the card now lies.
                RepaintCardLayer(image, Player[PlayerNumber].Tabletop.Deck[Tag], UniqueID, now->Selected, "UpdateCard");
            }
        }
    }
    ProcessingEffect = false;
}

void TForm1::UntapAll() {
    // Untapping is refused without a message while the Action menu is hidden.
    if (!Action1->menuAction()->isVisible())
        return;
    const QString me = Player[PlayerNumber].Name;
    AnnounceGameLine(" untaps all of " + me + "'s " + "cards" + ".");
    ProcessingEffect = true;
    // A copy of the list, so the loop keeps its own set of images while the animations let
    // commands run.
    const QList<TLayeredImage *> images = Player[PlayerNumber].Tabletop.Self;
    // Goes by owner, unlike TurnUnturnCard, which goes by controller. It accepts null, so the
    // result of a fresh lookup can be passed straight in. Cards set not to untap as normal stay
    // tapped.
    auto untapsNow = [this](const TCard *card) {
        return card && card->Owner == PlayerNumber && card->Name != ArrowCardName && card->Turned && card->Untaps;
    };
    for (int z = 0; z < images.size(); ++z) {
        TLayeredImage *image = images[z];
        if (!image || !ZoneExists(PlayerNumber, z))
            continue;
        // The identifiers first: every animation lets commands run that may
        // move cards, so each card is looked up again before it is touched.
        QList<qint32> ids;
        const TDeck &deck = Player[PlayerNumber].Tabletop.Deck[z];
        for (int i = qMin(image->LayerCount(), int(deck.Self.size())) - 1; i >= 0; --i)
            if (untapsNow(&deck.Self[i]))
                ids.append(deck.Self[i].UniqueID);
        for (qint32 uid : ids) {
            TCard *card = OwnCard(z, uid);
            // Asked a second time, since an earlier card's animation may have let this one move
            // away or untap.
            if (!untapsNow(card))
                continue;
            // Untapping also ends an attack. Both facts are sent as separate commands, and the old
            // pointer is not used again after the turn below.
            card->Attacking = false;
            SendCardCommand("Attack", z, uid, {UntapFlag});
            SendCardCommand("TurnCard", z, uid, {UntapFlag});
            PlaySoundFile(DataPath("Sounds\\Untap.wav"));
            QuarterTurn(image, uid, +1);
            if (TCard *now = OwnCard(z, uid))
                now->Turned = false;
            UpdateOwnCard(z, uid);
        }
    }
    ProcessingEffect = false;
}

// Flips the setting instead of assigning it, so both tables must apply each command exactly once
// to stay in step.
void TForm1::UntapsAsNormal(TLayeredImage *Location, qint32 UniqueID) {
    TCard *card = OwnCard(Location->Tag, UniqueID);
    if (!card) {
        AddInconsistencyLine("UntapsAsNormal");
        return;
    }
    card->Untaps = !card->Untaps;
    UpdateCard(Location, Player[PlayerNumber].Tabletop.Deck[Location->Tag], UniqueID);
}

void TForm1::Tap1Click() {
    const qint32 zone = PopupCard.Location;
    TLayeredImage *image = OwnImage(zone);
    if (!image)
        return;
    // Works from identifiers and finds the index anew for each card, because turning one card can
    // shift the places of the others.
    for (qint32 uid : PopupTargets()) {
        const qint32 i =
            ZoneExists(PlayerNumber, zone) ? FindIndexByID(Player[PlayerNumber].Tabletop.Deck[zone], uid) : -1;
        if (i >= 0)
            TurnUnturnCard(image, i);
    }
}

// The same toggle serves both entries: each card's own state decides, so a mixed selection has its
// tapped cards untapped and its untapped ones tapped.
void TForm1::Untap1Click() {
    Tap1Click();
}

// Works in any phase, and a target that is already attacking is withdrawn instead.
void TForm1::Attack1Click() {
    const qint32 zone = PopupCard.Location;
    for (qint32 uid : PopupTargets())
        if (const TCard *card = OwnCard(zone, uid))
            AttackAndTurn(PlayerNumber, zone, *card);
}

void TForm1::AttackWithoutTapping1Click() {
    const qint32 zone = PopupCard.Location;
    TLayeredImage *image = OwnImage(zone);
    if (!image)
        return;
    for (qint32 uid : PopupTargets()) {
        const TCard *card = OwnCard(zone, uid);
        if (!card)
            continue;
        const QString name = ChatCardName(*card);
        // Only the mark is set and sent. No TurnCard command follows, so the card stays as it lies
        // on both tables, and choosing this again does not withdraw it.
        Attack(image, uid, false);
        SendCardCommand("Attack", zone, uid, {TapFlag});
        AnnounceGameLine(" attacks with " + name + ".");
    }
}

void TForm1::DoesntUntapAsNormal1Click() {
    const qint32 zone = PopupCard.Location;
    TLayeredImage *image = OwnImage(zone);
    const TCard *card = OwnCard(zone, PopupCard.UniqueID);
    if (!image || !card) {
        AddInconsistencyLine("UntapsAsNormal");
        return;
    }
    // The line follows the record, which a command may have changed since
    // the popup opened.
    const bool untapped = card->Untaps;
    const QString name = ChatCardName(*card);
    // Carries no flag, because ReceiveUntapsAsNormal flips the receiver's own record. The local
    // flip comes last, after the line has been worded from the old setting.
    SendCardCommand("UntapsAsNormal", zone, PopupCard.UniqueID);
    AnnounceGameLine(" sets " + name + (untapped ? " to not untap as normal." : " to untap as normal."));
    UntapsAsNormal(image, PopupCard.UniqueID);
}

void TForm1::miUntapClick() {
    UntapAll();
}

// Turns the topmost card under the pointer, or the whole selection if that card belongs to it.
// With the pointer over no card, the selected cards of both tables are turned.
void TForm1::miTapUntapCardClick() {
    // Ignored while a turn is running, as that turn lets events in and the command could otherwise
    // start inside itself.
    if (ProcessingEffect)
        return;
    // Turning lets events run: each card is found again by its identifier.
    auto turn = [this](TLayeredImage *image, const QList<qint32> &ids) {
        for (qint32 uid : ids) {
            if (!ZoneExists(PlayerNumber, image->Tag))
                return;
            const qint32 j = FindIndexByID(Player[PlayerNumber].Tabletop.Deck[image->Tag], uid);
            if (j < 0 || j >= image->LayerCount())
                continue;
            ProcessingEffect = true;
            TurnUnturnCard(image, j);
            // Cleared here too, because TurnUnturnCard returns early for a card that another
            // player controls and then leaves the flag up.
            ProcessingEffect = false;
        }
    };
    // Collects identifiers, not indices, so the list stays usable while cards move between turns.
    auto selected = [this](const TDeck &deck) {
        QList<qint32> ids;
        for (int j = int(deck.Self.size()) - 1; j >= 0; --j)
            if (deck.Self[j].Selected && !IsPseudoCard(deck.Self[j].Name))
                ids.append(deck.Self[j].UniqueID);
        return ids;
    };
    const QList<TLayeredImage *> tables = {Image32, ttNet1};
    for (TLayeredImage *image : tables) {
        const QPoint local = image->mapFromGlobal(QCursor::pos());
        if (!image->isVisible() || !image->rect().contains(local) || !ZoneExists(PlayerNumber, image->Tag))
            continue;
        const TDeck &deck = Player[PlayerNumber].Tabletop.Deck[image->Tag];
        const QPointF at(local);
        // Runs from the last layer down, so of two overlapping cards the upper one is hit.
        for (int i = qMin(image->LayerCount(), int(deck.Self.size())) - 1; i >= 0; --i)
            if (image->Layer(i).Visible && image->HitTest(i, at) && !IsPseudoCard(deck.Self[i].Name)) {
                // A selected card brings the whole selection of its table along; an unselected one
                // is turned alone and the selection is left out of it.
                turn(image, deck.Self[i].Selected ? selected(deck) : QList<qint32>{deck.Self[i].UniqueID});
                return;
            }
    }
    // Reached only if no card was hit on either table.
    for (TLayeredImage *image : tables)
        if (ZoneExists(PlayerNumber, image->Tag))
            turn(image, selected(Player[PlayerNumber].Tabletop.Deck[image->Tag]));
}

void TForm1::ReceiveTurnCard(const QStringList &F) {
    TLayeredImage *image = nullptr;
    TDeck *deck = nullptr;
    qint32 zone = 0;
    const TCard *card = ReceivedCard(F, image, deck, zone);
    const bool untap = StrToBool(Field(F, 4));
    // Only the tables turn; a card elsewhere is left alone, as a missing one is.
    if (!card || !image || image != OwnImage(zone)) {
        AddInconsistencyLine("Communications TurnCard");
        return;
    }
    // The command names the wanted state, so receiving it twice leaves the card as it was after
    // the first time.
    RemoteCardTurn(zone, card->UniqueID, untap);
}

void TForm1::ReceiveAttack(const QStringList &F) {
    TLayeredImage *image = nullptr;
    TDeck *deck = nullptr;
    qint32 zone = 0;
    const TCard *card = ReceivedCard(F, image, deck, zone);
    const bool withdraw = StrToBool(Field(F, 4));
    if (!card || !image || image != OwnImage(zone)) {
        AddInconsistencyLine("UpdateCard");
        return;
    }
    // Sets only the mark. If the attacker also taps, that arrives as a TurnCard command of its
    // own, which AttackAndTurn sends right after this one.
    Attack(image, card->UniqueID, withdraw);
}

void TForm1::ReceiveUntapsAsNormal(const QStringList &F) {
    TLayeredImage *image = nullptr;
    TDeck *deck = nullptr;
    qint32 zone = 0;
    const TCard *card = ReceivedCard(F, image, deck, zone);
    if (!card || !image || image != OwnImage(zone)) {
        AddInconsistencyLine("UntapsAsNormal");
        return;
    }
    // No state is read from the command: the local record is flipped, matching the flip the sender
    // makes on its own side.
    UntapsAsNormal(image, card->UniqueID);
}
