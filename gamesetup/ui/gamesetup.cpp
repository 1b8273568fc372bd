// Game set-up: both players' zone records, then the own library, sideboard
// and (for "Star Trek") exile filled face down from the loaded deck, every
// step sent to the peer, the security code announced and the library shuffled;
// the replays of the other table's zone records, cleared and unlocked zones
// and security code.
#include "NewGameDialog.h"

#include "actions/ui/zones/ExileViewer.h"
#include "actions/ui/zones/GraveyardViewer.h"
#include "actions/ui/zones/LibraryViewer.h"
#include "actions/ui/zones/OpponentExileViewer.h"
#include "actions/ui/zones/OpponentGraveyardViewer.h"
#include "actions/ui/zones/OpponentHandViewer.h"
#include "actions/ui/zones/OpponentLibraryViewer.h"
#include "actions/ui/zones/OpponentSideboardViewer.h"
#include "actions/ui/zones/SideboardViewer.h"
#include "core/CardRules.h"
#include "core/Protocol.h"
#include "core/ui/Instance.h"
#include "core/ui/MainUnit.h"
#include "decks/CardDatabase.h"
#include "decks/CardPictures.h"
#include "decks/DeckRowsModel.h"
#include "gamesetup/GameSetup.h"
#include "lobby/ui/ircChat.h"
#include "platform/Compat.h"
#include "platform/ui/ImageControl.h"
#include "platform/ui/LayeredImage.h"
#include "session/ui/GameLinkWatch.h"

#include <QAction>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QRadioButton>

namespace {

// Deals a new game and applies the set-up commands that arrive from the other table. The Play
// click either waits for the link watch, offers the game to the opponent, or goes straight to the
// set-up. That clears the views, shapes the zone records of both players, resets the counts, and
// fills the own zones card by card while sending each card to the peer, before the code is
// announced and the library shuffled. The receivers at the end change the same player records,
// checking that a zone exists before they touch it. Records must be laid out before anything
// indexes them.
void shapeZone(TDeck &deck, TLayeredImage *image, qint32 zone, qint32 owner, const char *view, const char *name) {
    deck.Tag = zone;
    deck.Group = QStringLiteral("Tabletop");
    deck.Owner = owner;
    deck.View = QLatin1String(view);
    deck.Name = QLatin1String(name);
    // The record exists for every table, but only some have an image; the rest pass null.
    if (image) {
        image->Tag = zone;
        image->HelpKeyword = QString::number(owner);
    }
}

} // namespace

