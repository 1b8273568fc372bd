// Cards put on the table that were never in a deck: a card of the database by
// name, a duplicate of a card, and tokens (built here, described in the token
// dialog); the replay of the other table's created cards.
#include "actions/ui/TokenDialog.h"
#include "core/CardRules.h"
#include "core/Protocol.h"
#include "core/ui/Instance.h"
#include "core/ui/MainUnit.h"
#include "decks/CardDatabase.h"
#include "gamesetup/GameSetup.h"
#include "platform/Compat.h"
#include "platform/ui/LayeredImage.h"
#include "platform/ui/Prompts.h"
#include "tableview/CardBitmap.h"

#include <QSet>

qint32 TForm1::NewCreatedID() {
    // The player's number x 100000 is added after the identifier was checked,
    // so the sum is checked again, against every card of both records. Only
    // cards the other table sent can take such a sum: a few draws pass them.
    for (int draw = 0; draw < 32; ++draw) {
        const qint32 own = GetUniqueID();
        if (own == 0)
            return 0;
        const qint32 id = PlayerNumber * 100000 + own;
        bool taken = false;
        for (const TPlayer &player : Player)
            for (const TDeck &deck : player.Tabletop.Deck)
                for (const TCard &card : deck.Self)
                    taken = taken || card.UniqueID == id;
        if (!taken)
            return id;
    }
    return 0;
}

void TForm1::miCreateClick() {
    QString name;
    if (!App.Prompts.InputQuery(this, "Create Card", "Enter the name of the card.", name))
        return;
    if (name.contains('|')) {
        App.Prompts.ShowMessage(this, "A card name cannot hold \"|\".");
        return;
    }
    if (const QString problem = CardNameProblem(name); !problem.isEmpty()) {
        App.Prompts.ShowMessage(this, "The card cannot be made: " + problem + ".");
        return;
    }
    const TGameFolder game = CurrentGameFolder();
    const TCardFileTexts file = ReadCardFileTexts(game, name);
    TCard made;
    made.Name = name;
    made.Text = file.Text;
    made.Cost = file.Cost;
    made.Kind = file.Kind;
    made.Color = file.Color;
    made.Points = file.Points;
    made.Transform = file.Transform;
    made.CardSet = file.Set;
    const qint32 id = NewCreatedID();
    if (id == 0) {
        TellUser(NoFreeCardNumberText);
        return;
    }
    if (!TableHasRoom(CardLoad(made)))
        return;
    const QString &color = file.Color, &power = file.Points, &transform = file.Transform, &set = file.Set;
    ReportCardFileProblems(name, file.Path, {file.SetProblem});
    const qint32 x = Image32->width() / 2;
    const qint32 y = Image32->height() / 2;
    CreateCard(Image32, x, y, name, id, false, false, QString(), PlayerNumber,
               Player[PlayerNumber].Tabletop.Deck[ZoneTable], true, set, PlayerNumber, color, power, false, transform,
               QString());

    const QString line = Player[PlayerNumber].Name + " creates " + name + ".";
    SendAndShowLine(line, "Game");
    // No counters, as the card here: a "0" would show as a counter on the other table.
    TCard sent =
        ReceivedCardFields(name, set, color, power, QString(), transform, QString(), PlayerNumber, PlayerNumber);
    sent.X = x;
    sent.Y = y;
    sent.UniqueID = id;
    sent.Untaps = true;
    SendData(CreateCardCommand(PlayerNumber, ZoneTable, sent));
}

void TForm1::miCreateCardClick() {
    miCreateClick();
}

void TForm1::miDuplicateClick() {
    const TCard c = PopupCard;
    if (c.Location < 0 || c.Location >= Player[PlayerNumber].Tabletop.Deck.size())
        return;
    TLayeredImage *image = Player[PlayerNumber].Tabletop.Self.value(c.Location);
    if (!image || !TableHasRoom(CardLoad(c)))
        return;
    const qint32 id = NewCreatedID();
    if (id == 0) {
        TellUser(NoFreeCardNumberText);
        return;
    }
    TDeck &zone = Player[PlayerNumber].Tabletop.Deck[c.Location];
    CreateCard(image, c.X + 10, c.Y + 10, c.Name, id, c.Turned, c.Flipped, c.Counters, c.Owner, zone, c.Untaps,
               c.CardSet, c.Controller, c.Color, c.Points, c.Attacking, c.Transform, c.Note);
    // A copy of a recoloured card is of that colour, here as on the other table.
    if (const qint32 i = FindIndexByID(zone, id); i >= 0 && !c.Color.isEmpty())
        zone.Self[i].Color = c.Color;
    TCard copy = c;
    copy.X += 10;
    copy.Y += 10;
    copy.UniqueID = id;
    SendData(CreateCardCommand(PlayerNumber, c.Location, copy));
    const QString line = Player[PlayerNumber].Name + " creates a duplicate copy of " + c.Name + ".";
    SendAndShowLine(line, "Game");
}

