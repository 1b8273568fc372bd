// Revealing and viewing zones: letting the opponent look, the view of the
// library's top cards, the own and opponent viewers, the opponent icon hints.
#include "actions/ui/zones/ExileViewer.h"
#include "actions/ui/zones/GraveyardViewer.h"
#include "actions/ui/zones/LibraryViewer.h"
#include "actions/ui/zones/OpponentExileViewer.h"
#include "actions/ui/zones/OpponentGraveyardViewer.h"
#include "actions/ui/zones/OpponentHandViewer.h"
#include "actions/ui/zones/OpponentLibraryViewer.h"
#include "actions/ui/zones/OpponentSideboardViewer.h"
#include "actions/ui/zones/SideboardViewer.h"
#include "core/Protocol.h"
#include "core/Strings.h"
#include "core/ui/Instance.h"
#include "core/ui/MainUnit.h"
#include "platform/Compat.h"
#include "platform/ui/ImageControl.h"
#include "platform/ui/LayeredImage.h"
#include "platform/ui/Prompts.h"
#include "session/ui/GameSockets.h"

#include <QAction>
#include <QEvent>
#include <QMenu>

namespace {

// Hints and double-clicks of the opponent's zone icons.
class TOpponentIconWatcher : public QObject {
public:
    // The form is passed as the QObject parent, so Qt deletes the watcher together with the form
    // and the form_ reference cannot outlive what it refers to.
    explicit TOpponentIconWatcher(TForm1 &form) : QObject(&form), form_(form) {}

protected:
    // Only listens: each path returns false, so the icon still receives the event and its own
    // handling goes on. The Guarded call wraps each handler because the event arrives straight
    // from Qt's event loop.
    bool eventFilter(QObject *watched, QEvent *event) override {
        auto *icon = qobject_cast<TImageControl *>(watched);
        if (!icon)
            return false;
        if (event->type() == QEvent::MouseMove || event->type() == QEvent::Enter)
            form_.Guarded([&] { form_.oHandMouseMove(icon); });
        else if (event->type() == QEvent::MouseButtonDblClick && icon == form_.oGraveyard)
            form_.Guarded([&] { form_.oGraveyardDblClick(); });
        else if (event->type() == QEvent::MouseButtonDblClick && icon == form_.oExileImage)
            form_.Guarded([&] { form_.oExileImageDblClick(); });
        return false;
    }

private:
    TForm1 &form_;
};

// show() does nothing for a window that is already visible but covered by another, so raise() is
// needed to bring it to the front.
void showViewer(QWidget *window) {
    window->show();
    window->raise();
}

} // namespace

// Runs once, after TInstance has built the zone windows. A second call would install another
// watcher and connect pmShowTop twice, so one click would ask for the count twice.
void TForm1::SetUpZoneViews() {
    auto *watcher = new TOpponentIconWatcher(*this);
    for (TImageControl *icon : {oHand, oGraveyard, oExileImage, oLibraryImage}) {
        // Without tracking, Qt delivers mouse moves only while a button is held, and the hint
        // would not follow plain hovering.
        icon->setMouseTracking(true);
        icon->installEventFilter(watcher);
    }
    if (pmShowTop)
        connect(pmShowTop, &QAction::triggered, this, [this] { Guarded([this] { pmShowTopClick(); }); });
}

// The icon's Tag is the zone's index in the opponent's Deck list, for example 3 for oGraveyard, as
// InitializeAll sets it. The hint is built anew on each move, so its card count is current when
// the tooltip appears. An icon without a valid zone keeps its old hint.
void TForm1::oHandMouseMove(TImageControl *Sender) {
    if (!Sender || !ZoneExists(OpponentNumber, Sender->Tag))
        return;
    const TDeck &zone = Player[OpponentNumber].Tabletop.Deck[Sender->Tag];
    Sender->setToolTip(zone.Name + " - " + CountOf(zone.Self.size(), "card"));
}

