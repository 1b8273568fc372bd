// The card popup of the zone images and the mouse wheel over the own table.
#include "core/ui/MainUnit.h"
#include "platform/ui/LayeredImage.h"

#include <QAction>
#include <QCursor>
#include <QMenu>
#include <QMouseEvent>
#include <QTimer>
#include <QWheelEvent>
#include <cmath>

namespace {

// The wheel over the own table and the pointer over the bar between the
// tables (where an arrow being drawn follows it).
class TWheelAndBarEvents : public QObject {
public:
    // The watched images are kept here: events reach the filter while the
    // window is being taken apart, when its members are gone.
    explicit TWheelAndBarEvents(TForm1 &form)
        : QObject(&form), form_(form), image_(form.Image32), bar_(form.ButtonBar) {}

protected:
    // A wheel event over the image is consumed by returning true, so nothing behind the image
    // scrolls as well. A mouse move over the bar is only observed: it falls through to the base
    // filter, which returns false, and the bar still receives it.
    bool eventFilter(QObject *watched, QEvent *event) override {
        if (watched == image_ && event->type() == QEvent::Wheel) {
            auto *w = static_cast<QWheelEvent *>(event);
            // Angle deltas come in eighths of a degree, 120 for one notch of a common wheel. The
            // horizontal part stands in when the vertical one is zero, because some platforms swap
            // the axes while a modifier key is held.
            const QPoint d = w->angleDelta();
            const QPoint at = w->position().toPoint();
            // The lambda captures the event and the locals by reference, so it is valid only while
            // this call lasts and must not be stored or queued.
            form_.Guarded(
                [&] { form_.Image32Wheel(form_.Image32, w->buttons(), w->modifiers(), at, d.y() ? d.y() : d.x()); });
            return true;
        }
        if (watched == bar_ && event->type() == QEvent::MouseMove) {
            auto *m = static_cast<QMouseEvent *>(event);
            form_.Guarded([&] {
                // Rounding down keeps a position just outside the bar outside: -0.3 becomes -1,
                // where a plain cast would give 0. Inside, 12.7 becomes 12.
                form_.ButtonBarMouseMove(qint32(std::floor(m->position().x())), qint32(std::floor(m->position().y())));
            });
        }
        return QObject::eventFilter(watched, event);
    }

private:
    TForm1 &form_;
    // Only compared by address with the watched object, never dereferenced, so a stale pointer
    // does no harm here.
    QObject *image_, *bar_;
};

// The match is exact on red, green and blue and ignores alpha. A blended edge pixel such as 165,
// 226, 42 does not count as arrow colour.
bool isArrowColour(QRgb c) {
    return qRed(c) == 166 && qGreen(c) == 226 && qBlue(c) == 42;
}

} // namespace

// Connects the item and also records it in WiredPopupItems, which PrepareCardPopup consults before
// it shows anything: an item connected by other means would stay hidden. Wire an item once only,
// since a second call adds a second connection and one click would then run both actions.
void TForm1::WirePopupItem(QAction *item, std::function<void()> action) {
    WiredPopupItems.insert(item);
    connect(item, &QAction::triggered, this, [this, action] { Guarded(action); });
}