void TForm2::LayOutZones() {
    TForm1 &f = *App.Form1;
    const qint32 me = f.PlayerNumber;
    // Two player records with eight zones and eight images each; what they
    // hold stays (the opponent's piles may already be filled).
    if (f.Player.size() < 2)
        f.Player.resize(2);
    // Lists only ever grow here, so cards already held in a record survive.
    for (TPlayer &p : f.Player) {
        if (p.Tabletop.Deck.size() < ZoneCount)
            p.Tabletop.Deck.resize(ZoneCount);
        if (p.Tabletop.Self.size() < ZoneCount)
            p.Tabletop.Self.resize(ZoneCount);
    }

    // Taken after the resizing above, which may move the records and would leave an earlier
    // reference dangling.
    TTabletop &mine = f.Player[me].Tabletop;
    for (qint32 zone : {ZoneHand, ZoneTable, ZoneGraveyard, ZoneExile, ZoneSideboard, ZoneLibrary})
        mine.Deck[zone].Self.clear();
    // The position in this list is the zone number: hand 0, own table 1, graveyard 3, exile 4,
    // sideboard 5, library 6, and the opponent's table 7. Reordering it would attach images to the
    // wrong zones.
    mine.Self = {f.ttHand,
                 f.Image32,
                 f.ButtonBar,
                 App.formGrave->ttGrave,
                 App.formExile->ttExile,
                 App.formSideboard->ttSideboard,
                 App.formLibrary->ttLibrary,
                 f.ttNet1};
    shapeZone(mine.Deck[ZoneHand], f.ttHand, ZoneHand, me, "Private", "hand");
    shapeZone(mine.Deck[ZoneTable], f.Image32, ZoneTable, me, "Public", "tabletop");
    // The button bar takes a place among the images but gets no card record of its own, only the
    // owner's number.
    f.ButtonBar->HelpKeyword = QString::number(me);
    shapeZone(mine.Deck[ZoneGraveyard], mine.Self[ZoneGraveyard], ZoneGraveyard, me, "Public", "graveyard");
    shapeZone(mine.Deck[ZoneExile], mine.Self[ZoneExile], ZoneExile, me, "Public", "exile");
    shapeZone(mine.Deck[ZoneSideboard], mine.Self[ZoneSideboard], ZoneSideboard, me, "Private", "sideboard");
    shapeZone(mine.Deck[ZoneLibrary], mine.Self[ZoneLibrary], ZoneLibrary, me, "Private", "library");

    // Play is between records 0 and 1: player 0 faces 1, and any other number faces 0.
    f.OpponentNumber = me == 0 ? 1 : 0;
    const qint32 them = f.OpponentNumber;
    TTabletop &theirs = f.Player[them].Tabletop;
    // The opponent's sideboard and library are left out on purpose, as cards may already have
    // arrived for them. Their tabletop is not shaped here either, because it is kept as a zone of
    // the own record below.
    for (qint32 zone : {ZoneHand, ZoneGraveyard, ZoneExile})
        theirs.Deck[zone].Self.clear();
    theirs.Self[ZoneHand] = App.formoHand->ttoHand;
    theirs.Self[ZoneGraveyard] = App.formoGrave->ttoGrave;
    theirs.Self[ZoneExile] = App.formoExile->ttoExile;
    theirs.Self[ZoneSideboard] = App.formoSideboard->ttoSideboard;
    theirs.Self[ZoneLibrary] = App.formoLibrary->ttoLibrary;
    shapeZone(theirs.Deck[ZoneHand], theirs.Self[ZoneHand], ZoneHand, them, "Private", "hand");
    shapeZone(theirs.Deck[ZoneGraveyard], theirs.Self[ZoneGraveyard], ZoneGraveyard, them, "Public", "graveyard");
    shapeZone(theirs.Deck[ZoneExile], theirs.Self[ZoneExile], ZoneExile, them, "Public", "exile");
    shapeZone(theirs.Deck[ZoneSideboard], theirs.Self[ZoneSideboard], ZoneSideboard, them, "Private", "sideboard");
    shapeZone(theirs.Deck[ZoneLibrary], theirs.Self[ZoneLibrary], ZoneLibrary, them, "Private", "library");

    // The other players' tables: zone 7 on, each owned by the local player.
    qint32 zone = ZoneOpponentTable;
    // With eight zones only zone 7 is left, so the loop stops after one other player even when
    // PlayerLimit is higher. For player 0 that is player 1, shown in ttNet1.
    for (qint32 player = 0; player < f.PlayerLimit && zone < mine.Deck.size(); ++player) {
        if (player == me)
            continue;
        TDeck &table = mine.Deck[zone];
        table.Self.clear();
        shapeZone(table, zone == ZoneOpponentTable ? f.ttNet1 : nullptr, zone, me, "Public", "tabletop");
        ++zone;
    }
}

// Puts both sides' labels at 20 life and 0 poison, but resets the life and poison values of the
// own record only.
void TForm2::ResetCountsAndTurn() {
    TForm1 &f = *App.Form1;
    const QString icons = f.DataPath("Icons\\" + f.IconSet + "\\");
    f.oLife->LoadFromFile(icons + "oLife.png");
    for (QLabel *life : {f.lbiLife, f.lboLife})
        life->setText("20");
    for (QLabel *poison : {f.lbiPoison, f.lboPoison})
        poison->setText("0");
    for (QWidget *w : std::initializer_list<QWidget *>{f.lbiPoison, f.lboPoison, f.iPoison, f.oPoison})
        w->hide();
    f.oHand->LoadFromFile(icons + "oHand.png");
    f.lboHand->setText("0");
    // setText does not resize a label by itself, so one that had shown a longer number would keep
    // its old width.
    for (QLabel *label : {f.lbiLife, f.lboLife, f.lbiPoison, f.lboPoison, f.lboHand})
        label->adjustSize();
    // The own poison starts over with its label; the opponent's record is
    // set by the opponent's own set-up.
    f.Player[f.PlayerNumber].Life = 20;
    f.Player[f.PlayerNumber].Poison = 0;

    f.Turn = 0;
    f.Passed = true;
    // Cleared for both players, unlike life and poison, so that neither record still claims the
    // turn from the last game.
    for (TPlayer &p : f.Player)
        p.Turn = false;
    f.TurnShape->hide();
}