// Lets the opponent look at one of the own zones.
static void allowAccess(TForm1 &f, const QString &word, qint32 zone) {
    if (!GameLinkUp(f))
        return;
    // What the other player has seen cannot be taken back: the player says so first.
    const QString caption = "Show My " + word.left(1).toUpper() + word.mid(1);
    // The link is tested again after the answer because it can drop while the question is open;
    // then nothing is announced or sent.
    if (f.App.Prompts.AskYesNo(&f, caption, "Let " + f.PeerName() + " look through every card of your " + word + "?") !=
            TPrompts::Answer::Yes ||
        !GameLinkUp(f))
        return;
    const QString me = f.Player[f.PlayerNumber].Name;
    f.SendAndShowLine(me + " allows access to " + me + "'s " + word + ".", "Game");
    // The fields are read by position in ReceiveShowDeck: the player is field 1 and the zone field
    // 3, with "Tabletop" between them. No cards travel with the command; the peer opens its own
    // viewer of that zone.
    f.SendData(PeerCommand({"ShowDeck", f.PlayerNumber, "Tabletop", zone}));
}

void TForm1::MyHand1Click() {
    allowAccess(*this, "hand", ZoneHand);
}

void TForm1::pmShowHandClick() {
    MyHand1Click();
}

void TForm1::MyLibrary1Click() {
    allowAccess(*this, "library", ZoneLibrary);
}

void TForm1::MySideboard1Click() {
    allowAccess(*this, "sideboard", ZoneSideboard);
}

// Only sends the request. The peer's ReceiveShowTopCards turns it into a ViewTopCards call there,
// which hides the other cards, opens the viewer and writes the game line.
void TForm1::miShowTopCardClick() {
    SendData(PeerCommand({"ShowTopCards", PlayerNumber, ZoneLibrary, 1}));
}

void TForm1::pmShowTopCardClick() {
    miShowTopCardClick();
}

// The count of a top-cards query: an empty answer counts as 0; no number
// and counts below 0 are said.
static bool askCount(TForm1 &f, const QString &caption, qint32 &count) {
    // Only a lower bound is set, so a count larger than the library passes. ViewTopCards then
    // finds no card to hide, and ReceiveShowTopCards cuts the count to the zone's size.
    TForm1::TNumberQuestion question;
    question.Caption = caption;
    question.Prompt = "How many cards?";
    question.What = "The number of cards";
    question.Kept = "no card is shown";
    question.Low = 0;
    question.EmptyIsZero = true;
    QString shown;
    return f.AskWholeNumber(question, count, shown);
}

void TForm1::pmShowTopClick() {
    qint32 count = 0;
    if (askCount(*this, "Show Top Cards of My Library", count))
        SendData(PeerCommand({"ShowTopCards", PlayerNumber, ZoneLibrary, count}));
}

void TForm1::miShowTopXClick() {
    // The Show menu's item asks and sends as the pile popup's does.
    pmShowTopClick();
}

void TForm1::miMyGraveyardClick() {
    showViewer(App.formGrave);
}

void TForm1::miMyExileClick() {
    showViewer(App.formExile);
}

void TForm1::MySideboardClick() {
    showViewer(App.formSideboard);
}

void TForm1::miMyLibraryClick() {
    // The refusal comes before the game line, so the opponent is not told of a view that does not
    // take place.
    if (RefusedInViewMode("You cannot view the library of a loaded game while the opponent is not connected."))
        return;
    SendAndShowLine(Player[PlayerNumber].Name + " views their library.", "Game");
    showViewer(App.formLibrary);
}

void TForm1::miTopCardClick() {
    ViewTopCards(PlayerNumber, ZoneLibrary, 1);
}

void TForm1::pmViewTopCardClick() {
    miTopCardClick();
}

void TForm1::miLibraryTopCardsClick() {
    qint32 count = 0;
    if (askCount(*this, "View Top Cards of My Library", count))
        ViewTopCards(PlayerNumber, ZoneLibrary, count);
}

void TForm1::pmViewTopXClick() {
    miLibraryTopCardsClick();
}

void TForm1::pmViewLibraryClick() {
    TImageDblClick(imgCard);
}

void TForm1::OpponentsGraveyard1Click() {
    showViewer(App.formoGrave);
}

void TForm1::OpponentsRemovedCards1Click() {
    showViewer(App.formoExile);
}

void TForm1::oGraveyardDblClick() {
    showViewer(App.formoGrave);
}

void TForm1::oExileImageDblClick() {
    showViewer(App.formoExile);
}