// Builds the menu, wires its items, hides the top level and hooks up the wheel and bar events.
// Image32 and ButtonBar must exist by then, because the filter copies their pointers. Run it once
// per form: another run would create a second menu and a second filter.
void TForm1::SetUpCardPopup() {
    popupTable = new QMenu(this);
    popupTable->setObjectName("popupTable");
    auto item = [](QMenu *menu, const char *name, const QString &caption) {
        QAction *a = menu->addAction(caption);
        a->setObjectName(name);
        return a;
    };
    // Gives back two things: the submenu itself through the reference, for adding items, and the
    // action that stands for it in the parent menu. Hiding that action hides the whole submenu.
    // The action takes the plain name and the menu the suffixed one, as in Move11 and Move11Menu.
    auto submenu = [this](const char *name, const QString &caption, QMenu *&menu) {
        menu = popupTable->addMenu(caption);
        menu->setObjectName(QString(name) + "Menu");
        QAction *a = menu->menuAction();
        a->setObjectName(name);
        return a;
    };
    pmTransform = item(popupTable, "pmTransform", "Transform");
    pmCreateArrow = item(popupTable, "pmCreateArrow", "Create Arrow");
    pmDeleteArrow = item(popupTable, "pmDeleteArrow", "Delete Arrow");
    popupTable->addSeparator();
    Tap1 = item(popupTable, "Tap1", "Tap");
    Untap1 = item(popupTable, "Untap1", "Untap");
    Attack1 = item(popupTable, "Attack1", "Attack");
    AttackWithoutTapping1 = item(popupTable, "AttackWithoutTapping1", "Attack Without Tapping");
    DoesntUntapAsNormal1 = item(popupTable, "DoesntUntapAsNormal1", "Doesn't Untap as Normal");
    popupTable->addSeparator();
    miBury = item(popupTable, "miBury", "Bury");
    Move11 = submenu("Move11", "Move", Move11Menu);
    ToLibrary1 = item(Move11Menu, "ToLibrary1", "To Library");
    Bury1 = item(Move11Menu, "Bury1", "To Graveyard");
    RemoveFromTheGame1 = item(Move11Menu, "RemoveFromTheGame1", "To Exile");
    ReturntoHand1 = item(Move11Menu, "ReturntoHand1", "To Hand");
    MoveToSideboard1 = item(Move11Menu, "MoveToSideboard1", "To Sideboard");
    ToBottomOfLibrary1 = item(Move11Menu, "ToBottomOfLibrary1", "To Bottom of Library");
    miRevealLastDrawn = item(popupTable, "miRevealLastDrawn", "Reveal as Last Drawn");
    popupTable->addSeparator();
    GainControl1 = item(popupTable, "GainControl1", "Switch Controller");
    Flip1 = item(popupTable, "Flip1", "Flip");
    Peek1 = item(popupTable, "Peek1", "Peek");
    pmCounters = submenu("pmCounters", "Counters", pmCountersMenu);
    AddCounter1 = item(pmCountersMenu, "AddCounter1", "Add Counter");
    RemoveCounter1 = item(pmCountersMenu, "RemoveCounter1", "Remove Counter");
    Counter1 = item(pmCountersMenu, "Counter1", "Set Counters");
    pmAddPlusOneOneCounter = item(pmCountersMenu, "pmAddPlusOneOneCounter", "Add +1/+1 Counter");
    pmRemovePlusOneOneCounter = item(pmCountersMenu, "pmRemovePlusOneOneCounter", "Remove +1/+1 Counter");
    pmAddMinusOneOneCounter = item(pmCountersMenu, "pmAddMinusOneOneCounter", "Add -1/-1 Counter");
    pmRemoveMinusOneOneCounter = item(pmCountersMenu, "pmRemoveMinusOneOneCounter", "Remove -1/-1 Counter");
    SetPT1 = item(popupTable, "SetPT1", "Set Power/Toughness");
    ColorLace1 = submenu("ColorLace1", "Change Color", ColorLace1Menu);
    const struct {
        const char *name, *caption;
        void (TForm1::*click)();
    } colours[] = {{"White1", "White", &TForm1::White1Click},          {"Blue1", "Blue", &TForm1::Blue1Click},
                   {"Black1", "Black", &TForm1::Black1Click},          {"Red1", "Red", &TForm1::Red1Click},
                   {"Green1", "Green", &TForm1::Green1Click},          {"Gold1", "Gold", &TForm1::Gold1Click},
                   {"Artifact1", "Artifact", &TForm1::Artifact1Click}, {"Land1", "Land", &TForm1::Land1Click}};
    for (const auto &c : colours) {
        // Copied out of the table because the lambda outlives this function, while the table and
        // the loop reference do not.
        auto click = c.click;
        WirePopupItem(item(ColorLace1Menu, c.name, c.caption), [this, click] { (this->*click)(); });
    }
    pmSetNote = item(popupTable, "pmSetNote", "Set Note");
    popupTable->addSeparator();
    miCreateCard = item(popupTable, "miCreateCard", "Create Card");
    miCreateToken = item(popupTable, "miCreateToken", "Create Token");
    miDuplicate = item(popupTable, "miDuplicate", "Duplicate");
    pmShowHand = item(popupTable, "pmShowHand", "Show Hand");

    WirePopupItem(pmTransform, [this] { pmTransformClick(); });
    // Shares its handler with Bury1 in the Move submenu. The two differ only in when they show:
    // miBury needs a card in a zone that is not private, Bury1 just a controlled card.
    WirePopupItem(miBury, [this] { Bury1Click(); });
    WirePopupItem(ToLibrary1, [this] { pmMoveToLibraryClick(); });
    WirePopupItem(Bury1, [this] { Bury1Click(); });
    WirePopupItem(RemoveFromTheGame1, [this] { RemoveFromTheGame1Click(); });
    WirePopupItem(ReturntoHand1, [this] { ReturntoHand1Click(); });
    WirePopupItem(MoveToSideboard1, [this] { MoveToSideboard1Click(); });
    WirePopupItem(ToBottomOfLibrary1, [this] { pmMoveToLibraryBottomClick(); });
    WirePopupItem(miRevealLastDrawn, [this] { miRevealLastDrawnClick(); });
    WirePopupItem(pmShowHand, [this] { pmShowHandClick(); });
    WirePopupItem(miCreateCard, [this] { miCreateCardClick(); });
    WirePopupItem(miCreateToken, [this] { miCreateTokenClick(); });
    WirePopupItem(miDuplicate, [this] { miDuplicateClick(); });
    WirePopupItem(pmCreateArrow, [this] { pmCreateArrowClick(); });
    WirePopupItem(pmDeleteArrow, [this] { pmDeleteArrowClick(); });
    WirePopupItem(Tap1, [this] { Tap1Click(); });
    WirePopupItem(Untap1, [this] { Untap1Click(); });
    WirePopupItem(Attack1, [this] { Attack1Click(); });
    WirePopupItem(AttackWithoutTapping1, [this] { AttackWithoutTapping1Click(); });
    WirePopupItem(DoesntUntapAsNormal1, [this] { DoesntUntapAsNormal1Click(); });
    WirePopupItem(GainControl1, [this] { GainControl1Click(); });
    WirePopupItem(Flip1, [this] { Flip1Click(); });
    WirePopupItem(Peek1, [this] { Peek1Click(); });
    WirePopupItem(AddCounter1, [this] { AddCounter1Click(); });
    WirePopupItem(RemoveCounter1, [this] { RemoveCounter1Click(); });
    WirePopupItem(Counter1, [this] { Counter1Click(); });
    WirePopupItem(pmAddPlusOneOneCounter, [this] { pmAddPlusOneOneCounterClick(); });
    WirePopupItem(pmRemovePlusOneOneCounter, [this] { pmRemovePlusOneOneCounterClick(); });
    WirePopupItem(pmAddMinusOneOneCounter, [this] { pmAddMinusOneOneCounterClick(); });
    WirePopupItem(pmRemoveMinusOneOneCounter, [this] { pmRemoveMinusOneOneCounterClick(); });
    WirePopupItem(SetPT1, [this] { SetPT1Click(); });
    WirePopupItem(pmSetNote, [this] { pmSetNoteClick(); });
    // Submenus run nothing themselves; they count as wired so they can show.
    WiredPopupItems.insert(Move11);
    WiredPopupItems.insert(pmCounters);
    WiredPopupItems.insert(ColorLace1);

    // Covers the top level only. Items inside submenus keep their own visibility and are out of
    // reach while the parent action is hidden, which is why PrepareCardPopup need not touch items
    // such as AddCounter1.
    for (QAction *a : popupTable->actions())
        a->setVisible(false);

    // The form is the filter's parent and deletes it, so no pointer is kept.
    auto *events = new TWheelAndBarEvents(*this);
    Image32->installEventFilter(events);
    ButtonBar->installEventFilter(events);
    // Without tracking, Qt sends move events only while a button is held, and the bar would miss
    // plain pointer movement.
    ButtonBar->setMouseTracking(true);
}

