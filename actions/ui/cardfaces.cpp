// A card's colour, note, controller, face-down state and other face, and a
// private look at a face-down card; with the replays of the other table's
// colour, note, controller and face-down commands.
#include "actions/CardStateText.h"
#include "core/CardRules.h"
#include "core/Protocol.h"
#include "core/Strings.h"
#include "core/ui/Instance.h"
#include "core/ui/MainUnit.h"
#include "decks/CardDatabase.h"
#include "decks/CardPictures.h"
#include "platform/Compat.h"
#include "platform/ui/LayeredImage.h"
#include "platform/ui/Prompts.h"
#include "tableview/CardBitmapCache.h"

// Built on the first call and shared by reference afterwards. ReceiveSetColor accepts these exact
// words alone, so a value passed to ColorClick must be in the list, or a table running this code
// drops the command.
const QStringList &TForm1::CardColors() {
    static const QStringList colors = {"White", "Blue", "Black", "Red", "Green", "Gold", "Artifact", "Colorless"};
    return colors;
}

// The value is what is stored, sent and used to choose the picture; the word appears in the chat
// line alone. The local record and its picture change first, then the layer is redrawn, and only
// then does the other table hear of it.
void TForm1::ColorClick(const QString &value, const QString &word) {
    const qint32 zone = PopupCard.Location;
    const qint32 uid = PopupCard.UniqueID;
    TCard *card = OwnCard(zone, uid);
    TLayeredImage *image = OwnImage(zone);
    if (!card || !image) {
        AddInconsistencyLine("ColorClick");
        return;
    }
    card->Color = value;
    GiveColorPicture(*card);
    // Both are copied out here so that the chat line does not depend on the card pointer after the
    // redraw and the send.
    const bool flipped = card->Flipped;
    const QString name = card->Name;
    UpdateCard(image, Player[PlayerNumber].Tabletop.Deck[zone], uid);
    SendCardCommand("SetColor", zone, uid, {value});
    if (flipped)
        AnnounceGameLine(" changes the color of a flipped card to " + word + ".");
    else
        AnnounceGameLine(" changes the color of " + name + " to " + word + ".");
}

void TForm1::GiveColorPicture(TCard &card) {
    // One slot per colour, shared by every recoloured card: other cards that
    // showed the card's former picture keep it, and recolouring again and
    // again does not grow the list. Without that colour's picture the game's
    // colourless one, as the other table does.
    const QString key = "|" + card.Color;
    // CardNames and CardList run in parallel: the key's index is the picture's index. An absent
    // key gives -1, and an index beyond the pictures counts as absent too. With 12 entries in each
    // list, a new colour is appended as entry 13 and takes slot 12.
    qint32 slot = qint32(CardNames.lastIndexOf(key));
    if (slot < 0 || slot >= CardList.size()) {
        CardList.append(BitmapCache->DefaultPicture(DefaultPictureFile(CurrentGameFolder(), QString(), card.Color)));
        CardNames.append(key);
        slot = qint32(CardList.size()) - 1;
    }
    card.PictureIndex = slot;
    card.DefPic = true;
}

void TForm1::White1Click() {
    ColorClick("White", "white");
}
void TForm1::Blue1Click() {
    ColorClick("Blue", "blue");
}
void TForm1::Black1Click() {
    ColorClick("Black", "black");
}
void TForm1::Red1Click() {
    ColorClick("Red", "red");
}
void TForm1::Green1Click() {
    ColorClick("Green", "green");
}
void TForm1::Gold1Click() {
    ColorClick("Gold", "gold");
}
void TForm1::Artifact1Click() {
    ColorClick("Artifact", "artifact");
}
// The stored colour here is "Colorless", the last entry of CardColors, whatever the handler's name
// suggests.
void TForm1::Land1Click() {
    ColorClick("Colorless", "colorless");
}

void TForm1::pmSetNoteClick() {
    QString answer;
    if (!App.Prompts.InputQuery(this, "Set Note", "Enter the note text.", answer))
        return;
    // Cut before the check, so that what is checked is exactly what is stored and sent.
    answer = answer.left(NoteLength);
    if (!AcceptTypedField(answer, TCardText::Note))
        return;
    // The card is looked up only after the prompt has closed, because commands can run while it is
    // open and a pointer taken earlier could be stale.
    const qint32 zone = PopupCard.Location;
    const qint32 uid = PopupCard.UniqueID;
    TCard *card = OwnCard(zone, uid);
    if (!card) {
        AddInconsistencyLine("SetNote");
        return;
    }
    card->Note = answer;
    const bool flipped = card->Flipped;
    const QString name = card->Name;
    SendCardCommand("SetNote", zone, uid, {answer});
    if (flipped)
        AnnounceGameLine(" changes the note on a flipped card.");
    else
        AnnounceGameLine(" changes the note on " + name + " to " + answer + ".");
    // Finds the image and the card again by zone and identifier instead of using the pointer from
    // above.
    UpdateOwnCard(zone, uid);
}

void TForm1::GainControl1Click() {
    if (TLayeredImage *image = OwnImage(PopupCard.Location))
        SwitchController(image, PopupCard.UniqueID);
}