// Replaces one own zone with face-down cards, at the table and at the peer. `names` and `sets` run
// in parallel; a missing set entry is read as empty text.
void TForm2::FillZone(qint32 zone, const QStringList &names, const QStringList &sets) {
    TForm1 &f = *App.Form1;
    const qint32 me = f.PlayerNumber;
    TDeck &deck = f.Player[me].Tabletop.Deck[zone];
    TLayeredImage *image = f.Player[me].Tabletop.Self[zone];
    const qint32 n = qint32(names.size());

    // The width follows from the number of cards, and the positions below are computed from it.
    // The peer is told the same width before the first card is sent.
    const qint32 width = PileWidth(n);
    f.SetPileWidth(image, width, width);
    f.SendData(PeerCommand({"ResizeArea", me, zone, width}));

    // Record and layers are emptied together, so no old layer is left without its card.
    deck.Self.clear();
    image->ClearLayers();
    const TGameFolder game = f.CurrentGameFolder();
    // Paired with EndUpdate after the loop, so the loop body leaves by break or continue; a return
    // in between would skip the closing call.
    image->BeginUpdate();
    for (qint32 i = 0; i < n; ++i) {
        const QPoint at = PilePosition(width, i);
        const QString &name = names[i];
        // 0 means no number is free. Cards made before that stay in the zone and have already been
        // sent.
        const qint32 id = f.GetUniqueID();
        if (id == 0) {
            // Said once: the rest of the zone is not tried.
            f.TellUser(NoFreeCardNumberText);
            break;
        }
        const TCardFileTexts file = ReadCardFileTexts(game, name);
        f.CreateCard(image, at.x(), at.y(), name, id, false, false, QString(), me, deck, true, sets.value(i), me,
                     file.Color, file.Points, false, file.Transform, QString());
        // The card is looked up by its number and not assumed to be the last one. If it is not
        // found it is not announced to the peer either.
        const qint32 index = f.FindIndexByID(deck, id);
        if (index < 0)
            continue;
        // The card creation has given it its picture already.
        TCard &card = deck.Self[index];
        // Turned down before the command is built from the card, so what is sent describes the
        // card in its final state.
        card.Visible = false;
        f.SendData(CreateCardCommand(me, zone, card));
    }
    image->EndUpdate();
}

// Has three outcomes: the deal is held and run later through the callback, it is offered to the
// opponent, or it happens now. The first two return early, since dealing as well would set up the
// game at this table alone.
void TForm2::bPlayClick() {
    TForm1 &f = *App.Form1;
    // The players are asked about a game both tables lost: Play deals once
    // they start anew, and not at all if they play on.
    if (f.LinkWatch->DealHeld([this] { SetUpNewGame(); })) {
        hide();
        return;
    }
    // A game under way at both tables: a new one starts on both or neither.
    if (f.NewGameNeedsAgreement()) {
        hide();
        if (App.xmppChatForm)
            App.xmppChatForm->hide();
        f.OfferNewGame();
        return;
    }
    SetUpNewGame();
}

