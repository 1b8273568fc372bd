// Two connected tables played at random through every action a player has:
// the menus, the card and pile popups, mouse drags between every pair of
// zone images, viewers and pile icons, double-clicks, the wheel, arrows, the
// phase bar, life and poison, tokens, saves, loads and the saved-game
// transfer, from both seats. After every step both tables must show the same
// game, and every save must read back as the table it was written from.
//
// The link runs through the fault proxy: at random steps it drops, stalls
// (briefly, or long enough to be taken for lost) or the joiner's program is
// killed and started again, while both players go on playing; once the link
// is back the tables must be alike again.
//
// The normal run is a fixed seed; EVERY_ACTION_SEED, EVERY_ACTION_STEPS and
// EVERY_ACTION_FAULTS (percent of steps) run another. A failure names the
// seed and the step, so it replays.
#include "actions/ui/DieRollDialog.h"
#include "actions/ui/TokenDialog.h"
#include "actions/ui/zones/ZoneForm.h"
#include "core/ui/Instance.h"
#include "core/ui/MainUnit.h"
#include "gamesetup/ui/NewGameDialog.h"
#include "platform/ui/ImageControl.h"
#include "platform/ui/LayeredImage.h"
#include "saves/SavedGame.h"
#include "session/ui/GameLinkWatch.h"
#include "support/BundledData.h"
#include "support/FaultProxy.h"
#include "support/QtPrint.h"
#include "support/SavedRecords.h"
#include "support/TwoTables.h"
#include "tableview/ui/PointerRouter.h"

#include <QAction>
#include <QComboBox>
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QPushButton>
#include <QTimer>
#include <QWheelEvent>
#include <gtest/gtest.h>
#include <random>