// Finds what lies under the point, copies its record to PopupCard and sets each item's visibility
// to suit. Returns true when the menu should open. On false the menu must stay closed, as its
// items may still reflect an earlier call.
bool TForm1::PrepareCardPopup(TLayeredImage *Sender, qint32 X, qint32 Y) {
    // Has to come before the zone is referenced below, since Tag is used directly as an index into
    // the player's decks.
    if (!popupTable || !ZoneExists(PlayerNumber, Sender->Tag))
        return false;
    const TDeck &Z = Player[PlayerNumber].Tabletop.Deck[Sender->Tag];
    const QList<QAction *> cardItems = {
        pmTransform,   pmCreateArrow,    pmDeleteArrow,     miBury,      Attack1,    AttackWithoutTapping1,
        Tap1,          Untap1,           miRevealLastDrawn, Move11,      Bury1,      RemoveFromTheGame1,
        ReturntoHand1, MoveToSideboard1, GainControl1,      Flip1,       pmCounters, Counter1,
        SetPT1,        miCreateCard,     miCreateToken,     miDuplicate, Peek1,      DoesntUntapAsNormal1,
        ColorLace1,    pmShowHand};
    // Every visibility change below goes through this check, so an item without an action cannot
    // appear, whatever the card's state asks for.
    auto set = [this](QAction *a, bool visible) { a->setVisible(visible && WiredPopupItems.contains(a)); };
    auto onlyThis = [&](QAction *shown) {
        for (QAction *a : cardItems)
            set(a, a == shown);
        set(pmSetNote, true);
    };

    // Lets the search below skip the pixel test altogether when the bar zone holds no arrow card.
    bool ArrowsOnField = false;
    if (ZoneExists(PlayerNumber, ZoneBar))
        for (const TCard &c : Player[PlayerNumber].Tabletop.Deck[ZoneBar].Self)
            ArrowsOnField |= c.Name == ArrowCardName;

    ArrowIsPopup = false;
    bool colourOnCard = false;
    const QPointF point(X, Y);
    // Runs from the last layer to the first because later layers are drawn on top, so the card the
    // user sees at the point is found first. Layer i belongs to card i.
    for (int i = Sender->LayerCount() - 1; i >= 0; --i) {
        if (i >= Z.Self.size())
            continue; // a drag copy belongs to no card
        const TLayer &layer = Sender->Layer(i);
        if (!layer.Visible)
            continue; // a hidden arrow segment cannot be clicked
        if (ArrowsOnField) {
            const QImage &b = layer.Bitmap;
            // QImage::pixel is valid only within the bitmap. An empty bitmap has width 0, so it
            // fails this test too. X and Y are used as they are, without subtracting the layer's
            // position.
            const bool inside = X >= 0 && Y >= 0 && X < b.width() && Y < b.height();
            if (inside && isArrowColour(b.pixel(X, Y))) {
                ArrowIsPopup = true;
                if (Z.Self[i].Name == ArrowCardName) {
                    PopupCard = Z.Self[i];
                    PopupCard.Location = Sender->Tag;
                    onlyThis(pmDeleteArrow);
                    return true;
                }
                // From here on ordinary cards are passed over, and only an arrow card further down
                // with the arrow colour at this point can still open the menu from within the
                // loop.
                colourOnCard = true;
            }
        }
        if (colourOnCard)
            continue;
        if (!Sender->HitTest(i, point))
            continue;
        PopupCard = Z.Self[i];
        // An arrow counts only where its own colour was hit, which was handled above. PopupCard
        // has already been overwritten when this returns false.
        if (PopupCard.Name == ArrowCardName)
            return false;
        PopupCard.Location = Sender->Tag;
        const bool Controlled = PopupCard.Controller == PlayerNumber;
        const bool Priv = Z.View == "Private";
        // Most items need both conditions. A controlled card in a private zone, for example, still
        // offers Bury1 and Flip1 but not Tap1 or Attack1. For a card that passes, exactly one of
        // Tap1 and Untap1 shows, since Untap1 is derived from Tap1's visibility and so must be set
        // after it.
        const bool table = Controlled && !Priv;
        set(pmDeleteArrow, false);
        set(Tap1, table && !PopupCard.Turned);
        set(Untap1, table && !Tap1->isVisible());
        set(Attack1, table);
        set(Bury1, Controlled);
        set(Flip1, Controlled);
        set(AttackWithoutTapping1, table && !PopupCard.Turned && !PopupCard.Attacking);
        set(Peek1, !Priv && PopupCard.Flipped);
        set(Counter1, table);
        set(GainControl1, !Priv);
        set(DoesntUntapAsNormal1, table);
        set(RemoveFromTheGame1, Controlled);
        set(MoveToSideboard1, Controlled);
        set(ReturntoHand1, table);
        set(ColorLace1, table);
        set(SetPT1, table);
        set(miCreateCard, table);
        set(miCreateToken, table);
        set(miDuplicate, table);
        set(miBury, table);
        set(pmCounters, table);
        set(pmCreateArrow, table);
        set(pmTransform, table && PopupCard.Transform.size() > 1);
        set(pmShowHand, false);
        set(miRevealLastDrawn, PopupCard.UniqueID == LastDrawnUID);
        // "Move" shows only when one of its moves has landed.
        bool anyMove = false;
        for (QAction *a : Move11Menu->actions())
            anyMove |= WiredPopupItems.contains(a);
        set(Move11, Controlled && anyMove);
        // No check of the controller is needed for these two, as they can be reached only through
        // Move11, which has just been given that condition.
        for (QAction *a : {ToLibrary1, ToBottomOfLibrary1})
            set(a, true);
        set(pmSetNote, true);
        // Set at each opening because the same action serves both directions and keeps the caption
        // of the previous card.
        Attack1->setText(PopupCard.Attacking ? "Unattack" : "Attack");
        return true;
    }
    // Reached when no card claimed the point. In the hand zone the menu then opens for the zone
    // instead, and PopupCard is left as it was unless an earlier call filled it.
    if (Sender->Tag == ZoneHand && WiredPopupItems.contains(pmShowHand)) {
        onlyThis(pmShowHand);
        return true;
    }
    return false;
}