// Hands the card to the other seat and tells the other table. Nothing happens when the image's Tag
// is not one of the own zones or no card has the identifier.
void TForm1::SwitchController(TLayeredImage *Location, qint32 UniqueID) {
    const qint32 zone = Location->Tag;
    if (!ZoneExists(PlayerNumber, zone))
        return;
    TDeck &deck = Player[PlayerNumber].Tabletop.Deck[zone];
    // Layers and cards share an index, but a zone can hold an extra layer during a drag. The
    // smaller count keeps both in range: with 5 layers and 4 cards the search starts at index 3.
    for (int i = qMin(Location->LayerCount(), int(deck.Self.size())) - 1; i >= 0; --i) {
        if (deck.Self[i].UniqueID != UniqueID)
            continue;
        TCard &card = deck.Self[i];
        const qint32 before = card.Controller;
        // The controller before the switch is sent, not the new one. Both tables work out the new
        // value from this same number, so they agree even if their records differed.
        SendCardCommand("SwitchController", zone, UniqueID, {QString::number(before)});
        // Mirrors the seat number within the range: with a PlayerLimit of 2, 0 becomes 1 and 1
        // becomes 0.
        card.Controller = std::uint8_t(PlayerLimit - 1 - before);
        AnnounceGameLine(" switches controller of " + ChatCardName(card) + ".");
        UpdateCard(Location, deck, UniqueID);
        return;
    }
}

void TForm1::Flip1Click() {
    const qint32 zone = PopupCard.Location;
    const qint32 uid = PopupCard.UniqueID;
    TLayeredImage *image = OwnImage(zone);
    const TCard *card = OwnCard(zone, uid);
    if (!image || !card) {
        // There is no record to ask, so the popup's own copy decides which of the two actions the
        // line names.
        AddInconsistencyLine(PopupCard.Flipped ? "UnflipCard" : "FlipCard");
        return;
    }
    // State and name are read before the flip, since FlipCard and UnflipCard work on this same
    // record.
    const bool faceDown = card->Flipped;
    const QString name = card->Name;
    // In a "Private" zone the flip stays local: neither a command nor a chat line leaves this
    // table.
    const bool hidden = Player[PlayerNumber].Tabletop.Deck[zone].View == "Private";
    if (!faceDown) {
        if (!hidden)
            SendCardCommand("FlipCard", zone, uid);
        FlipCard(image, Player[PlayerNumber].Tabletop.Deck[zone], uid, false);
    } else {
        if (!hidden)
            SendCardCommand("UnflipCard", zone, uid);
        UnflipCard(image, Player[PlayerNumber].Tabletop.Deck[zone], uid, false);
    }
    if (!hidden)
        AnnounceGameLine(" flips " + name + ".");
}

// Replaces the card's record with one built for its other face, then sends the result. The
// identifier stays the same, so both tables can still find the card under it.
void TForm1::pmTransformClick() {
    const qint32 zone = PopupCard.Location;
    const qint32 uid = PopupCard.UniqueID;
    TLayeredImage *image = OwnImage(zone);
    const TCard *found = OwnCard(zone, uid);
    if (!image || !found) {
        AddInconsistencyLine("Transform");
        return;
    }
    // A full copy, because the record it comes from is overwritten below while its values are
    // still needed.
    const TCard old = *found;
    PlaySoundFile(DataPath("Sounds\\Transform.wav"));
    // A face-down card stays hidden: neither face is named.
    if (old.Flipped)
        AnnounceGameLine(" transforms a flipped card.");
    else
        AnnounceGameLine(" transforms " + old.Name + " into " + old.Transform + ".");

    // The new face's data is filled in from its name first; the state the card has gathered on the
    // table is then copied over it. A state field missing from the copies below would fall back to
    // the fresh record's value.
    TCard card;
    card.Name = old.Transform;
    SetCardInfo(CurrentGameFolder(), card);
    if (card.Points.trimmed().isEmpty())
        card.Points.clear(); // a face without power and toughness
    card.CardSet = old.CardSet;
    SetCardPicture(card.Name, card);
    card.X = old.X;
    card.Y = old.Y;
    card.UniqueID = old.UniqueID;
    card.Location = old.Location;
    card.Attacking = old.Attacking;
    card.Flipped = old.Flipped;
    card.Counters = old.Counters;
    card.Owner = old.Owner;
    card.Controller = old.Controller;
    card.Locked = old.Locked;
    card.Turned = old.Turned;
    card.Untaps = old.Untaps;

    // Sending the chat line and loading the picture let nothing run, but the
    // record is looked up again before it is replaced.
    TDeck &deck = Player[PlayerNumber].Tabletop.Deck[zone];
    const qint32 i = FindIndexByID(deck, uid);
    // The sound and the chat line are already out, but without a record nothing is replaced and no
    // command is sent.
    if (i < 0)
        return;
    deck.Self[i] = card;
    RedrawCard(image, uid, deck);
    // The player field names the sender, so the other table finds the card
    // on the right table also when its owner is the other player.
    SendData(PeerCommand({"ChangeAndRedrawCard", PlayerNumber, card.Location, card.X, card.Y, card.Name,
                          BoolToStr(card.Flipped), card.UniqueID, BoolToStr(card.Turned), card.Counters, card.Owner,
                          card.Location, BoolToStr(card.Untaps), card.CardSet, card.Controller, card.Color, card.Points,
                          BoolToStr(card.Attacking), card.Transform}));
}

