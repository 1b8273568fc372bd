// What the card-state actions share: the own card found again by identifier,
// the card commands and game lines they send, the quarter turn of a layer,
// and on the receiving side the card a command names and the replay of a
// card's text field.
#include "actions/CardStateText.h"
#include "core/CardRules.h"
#include "core/Protocol.h"
#include "core/Strings.h"
#include "core/ui/Instance.h"
#include "core/ui/MainUnit.h"
#include "platform/ui/LayeredImage.h"
#include "platform/ui/Prompts.h"

#include <QAction>
#include <QCoreApplication>
#include <QElapsedTimer>

// Call this once: a second call would connect each action again and run its handler twice per
// trigger. With the form as context object, the connections end when it is destroyed.
void TForm1::SetUpCardState() {
    connect(miUntap, &QAction::triggered, this, [this] { Guarded([this] { miUntapClick(); }); });
    connect(miTapUntapCard, &QAction::triggered, this, [this] { Guarded([this] { miTapUntapCardClick(); }); });
}

// Keeps a face-down card's name out of chat lines, so use it wherever a line may concern such a
// card.
QString TForm1::ChatCardName(const TCard &card) const {
    return card.Flipped ? QStringLiteral("a flipped card") : card.Name;
}

// The text follows the player's name directly, so callers begin it with a space.
void TForm1::AnnounceGameLine(const QString &text) {
    SendAndShowLine(Player.value(PlayerNumber).Name + text, "Game");
}

// The fixed fields take positions 0 to 3, so the first entry of rest arrives as field 4, which is
// where the receiving methods read it. A call with {answer} therefore sends keyword, player, zone,
// identifier, answer.
void TForm1::SendCardCommand(const QString &keyword, qint32 zone, qint32 uid, const QStringList &rest) {
    QList<TWireField> fields = {keyword, PlayerNumber, zone, uid};
    for (const QString &field : rest)
        fields.append(field);
    SendData(PeerCommand(fields));
}

// The pointer leads into the deck's own list and holds only until that list changes. Look the card
// up again after a prompt or anything else that lets commands run.
TCard *TForm1::OwnCard(qint32 zone, qint32 uid) {
    if (!ZoneExists(PlayerNumber, zone))
        return nullptr;
    TDeck &deck = Player[PlayerNumber].Tabletop.Deck[zone];
    const qint32 i = FindIndexByID(deck, uid);
    return i < 0 ? nullptr : &deck.Self[i];
}

TLayeredImage *TForm1::OwnImage(qint32 zone) const {
    if (PlayerNumber < 0 || PlayerNumber >= Player.size())
        return nullptr;
    // An unknown zone gives null here, so only the player's number needs the range check above.
    return Player[PlayerNumber].Tabletop.Self.value(zone);
}

void TForm1::UpdateOwnCard(qint32 zone, qint32 uid) {
    TLayeredImage *image = OwnImage(zone);
    if (image && OwnCard(zone, uid))
        UpdateCard(image, Player[PlayerNumber].Tabletop.Deck[zone], uid);
}

// Turns the layer step by step, by -1 or +1 times each step, and then sets the final angle. The
// card's record is not changed here.
void TForm1::QuarterTurn(TLayeredImage *Location, qint32 UniqueID, int direction) {
    // The layer is looked up again for every frame: a command received in
    // between may have moved or removed the card.
    auto layerOf = [&]() -> TLayer * {
        TDeck *zone = ZoneOfImage(Location);
        if (!zone)
            return nullptr;
        const int i = FindIndexByID(*zone, UniqueID);
        // The layer count is checked as well as the card index, because the two can differ while
        // events are being handled.
        return i >= 0 && i < Location->LayerCount() ? &Location->Layer(i) : nullptr;
    };
    QElapsedTimer clock;
    clock.start();
    // Each frame reports the milliseconds it took, including the events handled in it, to the
    // routine that paces the turn. If the layer has gone, the frame still repaints and handles
    // events.
    RunQuarterTurn(App.AnimateCards, [&](int step) -> qint64 {
        const qint64 before = clock.elapsed();
        if (TLayer *layer = layerOf()) {
            layer->Angle += direction * step;
            Location->Changed();
        }
        Location->repaint();
        QCoreApplication::processEvents();
        return clock.elapsed() - before;
    });
    if (TLayer *layer = layerOf()) {
        // Set outright instead of trusting the sum of the steps. A turn by -1 from 0 heads for
        // -90, which is stored as 270, the angle a turned card has elsewhere.
        layer->Angle = direction < 0 ? 270 : 0;
        Location->Changed();
    }
}