void TForm1::TImage32CreatePopup(TLayeredImage *Sender, qint32 X, qint32 Y) {
    // The menu opens at the pointer's screen position, while X and Y are relative to the image and
    // serve only to find the card.
    if (PrepareCardPopup(Sender, X, Y))
        popupTable->popup(QCursor::pos()); // no nested event loop
}

void TForm1::Image32Wheel(TLayeredImage *Sender, Qt::MouseButtons Buttons, Qt::KeyboardModifiers Shift, QPoint MousePos,
                          int angleDelta) {
    // Fine wheels and touchpads send small deltas, so the rest is carried over between events.
    // Three deltas of 50 make 150: one step up, with 30 kept. A delta of -250 from zero gives two
    // steps down and leaves -10.
    WheelRemainder += angleDelta;
    while (WheelRemainder >= 120) {
        // Reduced before the handler runs, so a step that throws is not repeated by the next
        // event.
        WheelRemainder -= 120;
        Image32MouseWheelUp(Sender, Buttons, Shift, MousePos);
    }
    while (WheelRemainder <= -120) {
        WheelRemainder += 120;
        Image32MouseWheelDown(Sender, Buttons, Shift, MousePos);
    }
}

namespace {

// Finds the card under the pointer as a press would; false when the wheel
// must change nothing (the right button alone, or an arrow being drawn).
bool wheelTarget(TForm1 &f, TLayeredImage *Sender, Qt::MouseButtons Buttons, Qt::KeyboardModifiers Shift,
                 QPoint MousePos) {
    // Only the right button by itself blocks the wheel: together with another button or a modifier
    // key it passes this test.
    if ((Buttons == Qt::RightButton && Shift == Qt::NoModifier) || f.PerformingArrow)
        return false;
    if (!f.ZoneExists(f.PlayerNumber, Sender->Tag))
        return false;
    // Run before DownUID is read, and even while the timer still blocks a change. The callers use
    // DownCard only after this function has returned true.
    f.CardMouseDown(Sender, MousePos.x(), MousePos.y(), f.Player[f.PlayerNumber].Tabletop.Deck[Sender->Tag]);
    // While CounterTime runs, further steps are dropped rather than queued. A single delta of 240
    // calls the handler twice, but the second call finds the timer just started and changes
    // nothing.
    return f.DownUID > 0 && !f.CounterTime->isActive();
}

} // namespace