namespace {

// ---------------------------------------------------------------------------
// Pointer events as the window system delivers them.

void mouse(QWidget *w, QEvent::Type type, QPoint p, Qt::MouseButton button, Qt::MouseButtons buttons,
           Qt::KeyboardModifiers mods = Qt::NoModifier) {
    QMouseEvent e(type, QPointF(p), QPointF(w->mapToGlobal(p)), button, buttons, mods);
    QCoreApplication::sendEvent(w, &e);
}

void click(QWidget *w, QPoint p, Qt::MouseButton button, Qt::KeyboardModifiers mods = Qt::NoModifier) {
    mouse(w, QEvent::MouseButtonPress, p, button, button, mods);
    mouse(w, QEvent::MouseButtonRelease, p, button, Qt::NoButton, mods);
}

void doubleClick(QWidget *w, QPoint p) {
    click(w, p, Qt::LeftButton);
    mouse(w, QEvent::MouseButtonDblClick, p, Qt::LeftButton, Qt::LeftButton);
    mouse(w, QEvent::MouseButtonRelease, p, Qt::LeftButton, Qt::NoButton);
}

void wheel(QWidget *w, QPoint p, int delta, Qt::KeyboardModifiers mods) {
    QWheelEvent e(QPointF(p), QPointF(w->mapToGlobal(p)), QPoint(), QPoint(0, delta), Qt::NoButton, mods,
                  Qt::NoScrollPhase, false);
    QCoreApplication::sendEvent(w, &e);
}

// ---------------------------------------------------------------------------
// What both tables must agree on.

QString firstDifference(const QStringList &a, const QStringList &b) {
    for (int i = 0; i < qMax(a.size(), b.size()); ++i)
        if (a.value(i) != b.value(i))
            return QString("card %1 of %2/%3:\n    host   %4\n    joiner %5")
                .arg(i)
                .arg(a.size())
                .arg(b.size())
                .arg(a.value(i, "(none)"), b.value(i, "(none)"));
    return QString();
}

// Where the two tables disagree, or empty. The face of a card in a private
// zone (hand, sideboard, library) is its owner's own: turning one there is
// not sent, and a view of the library's top turns the cards it hides on the
// viewing side only.
QString TablesDiffer(TForm1 &h, TForm1 &j) {
    if (h.Player.size() < 2 || j.Player.size() < 2)
        return "a table has no players";
    struct Pair {
        qint32 hp, hz, jp, jz;
    };
    QList<Pair> pairs;
    for (qint32 p = 0; p < 2; ++p)
        for (qint32 z : {ZoneHand, ZoneGraveyard, ZoneExile, ZoneSideboard, ZoneLibrary})
            pairs.append({p, z, p, z});
    // The tables and the bar are kept in each side's own record.
    const qint32 hm = h.PlayerNumber, jm = j.PlayerNumber;
    pairs.append({hm, ZoneTable, jm, ZoneOpponentTable});
    pairs.append({hm, ZoneOpponentTable, jm, ZoneTable});
    pairs.append({hm, ZoneBar, jm, ZoneBar});
    for (const Pair &p : pairs) {
        const TDeck &a = h.Player[p.hp].Tabletop.Deck[p.hz];
        const TDeck &b = j.Player[p.jp].Tabletop.Deck[p.jz];
        const bool mirrored = p.hz != p.jz;
        const bool publicFace = a.View != "Private";
        const QString d = firstDifference(ZoneFacts(a, false, publicFace), ZoneFacts(b, true, publicFace));
        if (!d.isEmpty())
            return QString("zone %1 of player %2 (joiner's zone %3 of %4): %5")
                .arg(p.hz)
                .arg(p.hp)
                .arg(p.jz)
                .arg(p.jp)
                .arg(d);
        // A table's record lives in each side's own player record, which owns it.
        if ((!mirrored && p.hp == p.jp && a.Owner != b.Owner) || a.View != b.View || a.Name != b.Name)
            return QString("zone %1 of player %2: owner %3/%4 view %5/%6 name %7/%8")
                .arg(p.hz)
                .arg(p.hp)
                .arg(a.Owner)
                .arg(b.Owner)
                .arg(a.View, b.View, a.Name, b.Name);
    }
    for (qint32 p = 0; p < 2; ++p) {
        const TPlayer &a = h.Player[p], &b = j.Player[p];
        if (a.Name != b.Name || a.Life != b.Life || a.Poison != b.Poison || a.Turn != b.Turn ||
            a.SecurityCode != b.SecurityCode)
            return QString("player %1: name %2/%3 life %4/%5 poison %6/%7 turn %8/%9 code %10/%11")
                .arg(p)
                .arg(a.Name, b.Name)
                .arg(a.Life)
                .arg(b.Life)
                .arg(a.Poison)
                .arg(b.Poison)
                .arg(a.Turn)
                .arg(b.Turn)
                .arg(a.SecurityCode)
                .arg(b.SecurityCode);
    }
    if (h.CurrentPhase != j.CurrentPhase)
        return "phase " + h.CurrentPhase + "/" + j.CurrentPhase;
    return QString();
}

// The counts on one side's own labels beside the other side's labels of that
// player and beside the records; empty when all agree.
QString LabelsDiffer(TForm1 &own, TForm1 &other) {
    const qint32 me = own.PlayerNumber;
    auto size = [](TForm1 &f, qint32 p, qint32 z) { return QString::number(f.Player[p].Tabletop.Deck[z].Self.size()); };
    const struct {
        const char *what;
        QString mine, theirs, record;
    } rows[] = {
        {"library", own.lbiLibrary->text(), other.lboLibrary->text(), size(own, me, ZoneLibrary)},
        {"graveyard", own.lbiGrave->text(), other.lboGraveyard->text(), size(own, me, ZoneGraveyard)},
        {"exile", own.lbiExile->text(), other.lboExile->text(), size(own, me, ZoneExile)},
        {"sideboard", own.lbiSideboard->text(), own.lbiSideboard->text(), size(own, me, ZoneSideboard)},
        {"hand", size(own, me, ZoneHand), other.lboHand->text(), size(other, me, ZoneHand)},
        {"life", own.lbiLife->text(), other.lboLife->text(), QString::number(own.Player[me].Life)},
    };
    for (const auto &r : rows) {
        const bool numbersAgree = r.mine.toInt() == r.record.toInt() && r.theirs.toInt() == r.record.toInt();
        if (r.mine != r.theirs || !numbersAgree)
            return QString("%1 of %2: own label %3, other's label %4, records %5")
                .arg(r.what, own.Player[me].Name, r.mine, r.theirs, r.record);
    }
    const qint32 poison = own.Player[me].Poison;
    if (own.lbiPoison->text().toInt() != poison && !(poison == 0 && own.lbiPoison->isHidden()))
        return QString("own poison label %1, records %2").arg(own.lbiPoison->text()).arg(poison);
    if (other.lboPoison->text().toInt() != poison && !(poison == 0 && other.lboPoison->isHidden()))
        return QString("other's poison label %1, records %2").arg(other.lboPoison->text()).arg(poison);
    return QString();
}

// ---------------------------------------------------------------------------
// Switches for faults being mended elsewhere: each leaves out the one action
// that meets the fault, so that the rest of the run still says something.
// Turn a switch off once its fault is mended.

// "To Bottom of Library": a table card that is not the last one placed goes
// astray on the other table, and the library labels stay one short.
constexpr bool SkipToBottomOfLibrary = false;
// Loads: labels, colours and arrows are not restored as they were.
constexpr bool SkipLoads = false;
// "Delete Arrow" and arrows from a card the drawer does not own.
constexpr bool SkipArrows = false;
// Drags started on an opponent's viewer.
constexpr bool SkipDragsFromOpponentViewers = false;

// ---------------------------------------------------------------------------

struct Seat {
    TForm1 &f;
    TInstance &app;
    TScriptedPrompts &prompts;
    const TempFolder &folder;
    TDeck &own(qint32 z) { return f.Player[f.PlayerNumber].Tabletop.Deck[z]; }
};

struct RunOptions {
    quint64 seed = 20261217;
    int steps = 400;
    int faultPercent = 2;
};

RunOptions Options() {
    RunOptions o;
    bool ok = false;
    const quint64 seed = qEnvironmentVariable("EVERY_ACTION_SEED").toULongLong(&ok);
    if (ok)
        o.seed = seed;
    const int steps = qEnvironmentVariableIntValue("EVERY_ACTION_STEPS", &ok);
    if (ok && steps > 0)
        o.steps = steps;
    const int faults = qEnvironmentVariableIntValue("EVERY_ACTION_FAULTS", &ok);
    if (ok && faults >= 0)
        o.faultPercent = faults;
    return o;
}

class EveryAction : public ::testing::Test {
protected:
    TwoTables t;
    std::unique_ptr<FaultProxy> proxy;
    int faults = 0;
    std::mt19937_64 dice;
    int step = 0;
    QStringList history; // what each step did
    QList<QString> saves[2];
    int savesMade = 0, loadsDone = 0;
    QMap<QString, int> done; // how often each action did something

