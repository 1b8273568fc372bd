// Replays of the other table's card-state commands, the zone views it opens
// for this player and its deck's security code.
#include "Instance.h"
#include "MainUnit.h"
#include "actions/CardStateText.h"
#include "actions/ui/zones/OpponentHandViewer.h"
#include "actions/ui/zones/OpponentLibraryViewer.h"
#include "actions/ui/zones/OpponentSideboardViewer.h"
#include "core/CardRules.h"
#include "core/Protocol.h"
#include "decks/CardPictures.h"
#include "platform/Compat.h"
#include "platform/ui/LayeredImage.h"

// Finds the card named by fields 1 to 3: player, zone and unique id. image, deck and zone are
// filled in before the card is searched for, so they are set even when the result is nullptr. A
// zone this table lacks throws, while an unknown card only returns nullptr for the caller to
// record. The result points into the deck's own list, so writing through it changes the real card.
TCard *TForm1::ReceivedCard(const QStringList &F, TLayeredImage *&image, TDeck *&deck, qint32 &zone) {
    const qint32 player = FieldPlayer(F, 1);
    const qint32 sentZone = FieldZone(F, 2);
    const qint32 uid = FieldInt(F, 3);
    // The tables live in the local record; the sender's other zones in its own.
    const qint32 p = DefineNetworkedPlayers(sentZone, player);
    // zone becomes the local number; from here on sentZone serves only for the error text.
    zone = DefineNetworkedTabletops(sentZone, player);
    if (!ZoneExists(p, zone))
        throw EDroppedCommand(QString("Ignored \"%1\" from the other player: there is no zone %2 at this table.")
                                  .arg(F[0])
                                  .arg(sentZone)
                                  .toStdString());
    // This can be null for a zone with no picture on screen, so callers test image before drawing.
    image = Player[p].Tabletop.Self.value(zone);
    deck = &Player[p].Tabletop.Deck[zone];
    const qint32 i = FindIndexByID(*deck, uid);
    return i < 0 ? nullptr : &deck->Self[i];
}

// Field 4 carries the untap flag. The card is handed on by its unique id, together with the local
// zone number.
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
    RemoteCardTurn(zone, card->UniqueID, untap);
}

void TForm1::ReceiveAttack(const QStringList &F) {
    TLayeredImage *image = nullptr;
    TDeck *deck = nullptr;
    qint32 zone = 0;
    const TCard *card = ReceivedCard(F, image, deck, zone);
    const bool withdraw = StrToBool(Field(F, 4));
    // Comparing with OwnImage keeps the replay to the tables, as in ReceiveTurnCard.
    if (!card || !image || image != OwnImage(zone)) {
        AddInconsistencyLine("UpdateCard");
        return;
    }
    Attack(image, card->UniqueID, withdraw);
}

// Only the card is sent, with no flag in field 4; the table test is the same as for turning and
// attacking.
void TForm1::ReceiveUntapsAsNormal(const QStringList &F) {
    TLayeredImage *image = nullptr;
    TDeck *deck = nullptr;
    qint32 zone = 0;
    const TCard *card = ReceivedCard(F, image, deck, zone);
    if (!card || !image || image != OwnImage(zone)) {
        AddInconsistencyLine("UntapsAsNormal");
        return;
    }
    UntapsAsNormal(image, card->UniqueID);
}

void TForm1::ReceiveFlipCard(const QStringList &F) {
    TLayeredImage *image = nullptr;
    TDeck *deck = nullptr;
    qint32 zone = 0;
    const TCard *card = ReceivedCard(F, image, deck, zone);
    // Any zone with an image will do here, not just the tables, which is why the deck is passed on
    // as well.
    if (!card || !image) {
        AddInconsistencyLine("FlipCard");
        return;
    }
    FlipCard(image, *deck, card->UniqueID, false);
}

void TForm1::ReceiveUnflipCard(const QStringList &F) {
    TLayeredImage *image = nullptr;
    TDeck *deck = nullptr;
    qint32 zone = 0;
    const TCard *card = ReceivedCard(F, image, deck, zone);
    if (!card || !image) {
        // With no card or image, UnflipCard is not reached, so the morph number is deleted here,
        // using the id taken straight from the command.
        DeleteMorphNumber(FieldInt(F, 3));
        AddInconsistencyLine("UnflipCard");
        return;
    }
    UnflipCard(image, *deck, card->UniqueID, false);
}