void TForm1::miTokenClick() {
    App.Form6->show();
    App.Form6->raise();
}

void TForm1::miCreateTokenClick() {
    miTokenClick();
}

void TForm1::CreateToken(TLayeredImage *Location, qint32 X, qint32 Y, const QString &Name, const QString &CC,
                         const QString &Color, const QString &Kind, const QString &PT, const QString &Text,
                         qint32 UniqueID, bool Turned, bool Flipped, bool Untaps, const QString &Counters, qint32 Owner,
                         TDeck &DDeck) {
    // Tokens made and gone all game long: the files of those no card shows
    // any more are forgotten rather than kept to the end of the game.
    if (TokenCards.size() >= MaxCardsOnTable) {
        QSet<QString> shown;
        for (const TPlayer &player : Player)
            for (const TDeck &zone : player.Tabletop.Deck)
                for (const TCard &card : zone.Self)
                    if (card.CardSet == QLatin1String("TK"))
                        shown.insert(TokenCardKey(card.Name));
        TokenCards.removeIf([&shown](const auto &entry) { return !shown.contains(entry.key()); });
    }
    TokenCards.insert(TokenCardKey(Name), TokenCardLines(Name, Color, CC, Kind, PT, Text));
    Location->BeginUpdate();
    TCard card;
    card.Name = Name;
    card.Color = Color;
    card.CardSet = "TK";

    // A drag copy lies above the zone's cards while a card is dragged: the
    // token's layer goes below it, so layer i still draws card i.
    const int index = qMin(int(DDeck.Self.size()), Location->LayerCount());
    // A token shows its picture even face down.
    QString error;
    TLayer layer = NewCardLayer(card, BANormal, Name, &error);
    if (!error.isEmpty())
        TellUser(error);
    layer.Angle = Turned ? 270 : 0;
    layer.Visible = false;
    Location->InsertLayer(index, layer);
    AddCard(DDeck, card);

    TCard &placed = DDeck.Self.last();
    placed.X = X;
    placed.Y = Y;
    placed.UniqueID = UniqueID;
    placed.Text = Text;
    placed.Color = Color;
    placed.Cost = CC;
    placed.Kind = Kind;
    placed.Points = PT;
    placed.Counters = Counters;
    placed.Owner = Owner;
    placed.Controller = std::uint8_t(Owner);
    placed.Turned = Turned;
    placed.Flipped = Flipped;
    placed.Untaps = Untaps;
    placed.Visible = true;
    placed.Location = Location->Tag;
    placed.Active = false;
    placed.DefPic = true;
    placed.Attacking = false;

    FitTextToCard2(placed, Location, index);
    TLayer &shown = Location->Layer(index);
    shown.Position = QPointF(X, Y);
    shown.Visible = true;
    Location->Changed();
    Location->EndUpdate();
}

void TForm1::ReceiveCreateCard(const QStringList &F) {
    const TCardForm form = ReceivedCardForm(F, TCardFormKind::CreateCard);
    const TCard &c = form.Card;
    const qint32 p = DefineNetworkedPlayers(form.Zone, form.Sender),
                 t = DefineNetworkedTabletops(form.Zone, form.Sender);
    TLayeredImage *image = ZoneExists(p, t) ? Player[p].Tabletop.Self.value(t) : nullptr;
    if (!image) {
        AddInconsistencyLine("Communications CreateCard");
        return;
    }
    TDeck &deck = Player[p].Tabletop.Deck[t];
    RequireRoom(F, deck, 1);
    if (!TableHasRoom(CardLoad(c)))
        return;
    CreateCard(image, c.X, c.Y, c.Name, c.UniqueID, c.Turned, c.Flipped, c.Counters, c.Owner, deck, c.Untaps, c.CardSet,
               c.Controller, c.Color, c.Points, c.Attacking, c.Transform, c.Note);
    // The sender's card keeps a colour set with "Change Color" when it moves;
    // so does this copy of it.
    if (const qint32 i = FindIndexByID(deck, c.UniqueID); i >= 0 && !c.Color.isEmpty())
        deck.Self[i].Color = c.Color;
}