    Seat seat(int s) {
        return s == 0 ? Seat{t.H(), *t.host, t.hostPrompts, t.hostFolder}
                      : Seat{t.J(), *t.joiner, t.joinerPrompts, t.joinerFolder};
    }
    Seat other(const Seat &s) { return seat(&s.f == &t.H() ? 1 : 0); }

    int pick(int n) { return n <= 0 ? 0 : int(std::uniform_int_distribution<int>(0, n - 1)(dice)); }
    bool chance(int percent) { return pick(100) < percent; }
    template <typename T> const T &oneOf(const QList<T> &l) { return l[pick(int(l.size()))]; }

    // A seat's window, game, deck and seeds, as at the start; a seat
    // started again is prepared the same way.
    void PrepareSeat(int s) {
        const QString decks[] = {"Red and Green Demo.deck", "White and Blue Demo.deck"};
        Seat me = seat(s);
        me.f.show();
        me.f.resize(1100, 760);
        me.f.FormResize();
        me.f.ScanGameFolders();
        // The game chosen from its menu, as a user picks it: its phase bar comes with it.
        for (QAction *game : me.f.miGame->actions())
            if (game->text() == "Magic")
                game->trigger();
        ASSERT_FALSE(me.f.PhaseList.isEmpty());
        ASSERT_TRUE(me.app.Form2->ReadDeckIntoGrids(me.folder.path() + "Games/Magic/Decks/" + decks[s]));
        // Identifiers, shuffles and random picks follow the run's seed, so that a seed replays.
        const quint64 seed = Options().seed;
        me.f.SeedShuffle(seed + quint64(s));
        me.f.SeedRandom(quint32(seed) + quint32(s) * 7919u);
        // The link's times scaled down: seconds stand for tens of seconds.
        QuickenLink(me.f);
    }

    // The joiner dials the host's panel port through the proxy.
    void JoinerDials() { DialOnPanel(*t.joiner, proxy->port()); }

    void SetUp() override {
        for (const TempFolder *folder : {&t.hostFolder, &t.joinerFolder})
            ASSERT_TRUE(CopyBundledData(folder->path()));
        for (int s = 0; s < 2; ++s)
            PrepareSeat(s);
        // Connected, both tables deal their decks: the joiner's dial asks the
        // host for a fresh game, and the host's list starts the joiner's.
        t.port = HostOnPanel(*t.host);
        proxy = std::make_unique<FaultProxy>("127.0.0.1", t.port);
        ASSERT_TRUE(proxy->Listen());
        JoinerDials();
        ASSERT_TRUE(WaitUntil([&] { return t.H().PlayerList.size() == 2 && t.J().PlayerList.size() == 2; }));
        ASSERT_TRUE(WaitUntil(
            [&] {
                return !t.H().Player[1].Tabletop.Deck[ZoneLibrary].Self.isEmpty() &&
                       !t.J().Player[0].Tabletop.Deck[ZoneLibrary].Self.isEmpty() && Settled();
            },
            10000));
        for (int s = 0; s < 2; ++s)
            seat(s).f.SnaptoGrid->setChecked(false);
    }

    // Both sides have worked off every command the other sent.
    bool Quiet() {
        TForm1 &h = t.H(), &j = t.J();
        return h.PacketCount == j.CurrentPacketNumber && j.PacketCount == h.CurrentPacketNumber &&
               h.SocketCommunications.isEmpty() && j.SocketCommunications.isEmpty() && !h.LoadingSavedGame &&
               !j.LoadingSavedGame;
    }
    bool Settled() {
        if (!WaitUntil([&] { return Quiet(); }, 5000))
            return false;
        PumpEvents(10);
        return WaitUntil([&] { return Quiet(); }, 5000);
    }