void TForm2::SetUpNewGame() {
    TForm1 &f = *App.Form1;
    // The lobby window may not exist, so each use below tests the pointer first.
    TxmppChatForm *lobby = App.xmppChatForm;
    // A solitaire choice counts only in the window that is showing. This has to be read here,
    // because both windows are hidden further down.
    if ((isVisible() && rbSolitaire->isChecked()) || (lobby && lobby->isVisible() && lobby->rbSolo->isChecked()))
        f.InitializeAll();
    f.LinkWatch->GameStarted();
    f.NewTableGame();
    f.DoneOnce = false;
    f.ViewingLoadedGame = false;
    f.MorphList.clear();
    // menuAction() is the menu's entry in the bar; showing the QMenu itself would pop it open.
    for (QMenu *menu : {f.Action1, f.View1, f.Show1, f.Connection1})
        menu->menuAction()->setVisible(true);

    // The opponent's sideboard and library keep their layers: the opponent's
    // own set-up may have filled them already.
    for (TLayeredImage *image : {f.ButtonBar, f.Image32, f.ttNet1, f.ttHand, App.formoHand->ttoHand,
                                 App.formGrave->ttGrave, App.formoGrave->ttoGrave, App.formExile->ttExile,
                                 App.formoExile->ttoExile, App.formSideboard->ttSideboard, App.formLibrary->ttLibrary})
        image->ClearLayers();
    for (QWidget *window : std::initializer_list<QWidget *>{App.formSideboard, App.formoSideboard, App.formLibrary,
                                                            App.formoLibrary, App.formoHand})
        window->hide();

    // Guarantees two player records of full size, which the names, counts and zone fills below
    // rely on.
    LayOutZones();
    const QString me = QString::number(f.PlayerNumber);
    // These are exile, sideboard and library. The peer is told to clear them before FillZone sends
    // cards, or the clearing would wipe out the new ones.
    for (const char *zone : {"4", "5", "6"})
        f.SendData(PeerCommand({"ClearDeck", me, zone}));

    // Bounded by both the list and the records, as either may be the shorter.
    for (int i = 0; i < lbPlayers->count() && i < f.Player.size(); ++i)
        f.Player[i].Name = lbPlayers->item(i)->text();
    const QString name = f.Player[f.PlayerNumber].Name;
    f.SendAndShowLine(name + " is ready to play.", "Status");

    for (TDeck &deck : f.Player[f.PlayerNumber].Tabletop.Deck) {
        deck.Self.clear();
        deck.Shuffled = false;
    }
    // Only the other hands are emptied; cards the opponent has already sent for sideboard and
    // library stay.
    for (qint32 p = 0; p < f.Player.size(); ++p)
        if (p != f.PlayerNumber)
            f.Player[p].Tabletop.Deck[ZoneHand].Self.clear();
    ResetCountsAndTurn();

    // Splits the loaded deck into name lists with matching set lists. The resulting messages are
    // shown at this table only and are not sent.
    const TSetupLists lists = BuildSetupLists(LoadedDeck->MainRows()->Rows(), LoadedDeck->SideRows()->Rows());
    for (const QString &message : lists.Messages)
        f.AddChatLine(message, "Status");
    FillZone(ZoneLibrary, lists.DeckList, lists.DeckSetList);
    FillZone(ZoneSideboard, lists.SideList, lists.SideSetList);
    if (f.GameName == "Star Trek")
        FillZone(ZoneExile, lists.DilemmaList, lists.DilemmaSetList);

    // Sent after the last zone is filled, so the peer's counts include all the cards.
    f.SendData(PeerCommand({"UpdateDeckLabels"}));
    for (TDeck &deck : f.Player[f.PlayerNumber].Tabletop.Deck)
        deck.Shuffled = false;
    hide();
    if (lobby)
        lobby->hide();

    f.Player[f.PlayerNumber].SecurityCode = f.SecurityCode;
    const QString code = QString::number(f.SecurityCode);
    // The command carries the number for the peer's record, while the chat line after it shows the
    // same code to the opponent.
    f.SendData(PeerCommand({"SetSecurityCode", me, code}));
    const QString codeLine = name + "'s deck has a security code of " + code + ".";
    f.SendData(ChatCommand("Turn", codeLine));
    f.AddChatLine(codeLine, "Status");

    // FillZone lays the cards in deck-list order, so the shuffle has to follow it or the library
    // would be drawn in that order.
    f.VisualShuffle(f.Player[f.PlayerNumber].Tabletop.Deck[ZoneLibrary]);
    const QString shuffles = name + " shuffles " + name + "'s library.";
    f.SendAndShowLine(shuffles, "Game");
    f.PlaySoundFile(f.DataPath("Sounds\\Shuffle.wav"));
    f.UpdateDeckLabels();
    // The hosting table gives the new game its identity and seat secret;
    // the other keeps the game with its own code for a restart.
    if (f.PlayerNumber == 0)
        f.LinkWatch->NewGameIdentity();
    else
        f.LinkWatch->KeepGameForRestart();
}