// Returns identifiers, not pointers, so each card can be looked up when its turn comes. An
// unselected popup card stands alone; a selected one stands for all selected cards of its zone,
// last in the list first.
QList<qint32> TForm1::PopupTargets() {
    QList<qint32> ids;
    if (!PopupCard.Selected) {
        ids.append(PopupCard.UniqueID);
        return ids;
    }
    if (!ZoneExists(PlayerNumber, PopupCard.Location))
        return ids;
    const TDeck &deck = Player[PlayerNumber].Tabletop.Deck[PopupCard.Location];
    for (qsizetype i = deck.Self.size() - 1; i >= 0; --i)
        if (deck.Self[i].Selected)
            ids.append(deck.Self[i].UniqueID);
    return ids;
}

bool TForm1::AcceptTypedField(const QString &text, TCardText field) {
    QString problem = CardTextProblem(field, text);
    // Asked only if the text passed the first check, so one problem is shown. A "|" would clash
    // with the command format.
    if (problem.isEmpty() && !FitsCommandField(text))
        problem = CardTextName(field) + " cannot contain \"|\"";
    if (problem.isEmpty())
        return true;
    // The text is not empty at this point, so it has a first character to capitalise.
    problem[0] = problem[0].toUpper();
    App.Prompts.ShowMessage(this, problem + ". Nothing was changed.");
    return false;
}

// A zone this table lacks throws. Otherwise image, deck and zone are filled in, even when the
// result is null for an unknown identifier. The image may be null beside a valid card, so callers
// test both.
TCard *TForm1::ReceivedCard(const QStringList &F, TLayeredImage *&image, TDeck *&deck, qint32 &zone) {
    const qint32 player = FieldPlayer(F, 1);
    const qint32 sentZone = FieldZone(F, 2);
    const qint32 uid = FieldInt(F, 3);
    // The tables live in the local record; the sender's other zones in its own.
    const qint32 p = DefineNetworkedPlayers(sentZone, player);
    zone = DefineNetworkedTabletops(sentZone, player);
    if (!ZoneExists(p, zone))
        throw EDroppedCommand(QString("Ignored \"%1\" from the other player: there is no zone %2 at this table.")
                                  .arg(F[0])
                                  .arg(sentZone)
                                  .toStdString());
    image = Player[p].Tabletop.Self.value(zone);
    deck = &Player[p].Tabletop.Deck[zone];
    const qint32 i = FindIndexByID(*deck, uid);
    return i < 0 ? nullptr : &deck->Self[i];
}

// The member pointer selects which text is replaced, so notes, counters and power and toughness
// share the same checks.
void TForm1::ReceiveCardText(const QStringList &F, const QString &routine, TCardText rule, QString TCard::*field) {
    TLayeredImage *image = nullptr;
    TDeck *deck = nullptr;
    qint32 zone = 0;
    TCard *card = ReceivedCard(F, image, deck, zone);
    QString text = Field(F, 4);
    if (rule == TCardText::Note)
        text = text.left(NoteLength);
    // What a save could not read back stays off the table.
    if (const QString problem = CardTextProblem(rule, text); !problem.isEmpty())
        throw EDroppedCommand(
            QString("Ignored \"%1\" from the other player: %2.").arg(F.value(0), problem).toStdString());
    if (!card) {
        AddInconsistencyLine(routine);
        return;
    }
    TTableLoad longer;
    // Only growth needs room: replacing 10 characters by 25 asks for 15, while 25 by 10 gives -15
    // and skips the test. Without room the old text stays.
    longer.TextChars = text.size() - (card->*field).size();
    if (longer.TextChars > 0 && !TableHasRoom(longer))
        return;
    card->*field = text;
    if (image)
        UpdateCard(image, *deck, card->UniqueID);
}