    QString Where() const {
        return QString("seed %1, step %2 (replay: EVERY_ACTION_SEED=%1 EVERY_ACTION_STEPS=%3)\nlast steps:\n  %4")
            .arg(Options().seed)
            .arg(step)
            .arg(step + 1)
            .arg(history
                     .mid(qMax(0,
                               int(history.size()) - (qEnvironmentVariableIsSet("EVERY_ACTION_HISTORY") ? 100000 : 8)))
                     .join("\n  "));
    }

    // Both tables alike, labels included, and no table complained.
    void ExpectAlike() {
        ASSERT_TRUE(Settled()) << "the tables never went quiet; " << Where().toStdString();
        QString diff;
        // Animations may still be running on one side.
        WaitUntil(
            [&] {
                diff = TablesDiffer(t.H(), t.J());
                if (diff.isEmpty())
                    diff = LabelsDiffer(t.H(), t.J());
                if (diff.isEmpty())
                    diff = LabelsDiffer(t.J(), t.H());
                if (diff.isEmpty())
                    diff = UnpairedLayers(t.H());
                if (diff.isEmpty())
                    diff = UnpairedLayers(t.J());
                return diff.isEmpty();
            },
            2000);
        ASSERT_EQ(diff, QString())
            << Where().toStdString() << "\n-- Red:\n"
            << ChatLines(t.H()).mid(qMax(0, int(ChatLines(t.H()).size()) - 12)).join('\n').toStdString()
            << "\n-- Blue:\n"
            << ChatLines(t.J()).mid(qMax(0, int(ChatLines(t.J()).size()) - 12)).join('\n').toStdString();
        for (int s = 0; s < 2; ++s) {
            const QStringList chat = ChatLines(seat(s).f);
            for (const QString &line : chat)
                ASSERT_FALSE(line.contains("small bug") || line.startsWith("Ignored \"")) << line.toStdString() << "\n"
                                                                                          << Where().toStdString();
            ASSERT_TRUE(seat(s).prompts.Errors.isEmpty()) << seat(s).prompts.Errors.join('\n').toStdString() << "\n"
                                                          << Where().toStdString();
        }
    }

    // ---------------------------------------------------------------------
    // Finding things on the screen.

    // A point on card i of an image, inside its picture.
    static QPoint CardPoint(TLayeredImage *image, int i) {
        const QRect r = image->LayerBounds(i);
        return r.center();
    }

    // The zone images of this side a user can see: the main window's and the open viewers'.
    QList<TLayeredImage *> VisibleImages(Seat &s, bool withOpponentViewers = true) {
        QList<TLayeredImage *> out = {s.f.Image32, s.f.ttNet1, s.f.ttHand};
        for (QWidget *w : s.app.Windows())
            if (auto *viewer = qobject_cast<TZoneForm *>(w))
                if (viewer->isVisible() && (withOpponentViewers || s.f.ImageOwner(viewer->Image) == s.f.PlayerNumber))
                    out.append(viewer->Image);
        return out;
    }

    QList<TZoneForm *> OpenViewers(Seat &s) {
        QList<TZoneForm *> out;
        for (QWidget *w : s.app.Windows())
            if (auto *viewer = qobject_cast<TZoneForm *>(w))
                if (viewer->isVisible())
                    out.append(viewer);
        return out;
    }

    // A card of the image, not an arrow or marker, whose layer is shown; -1 when none.
    int CardOf(Seat &s, TLayeredImage *image, bool ownOnly) {
        TDeck *zone = s.f.ImageZone(image);
        if (!zone || image->LayerCount() != zone->Self.size())
            return -1;
        QList<int> cards;
        for (int i = 0; i < zone->Self.size(); ++i) {
            const TCard &c = zone->Self[i];
            if (c.Name.startsWith("###") || !image->Layer(i).Visible)
                continue;
            if (ownOnly && c.Controller != s.f.PlayerNumber)
                continue;
            // Only the top card of a spot can be taken.
            if (image->LayerAt(CardPoint(image, i)) != i)
                continue;
            cards.append(i);
        }
        return cards.isEmpty() ? -1 : oneOf(cards);
    }

    // A point of target that the pointer router finds there (no window over it).
    bool FreePoint(Seat &s, QWidget *target, QPoint &at) {
        for (int tries = 0; tries < 20; ++tries) {
            const QPoint p(8 + pick(qMax(1, target->width() - 16)), 8 + pick(qMax(1, target->height() - 16)));
            if (s.f.PointerRouter->TargetAt(target->mapToGlobal(p)) == target) {
                at = p;
                return true;
            }
        }
        return false;
    }