void TForm1::ReceiveSetSecurityCode(const QStringList &F) {
    const qint32 player = FieldPlayer(F, 1);
    // Field 1 is the player and field 2 the code, as SetUpNewGame sends them. It is stored before
    // the game is kept below, so the kept copy includes it.
    Player[player].SecurityCode = FieldInt(F, 2);
    UpdateDeckLabels();
    // The autosave holds both decks' codes, or a load of it is refused.
    LinkWatch->KeepGameForRestart();
}

// Field 1 is the owner, field 3 the zone, and from field 4 on each card takes three fields: name,
// number and set. Field 2 is not read. A zone that does not exist is ignored.
void TForm1::ReceiveReceiveDeck(const QStringList &F) {
    const qint32 owner = FieldPlayer(F, 1);
    const qint32 zone = FieldZone(F, 3);
    if (!ZoneExists(owner, zone))
        return;
    // Every field is read before the zone is touched: a bad one changes nothing.
    QList<TCard> cards;
    // Ten fields make (10 - 4) / 3 = 2 cards. The check comes before any card is built, so an
    // oversized message is not unpacked first.
    RequireRoom(F, TDeck(), (F.size() - 4) / 3);
    // An incomplete group at the end is skipped: with 12 fields the cards start at 4 and 7, and
    // the two left over are not read.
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
        // The default picture is used when picture loading is switched off or the card has no
        // picture of its own.
        card.DefPic = !(cbLoadPictures->isChecked() && CustomPictureExists(card));
        cards.append(card);
    }
    // The zone's cards give way to these.
    TTableLoad change;
    // Counts the net change, new cards minus those they replace. At one unit per card, 60 cards
    // replacing 40 need room for only 20 more.
    for (const TCard &card : std::as_const(cards))
        change += CardLoad(card);
    for (const TCard &card : std::as_const(Player[owner].Tabletop.Deck[zone].Self)) {
        const TTableLoad old = CardLoad(card);
        change.Cards -= old.Cards;
        change.TextChars -= old.TextChars;
    }
    if (!TableHasRoom(change))
        return;
    // Replaces the record alone; the zone's image layers are not touched here.
    Player[owner].Tabletop.Deck[zone].Self = cards;
}

void TForm1::ReceiveClearDeck(const QStringList &F) {
    const qint32 player = FieldPlayer(F, 1);
    const qint32 zone = FieldZone(F, 2);
    // Translates the sender's player and zone into the ones used at this table. Both calls take
    // the original pair, so neither depends on the other's result.
    const qint32 p = DefineNetworkedPlayers(zone, player), t = DefineNetworkedTabletops(zone, player);
    if (!ZoneExists(p, t))
        return;
    Player[p].Tabletop.Deck[t].Self.clear();
    // The record is cleared even when the zone has no image; value() gives null for a missing
    // entry.
    if (TLayeredImage *image = Player[p].Tabletop.Self.value(t))
        image->ClearLayers();
}

// Takes the owner from field 1 and the zone from field 3, and only lifts the lock; the cards stay
// as they are. An unknown zone is ignored.
void TForm1::ReceiveUnlockDeck(const QStringList &F) {
    const qint32 owner = FieldPlayer(F, 1);
    const qint32 zone = FieldZone(F, 3);
    if (ZoneExists(owner, zone))
        Player[owner].Tabletop.Deck[zone].Locked = false;
}

void TForm1::ReceiveCloseDeck(const QStringList &) {}
