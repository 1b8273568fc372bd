// Counters and power and toughness kept by hand on a card, and their replays.
#include "actions/CardStateText.h"
#include "core/CardRules.h"
#include "core/ui/Instance.h"
#include "core/ui/MainUnit.h"
#include "platform/ui/Prompts.h"

namespace {

QString orNothing(const QString &text) {
    // A blank value (a card file's empty field) reads as none, not as spaces.
    return text.trimmed().isEmpty() ? QStringLiteral("nothing") : text;
}

} // namespace

// The parameter is a copy, used only for its zone and identifier. The count is read from the live
// record, since a popup's copy may be out of date.
void TForm1::AddCounter(TCard Card) {
    TCard *card = OwnCard(Card.Location, Card.UniqueID);
    if (!card) {
        AddInconsistencyLine("AddCounter");
        return;
    }
    qint32 oldValue = 0, newValue = 0;
    // Yields the count before and after the step. If the text is not a number, a local status line
    // says so and nothing is stored or sent.
    if (!CountersUp(card->Counters, oldValue, newValue)) {
        AddChatLine("The counters on " + ChatCardName(*card) + " are \"" + card->Counters +
                        "\", not a number, and cannot be counted.",
                    "Status");
        return;
    }
    card->Counters = QString::number(newValue);
    SendCardCommand("SetCounters", Card.Location, Card.UniqueID, {card->Counters});
    AnnounceGameLine(" changes the number of counters on " + ChatCardName(*card) + " from " +
                     QString::number(oldValue) + " to " + QString::number(newValue) + ".");
    UpdateOwnCard(Card.Location, Card.UniqueID);
}

// Mirrors AddCounter, with the same lookup and the same refusal of text that is not a number.
void TForm1::RemoveCounter(TCard Card) {
    TCard *card = OwnCard(Card.Location, Card.UniqueID);
    if (!card) {
        AddInconsistencyLine("RemoveCounter");
        return;
    }
    qint32 oldValue = 0, newValue = 0;
    if (!CountersDown(card->Counters, oldValue, newValue)) {
        AddChatLine("The counters on " + ChatCardName(*card) + " are \"" + card->Counters +
                        "\", not a number, and cannot be counted.",
                    "Status");
        return;
    }
    // The count passes through CountersText instead of being written as a plain number, and that
    // same stored text is what is sent.
    card->Counters = CountersText(newValue);
    SendCardCommand("SetCounters", Card.Location, Card.UniqueID, {card->Counters});
    AnnounceGameLine(" changes the number of counters on " + ChatCardName(*card) + " from " +
                     QString::number(oldValue) + " to " + QString::number(newValue) + ".");
    UpdateOwnCard(Card.Location, Card.UniqueID);
}

// OldCounters serves the chat line alone and is not compared with the record. NewCounters is
// stored unchecked, so the caller must have validated it, as Counter1Click does.
void TForm1::SetCounters(qint32 WhoseCard, qint32 WhereIsIt, qint32 UniqueID, const QString &OldCounters,
                         const QString &NewCounters) {
    if (!ZoneExists(WhoseCard, WhereIsIt)) {
        AddInconsistencyLine("SetCounters");
        return;
    }
    TDeck &deck = Player[WhoseCard].Tabletop.Deck[WhereIsIt];
    const qint32 i = FindIndexByID(deck, UniqueID);
    if (i < 0) {
        AddInconsistencyLine("SetCounters");
        return;
    }
    // Copied before the send, so the chat line does not depend on the record still being there.
    const QString name = ChatCardName(deck.Self[i]);
    SendCardCommand("SetCounters", WhereIsIt, UniqueID, {NewCounters});
    AnnounceGameLine(" changes the number of counters on " + name + " from " + OldCounters + " to " + NewCounters +
                     ".");
    // Found again: sending and the chat line never yield, but the record
    // is looked up by identifier all the same.
    const qint32 j = FindIndexByID(deck, UniqueID);
    if (j < 0)
        return;
    deck.Self[j].Counters = NewCounters;
    // The record already holds the new text, so a zone without an image merely skips the drawing.
    if (TLayeredImage *image = Player[WhoseCard].Tabletop.Self.value(WhereIsIt))
        UpdateCard(image, deck, UniqueID);
}

// Shared by the four counter actions: delta moves the power and toughness, while addCounter gives
// the direction of the counter count and matters only with PlaceCounter.
void TForm1::StepPowerToughness(TCard Card, int delta, bool PlaceCounter, bool addCounter) {
    TCard *card = OwnCard(Card.Location, Card.UniqueID);
    if (!card) {
        AddInconsistencyLine("SetPT");
        return;
    }
    // A blank value becomes "nothing" before the step, so the stepping function and the chat line
    // both work from that word.
    const QString old = orNothing(card->Points);
    // The leading :: is needed: without it the name would resolve to this method, which does not
    // take these arguments.
    const QString now = ::StepPowerToughness(old, delta);
    card->Points = now;
    SendCardCommand("SetPT", Card.Location, Card.UniqueID, {now});
    // For a face-down card both the name and the former value are left out of the line.
    if (card->Flipped)
        AnnounceGameLine(" sets " + now + " power and toughness on a flipped card.");
    else
        AnnounceGameLine(" changes the power and toughness on " + card->Name + " from " + old + " to " + now + ".");
    UpdateOwnCard(Card.Location, Card.UniqueID);
    // The counter is a second change with its own command and chat line, made on a record looked
    // up afresh. Text that cannot be counted stops this part only; the new power and toughness
    // stay.
    if (PlaceCounter) {
        if (addCounter)
            AddCounter(Card);
        else
            RemoveCounter(Card);
    }
}