    // Answers for what the next action may ask.
    void Answer(Seat &s, const QString &item) {
        s.prompts.InputAnswers.clear();
        const QStringList names = {"Briarback Boar", "Embercoat Hound", "Fernstep Trail", "Forest", "Island"};
        if (item == "miDrawX")
            s.prompts.InputAnswers = {QString::number(1 + pick(3))};
        else if (item == "miLife")
            s.prompts.InputAnswers = {QString::number(1 + pick(30))};
        else if (item == "miSetPoison")
            s.prompts.InputAnswers = {oneOf(QStringList{"0", "3", "04", "9"})};
        else if (item == "miShowTopX" || item == "miLibraryTopCards" || item == "pmViewTopX" || item == "pmShowTop")
            s.prompts.InputAnswers = {QString::number(1 + pick(4))};
        else if (item == "miCreate" || item == "miCreateCard")
            // Now and then a name no saved game could hold: refused, nothing made.
            s.prompts.InputAnswers = {chance(85) ? oneOf(names)
                                                 : oneOf(QStringList{"..\\x", "a\\b", "..", QString(201, 'n')})};
        else if (item == "Counter1")
            s.prompts.InputAnswers = {oneOf(QStringList{"1", "3", "ab", "", "12345"})};
        else if (item == "SetPT1")
            s.prompts.InputAnswers = {oneOf(QStringList{"2/3", "0/1", "*/*", "10/10"})};
        else if (item == "pmSetNote")
            s.prompts.InputAnswers = {oneOf(QStringList{"first strike", "", "note two", "x"})};
    }

    // Fills and confirms the dialogs some items open.
    void FillDialogs(Seat &s) {
        TForm6 &token = *s.app.Form6;
        if (token.isVisible()) {
            token.ebName->setText(oneOf(QStringList{"Soldier", "Goblin", "Spirit", "Spirit", "..\\t"}));
            token.cbColor->setCurrentIndex(pick(token.cbColor->count()));
            token.ebPT->setText(oneOf(QStringList{"1/1", "2/2", "0/1"}));
            token.ebCopies->setText(QString::number(1 + pick(2)));
            token.bCreate->click();
            token.hide();
        }
        TForm4 &die = *s.app.Form4;
        if (die.isVisible()) {
            die.eSides->setText(QString::number(2 + pick(10)));
            die.Button1->click();
            die.hide();
        }
    }

    // The items a user can click in a menu and its submenus.
    static QList<QAction *> ShownItems(QMenu *menu) {
        QList<QAction *> items;
        for (QAction *a : menu->actions()) {
            if (a->isSeparator() || !a->isVisible() || !a->isEnabled())
                continue;
            if (a->menu())
                items += ShownItems(a->menu());
            else
                items.append(a);
        }
        return items;
    }

    // ---------------------------------------------------------------------
    // The actions. Each returns what it did, or empty when it found nothing to do.

    QString MenuItem(Seat &s) {
        QList<QAction *> items;
        for (QMenu *menu : {s.f.Action1, s.f.View1, s.f.Show1})
            items += ShownItems(menu);
        QAction *a = oneOf(items);
        Answer(s, a->objectName());
        a->trigger();
        FillDialogs(s);
        return "menu " + a->objectName();
    }

    // Right-click on a card (or the empty hand), then an item of the popup.
    QString CardPopup(Seat &s) {
        TLayeredImage *image = oneOf(QList<TLayeredImage *>{s.f.Image32, s.f.ttNet1, s.f.ttHand});
        const int i = CardOf(s, image, false);
        QPoint at;
        if (i >= 0)
            at = CardPoint(image, i);
        else if (!FreePoint(s, image, at))
            return QString();
        click(image, at, Qt::RightButton);
        if (!s.f.popupTable->isVisible())
            return QString();
        const TCard card = s.f.PopupCard;
        const QList<QAction *> items = ShownItems(s.f.popupTable);
        s.f.popupTable->hide();
        if (items.isEmpty())
            return QString();
        QAction *a = oneOf(items);
        const QString name = a->objectName();
        if (SkipArrows && (name == "pmCreateArrow" || name == "pmDeleteArrow"))
            return QString();
        if (SkipToBottomOfLibrary && name == "ToBottomOfLibrary1")
            return QString();
        Answer(s, name);
        a->trigger();
        FillDialogs(s);
        QString did =
            QString("popup %1 on %2 (%3) in zone %4").arg(name, card.Name).arg(card.UniqueID).arg(card.Location);
        if (name == "pmCreateArrow")
            did += FinishArrow(s);
        return did;
    }

    // The arrow being drawn ends on a card of either table, or on nothing.
    QString FinishArrow(Seat &s) {
        if (!s.f.PerformingArrow)
            return " (no arrow started)";
        TLayeredImage *image = oneOf(QList<TLayeredImage *>{s.f.Image32, s.f.ttNet1});
        const int i = CardOf(s, image, false);
        QPoint at;
        if (i >= 0)
            at = CardPoint(image, i);
        else if (!FreePoint(s, image, at))
            at = QPoint(5, 5);
        mouse(image, QEvent::MouseMove, at, Qt::NoButton, Qt::NoButton);
        click(image, at, Qt::LeftButton);
        return QString(" to %1 on %2").arg(at.x()).arg(image->objectName());
    }

