// Two connected tables: a long random run of moves by mouse, draws, drops and
// shuffles on both, after which both show every zone card by card alike.
#include "actions/ui/zones/GraveyardViewer.h"
#include "actions/ui/zones/LibraryViewer.h"
#include "core/ui/MainUnit.h"
#include "platform/ui/LayeredImage.h"
#include "support/TwoTables.h"

#include <QAction>
#include <QCoreApplication>
#include <QMouseEvent>
#include <random>

namespace {

// Takes p in the widget's own coordinates and derives the global point from it. sendEvent delivers
// at once, without the event queue, so the widget has handled the event when this returns. As in
// Qt's own events, button is the one that changed and buttons those held afterwards: a press has
// left in both, a move has none and left, a release has left and none.
void send(QWidget *w, QEvent::Type type, QPoint p, Qt::MouseButton button, Qt::MouseButtons buttons) {
    QMouseEvent e(type, QPointF(p), QPointF(w->mapToGlobal(p)), button, buttons, Qt::NoModifier);
    QCoreApplication::sendEvent(w, &e);
}

// One side's play: its own cards only, as a player acts.
struct Side {
    TForm1 &f;
    TInstance &app;
    // Seeded with a fixed number by the test, so a side makes the same sequence of choices on each
    // run with the same standard library.
    std::mt19937 rng;

    TDeck &zone(int z) { return f.Player[f.PlayerNumber].Tabletop.Deck[z]; }
    // Gives 0 to n - 1. n must be at least 1, as an empty range is undefined; this is why step()
    // checks that a zone holds cards before it picks from it.
    int pick(int n) { return std::uniform_int_distribution<int>(0, n - 1)(rng); }

    // A card made in the own hand and announced, then put into the library.
    void deal(int n) {
        for (int i = 0; i < n; ++i) {
            const qint32 id = f.GetUniqueID();
            // Names repeat: 14 cards give five each of Card 0 and Card 1 and four of Card 2. Cards
            // of one name are told apart by id alone.
            const QString name = QString("Card %1").arg(i % 3);
            f.CreateCard(f.ttHand, 60, 40, name, id, false, false, "", f.PlayerNumber, zone(0), true, "M10",
                         f.PlayerNumber, "", "", false, "", "");
            const QString me = QString::number(f.PlayerNumber);
            // Repeats the id, name and position given to CreateCard above; change one and the
            // other must follow, or the two tables start from different cards.
            f.SendData("CreateCard|" + me + "|0|60|40|" + name + "|0|" + QString::number(id) + "|0||" + me + "|" + me +
                       "|-1|M10|" + me + "|||0|||");
            f.VisualAddCard(app.formLibrary->ttLibrary, zone(0), zone(6), id, true, true);
        }
    }

    // Plays a whole drag without mouse events. The drop is made only if accept is still true after
    // the drag call, but EndDrag runs either way, so a refused drop does not leave its drag open
    // for the next step.
    void dropOn(TLayeredImage *target, TLayeredImage *source, qint32 uid, QPoint at) {
        f.MovedUID = uid;
        bool accept = true;
        f.TImage32DragCard(target, source, at.x(), at.y(), accept);
        if (accept)
            f.TImage32DragDrop(target, source, at.x(), at.y());
        f.EndDrag();
    }

    // x runs from 100 to 379 and y from 40 to 119.
    QPoint tablePoint() { return QPoint(100 + pick(280), 40 + pick(80)); }