void TForm1::Peek1Click() {
    const TCard *card = OwnCard(PopupCard.Location, PopupCard.UniqueID);
    if (!card) {
        AddInconsistencyLine("Peek");
        return;
    }
    // The popup's own card, face up in the preview only; the record and the
    // table keep it face down.
    TCard face = *card;
    face.Flipped = false;
    // While an effect is being processed the preview is left out, but the chat line below still
    // tells the other player of the peek.
    if (!ProcessingEffect)
        DisplayCard2(face);
    // The number tells the other player which face-down card is being looked at without giving
    // away its name.
    AnnounceGameLine(" is peeking at facedown card " + QString::number(GetMorphNumber(PopupCard.UniqueID)) + ".");
}

// The colour is checked before the missing card is reported, so an unknown colour drops the
// command whether or not the card exists here.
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
    GiveColorPicture(*card);
    // A zone can have a record without an image; the colour is then kept in the record and nothing
    // is drawn.
    if (image)
        UpdateCard(image, *deck, card->UniqueID);
}

void TForm1::ReceiveSetNote(const QStringList &F) {
    ReceiveCardText(F, "Communications SetNote", TCardText::Note, &TCard::Note);
}

void TForm1::ReceiveSwitchController(const QStringList &F) {
    TLayeredImage *image = nullptr;
    TDeck *deck = nullptr;
    qint32 zone = 0;
    TCard *card = ReceivedCard(F, image, deck, zone);
    const qint32 before = FieldInt(F, 4);
    // This must come before the narrowing to one byte below. A value from 0 to PlayerLimit - 1
    // mirrors to a value in that same range, so the stored controller is a valid seat.
    if (before < 0 || before >= PlayerLimit)
        throw EDroppedCommand(QString("Ignored \"SwitchController\" from the other player: there is no player %1 at "
                                      "this table.")
                                  .arg(before)
                                  .toStdString());
    if (!card) {
        AddInconsistencyLine("Communications SwitchController");
        return;
    }
    // Worked out from the number sent, not from this table's own record, to match the sender's
    // result in SwitchController.
    card->Controller = std::uint8_t(PlayerLimit - 1 - before);
    if (image)
        UpdateCard(image, *deck, card->UniqueID);
}

void TForm1::ReceiveFlipCard(const QStringList &F) {
    TLayeredImage *image = nullptr;
    TDeck *deck = nullptr;
    qint32 zone = 0;
    const TCard *card = ReceivedCard(F, image, deck, zone);
    // Unlike the colour and controller replays, a flip needs the image as well, since FlipCard
    // works on both.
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
        // The card's number is dropped even though the card was not found; otherwise it would stay
        // assigned to an identifier that is face up at the sender's table. It is read from the
        // command because there is no record to take it from.
        DeleteMorphNumber(FieldInt(F, 3));
        AddInconsistencyLine("UnflipCard");
        return;
    }
    UnflipCard(image, *deck, card->UniqueID, false);
}

void TForm1::ReceiveChangeAndRedrawCard(const QStringList &F) {
    PlaySoundFile(LinSafe(DataFolder + "Sounds\\Transform.wav"));
    // The whole command is parsed before any record is touched, so a form that is refused by an
    // exception leaves the card as it was.
    const TCardForm form = ReceivedCardForm(F, TCardFormKind::ChangeAndRedrawCard);
    const TCard &c = form.Card;
    const qint32 p = DefineNetworkedPlayers(form.Zone, form.Sender),
                 t = DefineNetworkedTabletops(form.Zone, form.Sender);
    // ZoneExists is asked first because the deck is indexed directly; a missing zone and a missing
    // card both end as -1.
    const qint32 index = ZoneExists(p, t) ? FindIndexByID(Player[p].Tabletop.Deck[t], c.UniqueID) : -1;
    if (index < 0) {
        AddInconsistencyLine("Communications RedrawCard");
        return;
    }
    // Text, cost, type, note and the place stay.
    TCard &card = Player[p].Tabletop.Deck[t].Self[index];
    // Copied field by field, because assigning the whole parsed card would also overwrite the
    // fields that are meant to stay.
    card.Name = c.Name;
    card.Flipped = c.Flipped;
    card.Turned = c.Turned;
    card.Counters = c.Counters;
    card.Owner = c.Owner;
    card.Untaps = c.Untaps;
    card.CardSet = c.CardSet;
    card.Controller = c.Controller;
    card.Color = c.Color;
    card.Points = c.Points;
    card.Attacking = c.Attacking;
    card.Transform = c.Transform;
    // Drawn last, from the finished record; without an image the record alone is updated.
    if (TLayeredImage *image = Player[p].Tabletop.Self.value(t))
        RedrawCard(image, c.UniqueID, Player[p].Tabletop.Deck[t]);
}