    // Right-click on an own pile icon, then an item of its popup.
    QString PilePopup(Seat &s) {
        TImageControl *icon = oneOf(QList<TImageControl *>{s.f.iLibrary, s.f.iGrave, s.f.iExile, s.f.iSideboard});
        if (!icon->isVisible())
            return QString();
        click(icon, QPoint(10, 10), Qt::RightButton);
        if (!s.f.PopupHidden->isVisible())
            return QString();
        QList<QAction *> items;
        for (QAction *a : s.f.PopupHidden->actions())
            if (!a->isSeparator() && a->isVisible() && a->isEnabled())
                items.append(a);
        s.f.PopupHidden->hide();
        if (items.isEmpty())
            return QString();
        QAction *a = oneOf(items);
        Answer(s, a->objectName());
        a->trigger();
        return "pile popup " + a->objectName() + " on " + icon->objectName();
    }

    // A card dragged with the mouse from one image or pile icon to another place.
    QString Drag(Seat &s) {
        QList<QWidget *> targets;
        for (TLayeredImage *image : VisibleImages(s))
            targets.append(image);
        for (TImageControl *icon : {s.f.iLibrary, s.f.iGrave, s.f.iExile, s.f.iSideboard})
            if (icon->isVisible())
                targets.append(icon);
        QWidget *source = oneOf(targets);
        QWidget *target = chance(25) ? source : oneOf(targets);
        QPoint from, to;
        if (auto *image = qobject_cast<TLayeredImage *>(source)) {
            if (SkipDragsFromOpponentViewers && image->window() != &s.f && s.f.ImageOwner(image) != s.f.PlayerNumber)
                return QString();
            const int i = CardOf(s, image, true);
            if (i < 0)
                return QString();
            from = CardPoint(image, i);
        } else {
            from = QPoint(10, 10);
        }
        if (!FreePoint(s, target, to))
            return QString();
        const QPoint toLocal = source->mapFromGlobal(target->mapToGlobal(to));
        const Qt::KeyboardModifiers mods = chance(20) ? Qt::ShiftModifier : Qt::NoModifier;
        mouse(source, QEvent::MouseButtonPress, from, Qt::LeftButton, Qt::LeftButton);
        mouse(source, QEvent::MouseMove, from + QPoint(10, 6), Qt::NoButton, Qt::LeftButton, mods);
        mouse(source, QEvent::MouseMove, (from + toLocal) / 2, Qt::NoButton, Qt::LeftButton, mods);
        mouse(source, QEvent::MouseMove, toLocal, Qt::NoButton, Qt::LeftButton, mods);
        mouse(source, QEvent::MouseMove, toLocal + QPoint(1, 1), Qt::NoButton, Qt::LeftButton, mods);
        mouse(source, QEvent::MouseButtonRelease, toLocal + QPoint(1, 1), Qt::LeftButton, Qt::NoButton, mods);
        return QString("drag from %1 at %2,%3 to %4 at %5,%6%7")
            .arg(source->objectName())
            .arg(from.x())
            .arg(from.y())
            .arg(target->objectName())
            .arg(to.x())
            .arg(to.y())
            .arg(mods ? " with Shift" : "");
    }

    QString DoubleClickCard(Seat &s) {
        TLayeredImage *image = oneOf(QList<TLayeredImage *>{s.f.Image32, s.f.ttHand});
        const int i = CardOf(s, image, true);
        if (i < 0)
            return QString();
        doubleClick(image, CardPoint(image, i));
        return QString("double-click on %1 card %2").arg(image->objectName()).arg(i);
    }

    QString WheelOnCard(Seat &s) {
        const int i = CardOf(s, s.f.Image32, true);
        if (i < 0)
            return QString();
        const Qt::KeyboardModifiers mods =
            oneOf(QList<Qt::KeyboardModifiers>{Qt::NoModifier, Qt::ShiftModifier, Qt::ControlModifier});
        const int delta = chance(50) ? 120 : -120;
        wheel(s.f.Image32, CardPoint(s.f.Image32, i), delta, mods);
        // A second turn within the counter timer is taken as the same turn.
        s.f.CounterTime->stop();
        return QString("wheel %1 on table card %2").arg(delta).arg(i);
    }

    QString PhaseButton(Seat &s) {
        if (s.f.PhaseList.isEmpty())
            return QString();
        TImageControl *button = oneOf(s.f.PhaseList);
        const Qt::KeyboardModifiers mods = chance(20) ? Qt::ShiftModifier : Qt::NoModifier;
        click(button, QPoint(5, 5), Qt::LeftButton, mods);
        return "phase button " + button->objectName();
    }

    QString LifeOrPoisonIcon(Seat &s) {
        TImageControl *icon = chance(70) ? s.f.iLife : s.f.iPoison;
        if (!icon->isVisible())
            return QString();
        const Qt::MouseButton b = chance(50) ? Qt::LeftButton : Qt::RightButton;
        click(icon, QPoint(5, 5), b);
        return QString("%1 click on %2").arg(b == Qt::LeftButton ? "left" : "right", icon->objectName());
    }