// The top of a pile is the end of Self, so the cards to hide are those at the front. With 60 cards
// and HowMany 3, positions 0 to 56 are turned face down and 57 to 59 stay as they are. With
// HowMany at or above the pile's size the loop hides nothing. TZoneForm::RestoreLibrary undoes
// both the turning and the locking.
void TForm1::ViewTopCards(qint32 WhoseDeck, qint32 WhichDeck, qint32 HowMany) {
    if (RefusedInViewMode("You cannot view the cards of the library of a loaded game while the original opponent is "
                          "not connected."))
        return;
    if (!ZoneExists(WhoseDeck, WhichDeck))
        return;
    // A negative count shows no card, rather than reaching past the pile.
    HowMany = qMax(HowMany, 0);
    TDeck &Z = Player[WhoseDeck].Tabletop.Deck[WhichDeck];
    // value() gives nullptr for an index outside the list, and some zones have a null entry of
    // their own, so the image is tested before each use below.
    TLayeredImage *image = Player[WhoseDeck].Tabletop.Self.value(WhichDeck);
    const qint32 L = qint32(Z.Self.size());
    QList<qint32> hidden;
    for (qint32 i = 0; i <= L - 1 - HowMany; ++i)
        hidden.append(Z.Self[i].UniqueID);
    // The ids are gathered first and each card is looked up again here, so the loop does not
    // depend on positions staying the same while FlipCard works on the zone.
    for (qint32 id : hidden) {
        const qint32 i = FindIndexByID(Z, id);
        // A card without a layer (a pile not drawn yet) is only marked.
        if (image && i >= 0 && i < image->LayerCount())
            FlipCard(image, Z, id, true);
        else if (i >= 0)
            Z.Self[i].Flipped = true;
    }
    // R counts the full eights below the shown cards: with 60 cards and 3 shown, 57 / 8 is 7 and
    // positions 0 to 55 are locked. If HowMany exceeds the pile, R is zero or negative and nothing
    // is locked.
    const qint32 R = (L - HowMany) / 8;
    for (qint32 i = 0; i < 8 * R && i < L; ++i)
        Z.Self[i].Locked = true;
    if (WhoseDeck == PlayerNumber)
        showViewer(App.formLibrary);
    else if (WhoseDeck == OpponentNumber)
        showViewer(App.formoLibrary);
    const QString count = HowMany == 1 ? " is viewing the top card of "
                                       : " is viewing the top " + QString::number(HowMany) + " cards of ";
    // The line names this program's player as the viewer, also when the peer's command started the
    // view, so the owner reads who is looking at the library.
    SendAndShowLine(Player[PlayerNumber].Name + count + Player[WhoseDeck].Name + "'s " + Z.Name + ".", "Game");
}

// Answers the command allowAccess sends. The zone alone picks the window, always one of the
// opponent's viewers; a zone other than these three opens nothing.
void TForm1::ReceiveShowDeck(const QStringList &F) {
    FieldPlayer(F, 1);
    const qint32 zone = FieldZone(F, 3);
    if (zone == ZoneHand)
        showViewer(App.formoHand);
    else if (zone == ZoneSideboard)
        showViewer(App.formoSideboard);
    else if (zone == ZoneLibrary)
        showViewer(App.formoLibrary);
}

// Fields 1 to 3 are player, zone and count, in the order miShowTopCardClick sends them. The
// sender's player and zone are first translated into this side's p and t. The zone check must
// stand before the count is bounded, since bounding indexes Player and Deck with them.
void TForm1::ReceiveShowTopCards(const QStringList &F) {
    const qint32 player = FieldPlayer(F, 1);
    const qint32 zone = FieldZone(F, 2);
    qint32 count = FieldInt(F, 3);
    const qint32 p = DefineNetworkedPlayers(zone, player), t = DefineNetworkedTabletops(zone, player);
    // Only the sender's own library can be shown to us.
    if (p != OpponentNumber || t != ZoneLibrary || !ZoneExists(p, t))
        throw EDroppedCommand(
            QString("Ignored \"ShowTopCards\" from the other player: zone %1 of player %2 is not its library.")
                .arg(zone)
                .arg(player)
                .toStdString());
    // The count as the zone can show it: none for a negative one, the whole zone at most.
    count = qBound(0, count, qint32(Player[p].Tabletop.Deck[t].Self.size()));
    ViewTopCards(p, t, count);
}