    void step() {
        TLayeredImage *grave = app.formGrave->ttGrave, *library = app.formLibrary->ttLibrary;
        // Eight equally likely actions. One whose source zone is too small does nothing, so a step
        // need not change the table.
        switch (pick(8)) {
        case 0: // draw
            if (!zone(6).Self.isEmpty())
                f.SpawnCard(f.ttHand, 100, 40, zone(6), zone(0), zone(6).Self.last().UniqueID, false);
            break;
        case 1: // hand to table
            if (!zone(0).Self.isEmpty())
                dropOn(f.Image32, f.ttHand, zone(0).Self[pick(int(zone(0).Self.size()))].UniqueID, tablePoint());
            break;
        case 2: { // a move on the table by mouse
            if (zone(1).Self.isEmpty())
                break;
            // A copy, not a reference: the events below may change the zone while they are
            // handled.
            const TCard c = zone(1).Self[pick(int(zone(1).Self.size()))];
            const QPoint from(c.X, c.Y), to = tablePoint();
            send(f.Image32, QEvent::MouseButtonPress, from, Qt::LeftButton, Qt::LeftButton);
            // A short move of 8 pixels comes before the jump to the target, so the table sees a
            // drag under way and not one single leap.
            send(f.Image32, QEvent::MouseMove, from + QPoint(8, 0), Qt::NoButton, Qt::LeftButton);
            send(f.Image32, QEvent::MouseMove, to, Qt::NoButton, Qt::LeftButton);
            send(f.Image32, QEvent::MouseButtonRelease, to, Qt::LeftButton, Qt::NoButton);
            break;
        }
        case 3: // table to graveyard
            if (!zone(1).Self.isEmpty())
                dropOn(grave, f.Image32, zone(1).Self[pick(int(zone(1).Self.size()))].UniqueID,
                       QPoint(40, 20 + pick(200)));
            break;
        case 4: // graveyard to table
            if (!zone(3).Self.isEmpty())
                dropOn(f.Image32, grave, zone(3).Self[pick(int(zone(3).Self.size()))].UniqueID, tablePoint());
            break;
        case 5: // shuffle
            if (!zone(6).Self.isEmpty())
                f.VisualShuffle(zone(6));
            break;
        case 6: { // reorder the graveyard by mouse: its top card to the top of the column
            if (zone(3).Self.size() < 2)
                break;
            const TCard top = zone(3).Self.last();
            // Pressed 45 below the card's Y and then moved up: with Y at 100 the press is at 145,
            // the first move at 135 and the release at 20.
            const QPoint from(top.X, top.Y + 45);
            send(grave, QEvent::MouseButtonPress, from, Qt::LeftButton, Qt::LeftButton);
            send(grave, QEvent::MouseMove, from + QPoint(0, -10), Qt::NoButton, Qt::LeftButton);
            send(grave, QEvent::MouseMove, QPoint(top.X, 20), Qt::NoButton, Qt::LeftButton);
            send(grave, QEvent::MouseButtonRelease, QPoint(top.X, 20), Qt::LeftButton, Qt::NoButton);
            break;
        }
        case 7: // hand into the library
            if (!zone(0).Self.isEmpty())
                dropOn(library, f.ttHand, zone(0).Self[pick(int(zone(0).Self.size()))].UniqueID,
                       QPoint(40, 20 + pick(200)));
            break;
        }
    }
};

// What must match for a card: id, place and flipped state. Names and counters are not compared.
struct CardFacts {
    qint32 id, x, y;
    bool flipped;
    bool operator==(const CardFacts &) const = default;
};

// Keeps the zone's order, so two zones with the same cards in another order differ; this is how an
// unequal shuffle shows.
QList<CardFacts> facts(const TDeck &d) {
    QList<CardFacts> out;
    for (const TCard &c : d.Self)
        out.append({c.UniqueID, c.X, c.Y, c.Flipped});
    return out;
}

std::string describe(const QList<CardFacts> &l) {
    std::string s;
    for (const CardFacts &c : l)
        s += std::to_string(c.id) + "@" + std::to_string(c.x) + "," + std::to_string(c.y) + (c.flipped ? "v " : " ");
    return s;
}

// Each zone of the host's table beside the same zone on the joiner's: the
// two tables swap, everything else is named alike.
QList<std::pair<const TDeck *, const TDeck *>> sameZones(TForm1 &h, TForm1 &j) {
    QList<std::pair<const TDeck *, const TDeck *>> out;
    for (int p : {0, 1}) {
        for (int z : {0, 3, 4, 5, 6})
            out.append(
                std::pair<const TDeck *, const TDeck *>{&h.Player[p].Tabletop.Deck[z], &j.Player[p].Tabletop.Deck[z]});
    }
    // A card the host plays lies in zone 1 of its own player here and in zone 7 of the joiner's
    // own player over there.
    out.append(std::pair<const TDeck *, const TDeck *>{&h.Player[0].Tabletop.Deck[1], &j.Player[1].Tabletop.Deck[7]});
    out.append(std::pair<const TDeck *, const TDeck *>{&h.Player[0].Tabletop.Deck[7], &j.Player[1].Tabletop.Deck[1]});
    return out;
}

} // namespace

TEST(TwoTablesPointerMoves, MouseMovesDropsDrawsAndShufflesLeaveBothTablesAlike) {
    TwoTables t;
    ASSERT_TRUE(t.ConnectSockets());
    for (TForm1 *f : {&t.H(), &t.J()}) {
        f->SnaptoGrid->setChecked(false);
        f->miAutoarrangeHand->setChecked(true);
    }
    // Different seeds, so the two sides do not mirror each other's moves.
    Side host{t.H(), *t.host, std::mt19937(1)}, joiner{t.J(), *t.joiner, std::mt19937(2)};
    host.deal(14);
    joiner.deal(14);
    // The sides do not wait for agreement between rounds, so moves of both can cross on the way.
    for (int i = 0; i < 90; ++i) {
        host.step();
        joiner.step();
        PumpEvents(5);
    }
    auto alike = [&] {
        for (const auto &[a, b] : sameZones(t.H(), t.J()))
            if (facts(*a) != facts(*b))
                return false;
        return true;
    };
    // Expected, not asserted: after a timeout the loop below still runs and prints the zones that
    // differ.
    EXPECT_TRUE(WaitUntil(alike, 10000));
    int cards = 0;
    for (const auto &[a, b] : sameZones(t.H(), t.J())) {
        EXPECT_EQ(facts(*a), facts(*b)) << "zone " << a->Tag << " of " << a->Owner << "\n"
                                        << describe(facts(*a)) << "\n"
                                        << describe(facts(*b));
        cards += int(a->Self.size());
    }
    // 14 cards dealt by each side. A card lost or doubled on both tables alike would pass the
    // comparison above but not this count.
    EXPECT_EQ(cards, 28);
    // Every zone the run touched moved cards: the run was not idle.
    EXPECT_FALSE(t.H().Player[0].Tabletop.Deck[1].Self.isEmpty() && t.H().Player[0].Tabletop.Deck[3].Self.isEmpty());
    for (TForm1 *f : {&t.H(), &t.J()})
        for (const QString &line : ChatLines(*f))
            EXPECT_FALSE(line.contains("small bug")) << line.toStdString();
}