    // A double-click on a pile icon opens its viewer (the opponent's too).
    QString OpenByIcon(Seat &s) {
        TImageControl *icon = oneOf(QList<TImageControl *>{s.f.iLibrary, s.f.iGrave, s.f.iExile, s.f.iSideboard,
                                                           s.f.oGraveyard, s.f.oExileImage});
        if (!icon->isVisible())
            return QString();
        mouse(icon, QEvent::MouseButtonDblClick, QPoint(5, 5), Qt::LeftButton, Qt::LeftButton);
        mouse(icon, QEvent::MouseButtonRelease, QPoint(5, 5), Qt::LeftButton, Qt::NoButton);
        return "double-click on " + icon->objectName();
    }

    QString CloseViewer(Seat &s) {
        const QList<TZoneForm *> open = OpenViewers(s);
        if (open.isEmpty())
            return QString();
        TZoneForm *viewer = oneOf(open);
        viewer->close();
        return "close " + viewer->objectName();
    }

    QString Save(Seat &s) {
        const QString path = s.f.SavesFolder() + QString("game%1.sav").arg(++savesMade);
        s.prompts.FileAnswers = {path};
        s.f.SaveGame1->trigger();
        TSavedGame game;
        QList<QByteArray> lines;
        QString error;
        if (!ReadSavedGameFile(path, s.f.Passphrases.SaveStreamPassphrase, s.f.Passphrases.SaveLinePassphrase, lines,
                               game, error)) {
            ADD_FAILURE() << "the save " << path.toStdString() << " does not read back: " << error.toStdString() << "\n"
                          << Where().toStdString();
            return "save (unreadable)";
        }
        const QStringList file = SavedRecords(game), table = SavedRecords(TableAsSavedBy(s.f));
        EXPECT_EQ(file, table) << "the save differs from the table it was written from\n" << Where().toStdString();
        saves[&s.f == &t.H() ? 0 : 1].append(path);
        return "save " + QFileInfo(path).fileName();
    }

    QString Load(Seat &s) {
        if (SkipLoads)
            return QString();
        const int me = &s.f == &t.H() ? 0 : 1;
        const bool autosave = chance(30);
        if (!autosave && saves[me].isEmpty())
            return QString();
        const QString path = autosave ? s.f.AutosaveFileName() : oneOf(saves[me]);
        // The autosave is written off the window's thread: the last one asked
        // for is read, as the load reads it.
        if (autosave)
            s.f.SettleAutosave();
        if (!QFileInfo::exists(path))
            return QString();
        TSavedGame game;
        QList<QByteArray> lines;
        QString error;
        if (!ReadSavedGameFile(path, s.f.Passphrases.SaveStreamPassphrase, s.f.Passphrases.SaveLinePassphrase, lines,
                               game, error))
            return QString();
        Seat o = other(s);
        const int mark = int(ChatLines(o.f).size()), ownMark = int(ChatLines(s.f).size());
        if (autosave) {
            s.f.miResumeGame->trigger();
        } else {
            s.prompts.FileAnswers = {path};
            s.f.LoadGame1->trigger();
        }
        auto finished = [](TForm1 &f, int from) {
            return ChatLines(f).mid(from).contains("Finished loading saved game.");
        };
        EXPECT_TRUE(WaitUntil([&] { return finished(s.f, ownMark) && finished(o.f, mark); }, 10000))
            << "the load never finished\n"
            << Where().toStdString() << "\n-- loading side:\n"
            << ChatLines(s.f).mid(ownMark).join('\n').toStdString() << "\n-- other side:\n"
            << ChatLines(o.f).mid(mark).join('\n').toStdString();
        Settled();
        // Each side holds the file's game from its own seat.
        TSavedGame seen = game;
        EXPECT_EQ(TableRecords(s.f), SavedRecords(game)) << Where().toStdString();
        TakeOtherSeat(seen);
        EXPECT_EQ(TableRecords(o.f), SavedRecords(seen)) << Where().toStdString();
        ++loadsDone;
        return QString("load %1").arg(autosave ? "autosave" : QFileInfo(path).fileName());
    }

    struct Kind {
        const char *name;
        int weight;
        QString (EveryAction::*run)(Seat &);
    };

    static const QList<Kind> &Kinds() {
        static const QList<Kind> kinds = {
            {"menu", 14, &EveryAction::MenuItem},
            {"card popup", 30, &EveryAction::CardPopup},
            {"pile popup", 5, &EveryAction::PilePopup},
            {"drag", 30, &EveryAction::Drag},
            {"double-click", 6, &EveryAction::DoubleClickCard},
            {"wheel", 4, &EveryAction::WheelOnCard},
            {"phase", 6, &EveryAction::PhaseButton},
            {"life icon", 3, &EveryAction::LifeOrPoisonIcon},
            {"open by icon", 4, &EveryAction::OpenByIcon},
            {"close viewer", 6, &EveryAction::CloseViewer},
            {"save", 2, &EveryAction::Save},
            {"load", 2, &EveryAction::Load},
        };
        return kinds;
    }