// Field 4 holds the controller before the switch. The new one is worked out from that and not from
// the card's present state, so replaying the same command twice gives the same result.
void TForm1::ReceiveSwitchController(const QStringList &F) {
    TLayeredImage *image = nullptr;
    TDeck *deck = nullptr;
    qint32 zone = 0;
    TCard *card = ReceivedCard(F, image, deck, zone);
    const qint32 before = FieldInt(F, 4);
    // This range keeps the mirrored number below within 0 to PlayerLimit - 1; a value of -1 would
    // otherwise come out as PlayerLimit. It is tested before the missing card, so a bad number
    // drops the command either way.
    if (before < 0 || before >= PlayerLimit)
        throw EDroppedCommand(QString("Ignored \"SwitchController\" from the other player: there is no player %1 at "
                                      "this table.")
                                  .arg(before)
                                  .toStdString());
    if (!card) {
        AddInconsistencyLine("Communications SwitchController");
        return;
    }
    // With a PlayerLimit of 2, 0 becomes 1 and 1 becomes 0.
    card->Controller = std::uint8_t(PlayerLimit - 1 - before);
    // Without an image the card's data has still changed; only the redraw is skipped.
    if (image)
        UpdateCard(image, *deck, card->UniqueID);
}

void TForm1::ReceiveSetColor(const QStringList &F) {
    TLayeredImage *image = nullptr;
    TDeck *deck = nullptr;
    qint32 zone = 0;
    TCard *card = ReceivedCard(F, image, deck, zone);
    const QString color = Field(F, 4);
    // Only the colours the table offers: the value names a picture file.
    if (!CardColors().contains(color))
        throw EDroppedCommand(QString("Ignored \"SetColor\" from the other player: \"%1\" is not a card colour.")
                                  .arg(color.left(40))
                                  .toStdString());
    if (!card) {
        AddInconsistencyLine("Communications SetColor");
        return;
    }
    card->Color = color;
    // The picture call is given nothing but the card, so the new colour has to be stored first.
    GiveColorPicture(*card);
    if (image)
        UpdateCard(image, *deck, card->UniqueID);
}

// Shared body of the counters, note and points commands. rule picks the check and field the member
// written, so the two must name the same text; routine is only what the inconsistency line says.
void TForm1::ReceiveCardText(const QStringList &F, const QString &routine, TCardText rule, QString TCard::*field) {
    TLayeredImage *image = nullptr;
    TDeck *deck = nullptr;
    qint32 zone = 0;
    TCard *card = ReceivedCard(F, image, deck, zone);
    QString text = Field(F, 4);
    // Notes are cut before the check, so an overlong one is shortened and the check sees just what
    // would be stored. Counters and points go to the check at full length.
    if (rule == TCardText::Note)
        text = text.left(NoteLength);
    // What a save could not read back stays off the table.
    if (const QString problem = CardTextProblem(rule, text); !problem.isEmpty())
        throw EDroppedCommand(
            QString("Ignored \"%1\" from the other player: %2.").arg(F.value(0), problem).toStdString());
    // Reached only with acceptable text: a bad text throws even when the card is missing too.
    if (!card) {
        AddInconsistencyLine(routine);
        return;
    }
    card->*field = text;
    if (image)
        UpdateCard(image, *deck, card->UniqueID);
}

void TForm1::ReceiveSetCounters(const QStringList &F) {
    ReceiveCardText(F, "Communications SetCounters", TCardText::Counters, &TCard::Counters);
}

void TForm1::ReceiveSetNote(const QStringList &F) {
    ReceiveCardText(F, "Communications SetNote", TCardText::Note, &TCard::Note);
}

void TForm1::ReceiveSetPT(const QStringList &F) {
    ReceiveCardText(F, "Communications SetPT", TCardText::Points, &TCard::Points);
}

// This command names no zone or card: field 1 is the player and field 2 the code, so ReceivedCard
// is not used. The labels are updated after the code is stored.
void TForm1::ReceiveSetSecurityCode(const QStringList &F) {
    const qint32 player = FieldPlayer(F, 1);
    Player[player].SecurityCode = FieldInt(F, 2);
    UpdateDeckLabels();
}