void TForm1::AddPlusOneOneCounter(TCard Card, bool PlaceCounter) {
    StepPowerToughness(Card, +1, PlaceCounter, true);
}
void TForm1::RemovePlusOneOneCounter(TCard Card, bool PlaceCounter) {
    StepPowerToughness(Card, -1, PlaceCounter, false);
}
// Delta and count go opposite ways here: power and toughness go down by one while the number of
// counters goes up by one.
void TForm1::AddMinusOneOneCounter(TCard Card, bool PlaceCounter) {
    StepPowerToughness(Card, -1, PlaceCounter, true);
}
// Taking the counter away gives the lost point back, hence +1 with one counter fewer.
void TForm1::RemoveMinusOneOneCounter(TCard Card, bool PlaceCounter) {
    StepPowerToughness(Card, +1, PlaceCounter, false);
}

void TForm1::AddCounter1Click() {
    AddCounter(PopupCard);
}
void TForm1::RemoveCounter1Click() {
    RemoveCounter(PopupCard);
}
void TForm1::pmAddPlusOneOneCounterClick() {
    AddPlusOneOneCounter(PopupCard, true);
}
void TForm1::pmRemovePlusOneOneCounterClick() {
    RemovePlusOneOneCounter(PopupCard, true);
}
void TForm1::pmAddMinusOneOneCounterClick() {
    AddMinusOneOneCounter(PopupCard, true);
}
void TForm1::pmRemoveMinusOneOneCounterClick() {
    RemoveMinusOneOneCounter(PopupCard, true);
}

void TForm1::Counter1Click() {
    QString answer;
    if (!App.Prompts.InputQuery(this, "How Many Counters", "Enter the counters text. (Up to 5 letters)", answer))
        return;
    // Cut to length first, so longer input is shortened before AcceptTypedField judges it.
    answer = answer.left(TypedCardTextLength);
    if (!AcceptTypedField(answer, TCardText::Counters))
        return;
    // The query let commands run: the card is looked up afresh.
    const TCard *card = OwnCard(PopupCard.Location, PopupCard.UniqueID);
    if (!card) {
        AddInconsistencyLine("SetCounters");
        return;
    }
    // An empty text reads as "0" in the chat line; the record itself is not given that zero.
    const QString old = card->Counters.isEmpty() ? QStringLiteral("0") : card->Counters;
    SetCounters(PlayerNumber, PopupCard.Location, PopupCard.UniqueID, old, answer);
}

// Replaces the whole text as typed, unlike StepPowerToughness, which works from the value already
// there.
void TForm1::SetPT1Click() {
    QString answer;
    if (!App.Prompts.InputQuery(this, "New power and toughness", "Enter the power and toughness text.", answer))
        return;
    answer = answer.left(TypedCardTextLength);
    if (!AcceptTypedField(answer, TCardText::Points))
        return;
    // Looked up after the prompt for the same reason as in Counter1Click.
    TCard *card = OwnCard(PopupCard.Location, PopupCard.UniqueID);
    if (!card) {
        AddInconsistencyLine("SetPT");
        return;
    }
    // Taken before the record is overwritten, as the chat line names both values.
    const QString old = orNothing(card->Points);
    card->Points = answer;
    // The answer is stored and sent as typed; the word "nothing" for a blank one appears only in
    // the chat lines.
    SendCardCommand("SetPT", PopupCard.Location, PopupCard.UniqueID, {answer});
    if (card->Flipped)
        AnnounceGameLine(" sets " + orNothing(answer) + " power and toughness on a flipped card.");
    else
        AnnounceGameLine(" changes the power and toughness on " + card->Name + " from " + old + " to " +
                         orNothing(answer) + ".");
    UpdateOwnCard(PopupCard.Location, PopupCard.UniqueID);
}

// Replays both typed and stepped counters, since each is sent as the finished text and not as a
// difference.
void TForm1::ReceiveSetCounters(const QStringList &F) {
    ReceiveCardText(F, "Communications SetCounters", TCardText::Counters, &TCard::Counters);
}

// The finished text arrives here too, so no stepping is repeated on this side.
void TForm1::ReceiveSetPT(const QStringList &F) {
    ReceiveCardText(F, "Communications SetPT", TCardText::Points, &TCard::Points);
}