    // One random action of a random kind on the seat; false when it found
    // nothing to do. A load, which waits for both tables, is left out while
    // the link is down.
    bool RandomAction(Seat s, bool linkDown) {
        int total = 0;
        for (const Kind &k : Kinds())
            total += k.weight;
        int roll = pick(total);
        const Kind *kind = Kinds().data();
        while (roll >= kind->weight)
            roll -= (kind++)->weight;
        if (linkDown && kind->run == &EveryAction::Load)
            return false;
        const QString did = (this->*kind->run)(s);
        s.prompts.InputAnswers.clear();
        s.prompts.FileAnswers.clear();
        if (did.isEmpty()) {
            history.append(QString("%1: %2 (nothing to do)").arg(step).arg(kind->name));
            return false;
        }
        ++done[kind->name];
        history.append(QString("%1: %2 %3%4")
                           .arg(step)
                           .arg(s.f.Player[s.f.PlayerNumber].Name, did, linkDown ? " (link down)" : ""));
        return true;
    }

    // Neither side is getting a link back or catching up.
    bool LinkSettled() {
        for (TForm1 *f : {&t.H(), &t.J()})
            if (f->LinkWatch->Down() || f->LinkWatch->Holding() || f->LinkWatch->CatchingUp())
                return false;
        return true;
    }

    // A fault of the link, moves of both players while it lasts, and the
    // link back again.
    void LinkFault() {
        ++faults;
        // The first three are one of each kind; then drops and stalls at
        // random, and now and then a restart.
        const int kind = faults == 1 ? 0 : faults == 2 ? 5 : faults == 3 ? 9 : pick(10);
        const bool restart = kind == 9 && done.value("restart") < 2;
        const bool stall = !restart && kind >= 5;
        const int stallMs = faults == 2 || chance(50) ? 3000 + pick(1000) : 300 + pick(400);
        if (restart) {
            ++done["restart"];
            history.append(QString("%1: the joiner's program is killed and started again").arg(step));
            t.KillAndRestartJoiner();
            PrepareSeat(1);
            if (HasFatalFailure())
                return;
            JoinerDials();
        } else if (stall) {
            ++done["stall"];
            history.append(QString("%1: the link stalls for %2 ms").arg(step).arg(stallMs));
            proxy->Stall(true);
        } else {
            ++done["drop"];
            history.append(QString("%1: the link drops").arg(step));
            proxy->CloseAll();
        }
        // One player plays on meanwhile (a table started again waits for its
        // game). Moves of both on the same zone at once land in the order
        // they arrive, which may differ between the tables; the moves of
        // both sides during an outage are in e2e/linkfaults_test.cpp.
        const int actor = restart ? 0 : pick(2);
        for (int n = 1 + pick(4); n > 0; --n)
            RandomAction(seat(actor), true);
        if (stall) {
            PumpEvents(stallMs);
            proxy->Stall(false);
        }
        const bool back = WaitUntil(
            [&] {
                return LinkSettled() &&
                       (!restart || ChatLines(t.J()).join('\n').contains("You play on from Red's table"));
            },
            30000);
        ASSERT_TRUE(back) << "the link never came back\n"
                          << Where().toStdString() << "\n-- Red:\n"
                          << ChatLines(t.H()).mid(qMax(0, int(ChatLines(t.H()).size()) - 15)).join('\n').toStdString()
                          << "\n-- Blue:\n"
                          << ChatLines(t.J()).mid(qMax(0, int(ChatLines(t.J()).size()) - 15)).join('\n').toStdString();
        ExpectAlike();
    }

    void Run() {
        const RunOptions o = Options();
        dice.seed(o.seed);
        QElapsedTimer clock;
        clock.start();
        for (step = 0; step < o.steps; ++step) {
            if (step > 5 && chance(o.faultPercent)) {
                LinkFault();
                if (HasFatalFailure() || HasFailure())
                    return;
                continue;
            }
            if (!RandomAction(seat(pick(2)), false))
                continue;
            ExpectAlike();
            if (HasFatalFailure() || HasFailure())
                return;
        }
        std::cout << "seed " << o.seed << ": " << o.steps << " steps in " << clock.elapsed() << " ms;";
        for (auto it = done.begin(); it != done.end(); ++it)
            std::cout << " " << it.key().toStdString() << " " << it.value();
        std::cout << "; saves " << savesMade << ", loads " << loadsDone << ", link faults " << faults << std::endl;
    }
};

TEST_F(EveryAction, BothTablesStayAlikeThroughARandomGame) {
    Run();
    // The run was not idle: every kind of action did something, and the
    // link failed in every way.
    for (const char *kind : {"menu", "card popup", "drag", "phase", "save", "drop", "stall", "restart"})
        EXPECT_GT(done.value(kind), 0) << kind;
}

} // namespace