void TForm1::Image32MouseWheelUp(TLayeredImage *Sender, Qt::MouseButtons Buttons, Qt::KeyboardModifiers Shift,
                                 QPoint MousePos) {
    if (!wheelTarget(*this, Sender, Buttons, Shift, MousePos))
        return;
    // Shift is tested first, so it wins when Control is held as well. Other modifiers are ignored
    // and lead to the plain counter.
    if (Shift & Qt::ShiftModifier)
        AddPlusOneOneCounter(DownCard, false);
    else if (Shift & Qt::ControlModifier)
        AddMinusOneOneCounter(DownCard, false);
    else
        AddCounter(DownCard);
    // Starts the pause that wheelTarget checks. It is shared by both directions, so a step down
    // right after a step up is held back too.
    CounterTime->start();
}

void TForm1::Image32MouseWheelDown(TLayeredImage *Sender, Qt::MouseButtons Buttons, Qt::KeyboardModifiers Shift,
                                   QPoint MousePos) {
    if (!wheelTarget(*this, Sender, Buttons, Shift, MousePos))
        return;
    // Keeps the same key order as the step up, so that turning the wheel back with the same keys
    // addresses the same kind of counter.
    if (Shift & Qt::ShiftModifier)
        RemovePlusOneOneCounter(DownCard, false);
    else if (Shift & Qt::ControlModifier)
        RemoveMinusOneOneCounter(DownCard, false);
    else
        RemoveCounter(DownCard);
    CounterTime->start();
}
