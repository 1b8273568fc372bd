// The state digest: two tables holding the same game from opposite seats
// digest alike, whatever each keeps for itself (pictures, texts from its own
// card database, where an arrow lies among the cards); any single change of
// what both keep in step (arrows among it) makes them differ and is named;
// the command text reads back as it was written.
#include "core/StateDigest.h"

#include <functional>
#include <gtest/gtest.h>
#include <random>

namespace {

using Dice = std::mt19937;

// The index is the raw draw modulo the list's length, so the list must hold at least one text; an
// empty one would divide by zero. A blank entry such as "" is drawn like the others and leaves
// that field empty on some cards.
QString pick(Dice &dice, const QStringList &from) {
    return from[dice() % from.size()];
}

// Fills only fields that both tables must agree on; what a table keeps for itself is left at its
// default until scrambleLocalFields runs. Each field takes its own draw in this order, so adding,
// removing or reordering a line changes every later card made from the same seed.
TCard randomCard(Dice &dice, qint32 uid) {
    TCard c;
    c.UniqueID = uid;
    c.Name = pick(dice, {"Bear", "Island", "Forest", "Hill Giant", "Fire/Ice"});
    c.X = qint32(dice() % 700);
    c.Y = qint32(dice() % 400);
    c.Turned = dice() % 2;
    c.Attacking = dice() % 2;
    c.Untaps = dice() % 2;
    c.Flipped = dice() % 2;
    c.Owner = qint32(dice() % 2);
    c.Controller = std::uint8_t(dice() % 2);
    c.Color = pick(dice, {"Red", "Green", " Colorless", ""});
    c.Points = pick(dice, {"2/2", "", "3/3"});
    c.Counters = pick(dice, {"", "1", "+1/+1 x2"});
    c.CardSet = pick(dice, {"M10", "TS1", ""});
    c.Transform = pick(dice, {"", "Other Face"});
    // The last note holds the very character that roundTrip splits the command at. If a note ever
    // went into the text as it stands, the fields after it would shift and the read back would
    // fail.
    c.Note = pick(dice, {"", "a note", "blocks | first"});
    return c;
}

// What each table keeps for itself only: changed at random on a copy.
void scrambleLocalFields(Dice &dice, TCard &c) {
    c.PictureIndex = qint32(dice() % 50);
    c.DefPic = dice() % 2;
    c.Visible = dice() % 2;
    c.Active = dice() % 2;
    c.Locked = dice() % 2;
    c.Selected = dice() % 2;
    c.Location = qint32(dice() % 8);
    c.Text = pick(dice, {"", "Rules text.", " "});
    c.Cost = pick(dice, {"", "1G"});
    c.Kind = pick(dice, {"", "Creature - Bear"});
}

// The names can be set only after ResetPlayerRecords, because the player list is empty before it.
// Both seats get the same names at the same index, so a difference line says Red for seat 0 and
// Blue for seat 1 whichever table reads it.
TTableState emptyTable(qint32 seat) {
    TTableState s;
    s.PlayerLimit = 2;
    s.PlayerNumber = seat;
    s.OpponentNumber = 1 - seat;
    s.ResetPlayerRecords();
    s.Player[0].Name = "Red";
    s.Player[1].Name = "Blue";
    return s;
}

// The table of a seat in a state: zone 1 or 7 of the local record.
TDeck &tableOf(TTableState &s, qint32 seat) {
    // With PlayerNumber 1, seat 1's table is Player[1] zone 1 and seat 0's table is Player[1] zone
    // 7. Player[0]'s own zone 1 is never used on that side.
    return s.Player[s.PlayerNumber].Tabletop.Deck[seat == s.PlayerNumber ? ZoneTable : ZoneOpponentTable];
}
// Only the table needs mapping; a hand, graveyard, exile, sideboard or library lies under its
// seat's own record on both sides. Callers ask for ZoneTable whichever seat they mean, and never
// for zone 7.
TDeck &zoneOf(TTableState &s, qint32 seat, qint32 zone) {
    return zone == ZoneTable ? tableOf(s, seat) : s.Player[seat].Tabletop.Deck[zone];
}

// Starts as two empty games that agree, one per seat. A test makes them drift apart by changing
// just one of the two members.
struct Pair {
    TTableState seat0 = emptyTable(0), seat1 = emptyTable(1);
};

// One game as seat 0 and seat 1 hold it: every zone alike, each table's own
// fields scrambled, and the same arrows on both, each in the zones every
// table keeps them in (both tables and the bar), wherever among the cards.
Pair randomGame(Dice &dice, int maxCards = 30) {
    Pair g;
    // The chained assignment makes one draw and gives it to both sides; two separate calls would
    // draw twice and the games would differ. The life and poison below are shared in the same way.
    g.seat0.CurrentPhase = g.seat1.CurrentPhase = pick(dice, {"None", "Main", "Draw", "TurnPass"});
    for (qint32 p = 0; p < 2; ++p) {
        // Gives -5 to 34, so totals of zero and below also have to survive the command text.
        g.seat0.Player[p].Life = g.seat1.Player[p].Life = qint32(dice() % 40) - 5;
        g.seat0.Player[p].Poison = g.seat1.Player[p].Poison = qint32(dice() % 10);
    }
    // Cards and arrows share this counter, which is raised before each use, so a game has no
    // duplicate identifiers. They start at 100001 and stay close to it, which keeps fixed numbers
    // such as 424242, 555555 and 999999 free for the tests.
    qint32 uid = 100000;
    const int cards = int(dice() % (maxCards + 1));
    for (int i = 0; i < cards; ++i) {
        const qint32 seat = qint32(dice() % 2);
        // Zone 2, the bar, gets no cards here, only arrows later. Zone 7 is missing because zoneOf
        // reaches it when the table asked for belongs to the other seat.
        const qint32 zone = QList<qint32>{0, 1, 3, 4, 5, 6}[dice() % 6];
        TCard card = randomCard(dice, ++uid);
        TDeck &a = zoneOf(g.seat0, seat, zone), &b = zoneOf(g.seat1, seat, zone);
        // One position serves both copies, since the order within a zone is part of what is
        // compared. This works because the two zones still have equal lengths: the arrows, which
        // lie at different places on each side, are added only after the last card.
        const qsizetype at = dice() % (a.Self.size() + 1);
        scrambleLocalFields(dice, card);
        a.Self.insert(at, card);
        // A second scramble between the two inserts gives the copies different local fields, so a
        // digest that took in a picture index or a rules text would fail the equality test.
        scrambleLocalFields(dice, card);
        b.Self.insert(at, card);
    }
    const int arrows = int(dice() % 4);
    for (int i = 0; i < arrows; ++i) {
        TCard arrow;
        arrow.Name = ArrowCardName;
        arrow.UniqueID = ++uid;
        for (TTableState *s : {&g.seat0, &g.seat1})
            for (qint32 z : {ZoneTable, ZoneBar, ZoneOpponentTable}) {
                // All three copies go into the record of the table's own player, with the same
                // identifier in each. The position is drawn anew for every zone and side, so equal
                // digests show that an arrow's place among the cards does not count.
                TDeck &deck = s->Player[s->PlayerNumber].Tabletop.Deck[z];
                deck.Self.insert(dice() % (deck.Self.size() + 1), arrow);
            }
    }
    return g;
}

// Sends a digest through its text form and back, as it would reach the other table. A failed read
// is reported but does not stop the test, so the caller still goes on to compare what was read.
TStateDigest roundTrip(const TStateDigest &d) {
    QStringList fields = StateDigestCommand(d).split('|');
    fields.removeLast(); // the empty rest after the last "|"
    TStateDigest back;
    EXPECT_TRUE(ParseStateDigest(fields, back));
    return back;
}

} // namespace

// The fixed seed makes a failing round number repeatable. Each round compares the digests
// directly, then with one side read back from text, and finally asks that no difference is listed,
// so SameState and StateDifferences cannot disagree about an equal game.
TEST(StateDigest, TenThousandEqualGamesDigestAlikeFromBothSeats) {
    Dice dice(2804);
    for (int round = 0; round < 10000; ++round) {
        const Pair g = randomGame(dice);
        // Neither digest is told which seat the other has: each is made from one table's state
        // alone, so the mapping of zones 1 and 7 has to happen inside MakeStateDigest.
        const TStateDigest a = MakeStateDigest(g.seat0), b = MakeStateDigest(g.seat1);
        ASSERT_TRUE(SameState(a, b)) << "round " << round << ": "
                                     << StateDifferences(b, a, g.seat0, "Blue").join("; ").toStdString();
        ASSERT_TRUE(SameState(roundTrip(a), b)) << "round " << round;
        ASSERT_TRUE(StateDifferences(b, a, g.seat0, "Blue").isEmpty());
    }
}

// Each row makes one change on one side of an equal pair, and then both the comparison and the
// wording must notice it. A field newly kept in step by both tables needs a row here, or nothing
// shows that the digest covers it.
TEST(StateDigest, EverySingleChangeOfWhatBothTablesKeepMakesThemDiffer) {
    using Change = std::function<bool(TTableState &, Dice &)>;
    // A change to a random card of a zone; false when the zone is empty.
    auto onCard = [](qint32 zone, std::function<void(TCard &)> change) -> Change {
        // Arrows share these zones with the cards, so their indexes are left out first; otherwise
        // a row could alter an arrow instead of a card's field. A zone with nothing but arrows
        // therefore counts as empty, which also keeps the modulo below from dividing by zero.
        return [zone, change](TTableState &s, Dice &dice) {
            TDeck &deck = zoneOf(s, qint32(dice() % 2), zone);
            QList<int> real;
            for (int i = 0; i < deck.Self.size(); ++i)
                if (deck.Self[i].Name != ArrowCardName)
                    real.append(i);
            if (real.isEmpty())
                return false;
            change(deck.Self[real[dice() % real.size()]]);
            return true;
        };
    };
    // The seat is drawn at random in the card rows, so the expected part is only "'s table" or the
    // like, without Red or Blue. Rows for life and poison fix the seat and can ask for the full
    // name.
    const struct {
        const char *field;
        Change change;
        const char *named; // a part of the line that must name it
    } changes[] = {
        {"table X", onCard(1, [](TCard &c) { c.X += 1; }), "'s table"},
        {"table Y", onCard(1, [](TCard &c) { c.Y -= 1; }), "'s table"},
        {"Turned", onCard(1, [](TCard &c) { c.Turned = !c.Turned; }), "'s table"},
        {"Attacking", onCard(1, [](TCard &c) { c.Attacking = !c.Attacking; }), "'s table"},
        {"Untaps", onCard(1, [](TCard &c) { c.Untaps = !c.Untaps; }), "'s table"},
        {"Flipped", onCard(1, [](TCard &c) { c.Flipped = !c.Flipped; }), "'s table"},
        {"Owner", onCard(1, [](TCard &c) { c.Owner = 1 - c.Owner; }), "'s table"},
        {"Controller", onCard(1, [](TCard &c) { c.Controller = std::uint8_t(1 - c.Controller); }), "'s table"},
        {"Color", onCard(1, [](TCard &c) { c.Color += "x"; }), "'s table"},
        {"Points", onCard(1, [](TCard &c) { c.Points += "1"; }), "'s table"},
        {"Counters", onCard(1, [](TCard &c) { c.Counters += "1"; }), "'s table"},
        {"CardSet", onCard(1, [](TCard &c) { c.CardSet += "A"; }), "'s table"},
        {"Transform", onCard(1, [](TCard &c) { c.Transform += "b"; }), "'s table"},
        {"Note", onCard(1, [](TCard &c) { c.Note += "!"; }), "'s table"},
        {"table Name", onCard(1, [](TCard &c) { c.Name += "s"; }), "'s table"},
        {"table UniqueID", onCard(1, [](TCard &c) { c.UniqueID += 7; }), "'s table"},
        {"graveyard X", onCard(3, [](TCard &c) { c.X += 50; }), "'s graveyard"},
        {"graveyard Counters", onCard(3, [](TCard &c) { c.Counters = "9"; }), "'s graveyard"},
        {"exile Flipped", onCard(4, [](TCard &c) { c.Flipped = !c.Flipped; }), "'s exile"},
        {"hand Name", onCard(0, [](TCard &c) { c.Name += "s"; }), "'s hand"},
        {"hand UniqueID", onCard(0, [](TCard &c) { c.UniqueID += 1; }), "'s hand"},
        {"sideboard UniqueID", onCard(5, [](TCard &c) { c.UniqueID += 1; }), "'s sideboard"},
        {"library Name", onCard(6, [](TCard &c) { c.Name = "Other"; }), "'s library"},
        {"library order",
         [](TTableState &s, Dice &dice) {
             // Swaps the first neighbours that differ in identifier or name, since swapping two
             // alike would change nothing. It needs two cards: with fewer the loop does not run
             // and the round is skipped.
             TDeck &d = zoneOf(s, qint32(dice() % 2), ZoneLibrary);
             for (int i = 0; i + 1 < d.Self.size(); ++i)
                 if (d.Self[i].UniqueID != d.Self[i + 1].UniqueID || d.Self[i].Name != d.Self[i + 1].Name) {
                     d.Self.swapItemsAt(i, i + 1);
                     return true;
                 }
             return false;
         },
         "'s library"},
        {"a card gone",
         [](TTableState &s, Dice &dice) {
             // Removes the lowest card that is not an arrow. The zone then has one card fewer than
             // on the other side, so the line has to take the form that gives both counts, which
             // is where " sees " comes from.
             TDeck &d = zoneOf(s, qint32(dice() % 2), QList<qint32>{0, 1, 3, 4, 5, 6}[dice() % 6]);
             for (int i = 0; i < d.Self.size(); ++i)
                 if (d.Self[i].Name != ArrowCardName) {
                     d.Self.removeAt(i);
                     return true;
                 }
             return false;
         },
         " sees "},
        {"a card moved to another zone",
         [](TTableState &s, Dice &dice) {
             const qint32 seat = qint32(dice() % 2);
             TDeck &from = zoneOf(s, seat, ZoneTable);
             for (int i = 0; i < from.Self.size(); ++i)
                 if (from.Self[i].Name != ArrowCardName) {
                     // The card keeps its fields and only changes zones, so the table is one short
                     // and the graveyard one over. The row asks for the graveyard, which shows
                     // that the lines do not end with the first zone that differs.
                     zoneOf(s, seat, ZoneGraveyard).Self.append(from.Self.takeAt(i));
                     return true;
                 }
             return false;
         },
         "'s graveyard"},
        {"life of seat 0", [](TTableState &s, Dice &) { return ++s.Player[0].Life, true; }, "Red's life"},
        {"life of seat 1", [](TTableState &s, Dice &) { return --s.Player[1].Life, true; }, "Blue's life"},
        {"poison of seat 0", [](TTableState &s, Dice &) { return ++s.Player[0].Poison, true; }, "Red's poison"},
        {"poison of seat 1", [](TTableState &s, Dice &) { return ++s.Player[1].Poison, true; }, "Blue's poison"},
        {"phase", [](TTableState &s, Dice &) { return s.CurrentPhase += "x", true; }, "the phase"},
        {"an arrow more",
         [](TTableState &s, Dice &) {
             TCard arrow;
             arrow.Name = ArrowCardName;
             arrow.UniqueID = 999999;
             // Follows the rule randomGame keeps: an arrow lies in both table zones and the bar of
             // the local record. The number 999999 is beyond what randomGame hands out, so it is
             // surely a new arrow.
             for (qint32 z : {ZoneTable, ZoneBar, ZoneOpponentTable})
                 s.Player[s.PlayerNumber].Tabletop.Deck[z].Self.append(arrow);
             return true;
         },
         "the arrows"},
        {"a rubber band's marker left behind",
         [](TTableState &s, Dice &dice) {
             TCard marker;
             marker.Name = dice() % 2 ? OutlineCardName : SelectorCardName;
             marker.UniqueID = 555555;
             // Unlike an arrow, a marker goes into one table only and is reported as part of that
             // table. The row does not raise ProcessingRect, so the marker is not excused as a
             // band still being drawn.
             tableOf(s, qint32(dice() % 2)).Self.append(marker);
             return true;
         },
         "'s table"},
    };
    // One generator runs through all rows, so a row added or changed in the middle gives the rows
    // after it different games.
    Dice dice(1231);
    for (const auto &c : changes) {
        SCOPED_TRACE(c.field);
        int tried = 0;
        // A round in which the change found no card is not counted as tried. The loop ends at 150
        // real tries, or after 400 rounds if the zone is often empty.
        for (int round = 0; round < 400 && tried < 150; ++round) {
            Pair g = randomGame(dice, 40);
            // Either side may be the one that changed.
            TTableState &changed = dice() % 2 ? g.seat1 : g.seat0;
            // Comparing addresses finds the side that was not drawn, so this one stays as
            // randomGame made it and acts as the reader below.
            TTableState &kept = &changed == &g.seat0 ? g.seat1 : g.seat0;
            if (!c.change(changed, dice))
                continue;
            ++tried;
            // Only the changed side goes through text, like a digest that arrives from the other
            // table. A change that shows in the digest but is lost in the command would be caught
            // here too.
            const TStateDigest theirs = roundTrip(MakeStateDigest(changed));
            const TStateDigest mine = MakeStateDigest(kept);
            ASSERT_FALSE(SameState(theirs, mine)) << "round " << round;
            const QString line = StateDifferences(theirs, mine, kept, "Other").join("; ");
            ASSERT_TRUE(line.contains(c.named)) << line.toStdString();
        }
        // Guards against a row that passes because its change hardly ever applied. With 40 cards
        // at most instead of the default 30, empty zones are rarer.
        EXPECT_GE(tried, 50);
    }
}

// Seat 0 reads. For an open zone the line may give name and identifier, but for the other player's
// hand only a position, because a name there would reveal a card the reader must not see.
TEST(StateDigest, TheDifferenceNamesTheOpenCardButNotAHiddenOne) {
    Pair g;
    for (TTableState *s : {&g.seat0, &g.seat1}) {
        for (int i = 0; i < 3; ++i) {
            TCard c;
            c.UniqueID = 100001 + i;
            c.Name = "Bear";
            c.X = 100 * (i + 1);
            // The list stores a copy, so the same variable can be changed and used again for the
            // hand. After the loop both sides hold Bears 100001 to 100003 at X 100, 200 and 300,
            // and hand cards 200001 to 200003.
            tableOf(*s, 0).Self.append(c);
            c.UniqueID = 200001 + i;
            c.Name = "Secret";
            s->Player[1].Tabletop.Deck[ZoneHand].Self.append(c);
        }
    }
    tableOf(g.seat1, 0).Self[1].X = 500;                  // seat 1 holds Red's card 2 elsewhere
    g.seat1.Player[1].Tabletop.Deck[0].Self.removeLast(); // and one card less in its own hand
    const QStringList lines = StateDifferences(MakeStateDigest(g.seat1), MakeStateDigest(g.seat0), g.seat0, "Blue");
    ASSERT_EQ(lines.size(), 2);
    EXPECT_EQ(lines[0], "Red's table: the cards differ, first at Bear (100002)");
    // Positions are counted from 1 at the bottom. The first two hand cards match and the reader's
    // third, at index 2, has no partner, hence card 3.
    EXPECT_EQ(lines[1], "Blue's hand: Red sees 3 cards, Blue sees 2, first at card 3 from the bottom");
    EXPECT_FALSE(lines.join(' ').contains("Secret"));
}

// A card moved on one table only also went to the front of that table's
// order: the line names that card, not the one that slid into its place.
// Whichever seat holds the table and whichever seat reads the difference,
// the card named is one this table holds and the other does not hold alike.
TEST(StateDigest, TheCardNamedIsTheOneThatDiffersNotTheOneThatSlidIntoItsPlace) {
    using Change = std::function<void(TDeck &)>;
    // Each change is made on the reading table, which starts as 101, 102, 103 from the bottom.
    // When only the order differs there is no altered card to find, so the first place that does
    // not match decides: 102, 101, 103 names 102.
    const struct {
        const char *what;
        Change change;     // on the reading table
        const char *named; // "" when no card is named
    } cases[] = {
        {"middle card moved to the front",
         [](TDeck &d) {
             // X goes from 260 to 560 and the order becomes 101, 103, 102. At index 1 the reader
             // now has 103 where the other has 102, but 103 is alike on both sides, so a plain
             // comparison by place would blame the wrong card.
             d.Self[1].X = 560;
             d.Self.move(1, 2);
         },
         "the cards differ, first at Refusal (102)"},
        {"first card moved to the front",
         [](TDeck &d) {
             d.Self[0].Y = 60;
             d.Self.move(0, 2);
         },
         "the cards differ, first at Island (101)"},
        {"last card's counters", [](TDeck &d) { d.Self[2].Counters = "2"; }, "the cards differ, first at Bearer (103)"},
        {"only the order", [](TDeck &d) { d.Self.swapItemsAt(0, 1); }, "the cards differ, first at Refusal (102)"},
        {"a card here the other lacks",
         [](TDeck &d) {
             // A copy of Island with its own identifier and name, giving 101, 104, 102, 103. Every
             // card above it has shifted by one, yet only 104 is unknown to the other side.
             TCard extra = d.Self[0];
             extra.UniqueID = 104;
             extra.Name = "Drake";
             d.Self.insert(1, extra);
         },
         "sees 4 cards, Other sees 3, first at Drake (104)"},
        {"a card the other has and this table lacks", [](TDeck &d) { d.Self.removeAt(1); },
         "sees 2 cards, Other sees 3"},
    };
    // The four combinations cover a table read by its own player, who holds it as zone 1, and by
    // the other one, who holds it as zone 7.
    for (const qint32 owner : {0, 1})
        for (const qint32 reader : {0, 1}) {
            for (const auto &c : cases) {
                SCOPED_TRACE(std::string(c.what) + " owner " + std::to_string(owner) + " reader " +
                             std::to_string(reader));
                Pair g;
                for (TTableState *s : {&g.seat0, &g.seat1}) {
                    const char *names[] = {"Island", "Refusal", "Bearer"};
                    for (int i = 0; i < 3; ++i) {
                        TCard card;
                        card.UniqueID = 101 + i;
                        card.Name = names[i];
                        // Gives X 110, 260 and 410, the same on both sides, so the case's own
                        // change is the only difference.
                        card.X = 110 + 150 * i;
                        card.Y = 160;
                        card.Owner = card.Controller = std::uint8_t(owner);
                        tableOf(*s, owner).Self.append(card);
                    }
                }
                TTableState &here = reader ? g.seat1 : g.seat0, &there = reader ? g.seat0 : g.seat1;
                c.change(tableOf(here, owner));
                const QStringList lines =
                    StateDifferences(MakeStateDigest(there), MakeStateDigest(here), here, "Other");
                // One change within one zone must give exactly one line; a second would mean that
                // the other table or another zone was reported as well.
                ASSERT_EQ(lines.size(), 1) << lines.join('\n').toStdString();
                const QString table = QString(owner ? "Blue" : "Red") + "'s table: ";
                EXPECT_TRUE(lines[0].startsWith(table)) << lines[0].toStdString();
                // The end of the line is compared rather than a part of it, so the case that names
                // no card also fails if a card is added after the counts.
                EXPECT_TRUE(lines[0].endsWith(c.named)) << lines[0].toStdString();
            }
        }
}

TEST(StateDigest, ADamagedDigestIsNotRead) {
    Dice dice(7);
    const Pair g = randomGame(dice, 20);
    // The undamaged list has to be accepted first; otherwise the refusals below could come from
    // something other than the damage.
    QStringList good = StateDigestCommand(MakeStateDigest(g.seat0)).split('|');
    good.removeLast();
    TStateDigest d;
    ASSERT_TRUE(ParseStateDigest(good, d));
    // The indexes count the fields after the split: 4 is a life total, the zones include 8 to 10,
    // and the arrows come last. If the command gains or loses a field, these must be moved along,
    // or a case damages something other than its name says. In "0:0:5:1f:" the count is 5 while no
    // card hashes follow.
    const struct {
        const char *what;
        std::function<void(QStringList &)> damage;
    } cases[] = {
        {"a zone missing", [](QStringList &f) { f.removeAt(f.size() - 2); }},
        {"an arrow not a number", [](QStringList &f) { f.last() = "arrows:12,x"; }},
        {"life not a number", [](QStringList &f) { f[4] = "many"; }},
        {"zone out of order", [](QStringList &f) { f.swapItemsAt(8, 9); }},
        {"count above the cards", [](QStringList &f) { f[8] = "0:0:5:1f:"; }},
        {"hash not hex", [](QStringList &f) { f[9] = "0:1:0:xyz:"; }},
        {"card hash not hex", [](QStringList &f) { f[10] = "0:3:1:1f:zzzz"; }},
        {"negative count", [](QStringList &f) { f[8] = "0:0:-1:1f:"; }},
    };
    for (const auto &c : cases) {
        // Each case starts from a fresh copy, so a refusal is due to that one damage alone.
        QStringList f = good;
        c.damage(f);
        EXPECT_FALSE(ParseStateDigest(f, d)) << c.what;
    }
}

// A copy that sends no arrows is compared on the rest; a band being drawn
// here is left out, and a card layer shown without a record is counted.
TEST(StateDigest, ArrowsMarkersAndShownLayersAsBothTablesHoldThem) {
    Dice dice(37);
    Pair g = randomGame(dice, 20);
    TCard arrow;
    arrow.Name = ArrowCardName;
    arrow.UniqueID = 424242;
    for (qint32 z : {ZoneTable, ZoneBar, ZoneOpponentTable})
        g.seat0.Player[0].Tabletop.Deck[z].Self.append(arrow);
    // Shows that the extra arrow does count when both digests carry arrows; without this the
    // equality after removing the field would prove nothing.
    ASSERT_FALSE(SameState(MakeStateDigest(g.seat0), MakeStateDigest(g.seat1)));
    // The first removal takes the empty rest after the last bar, the second the arrows. The reader
    // must then clear HasArrows, so that a missing list is not taken for a table without arrows.
    QStringList older = StateDigestCommand(MakeStateDigest(g.seat0)).split('|');
    older.removeLast();
    older.removeLast(); // the arrows field
    TStateDigest fromOlder;
    ASSERT_TRUE(ParseStateDigest(older, fromOlder));
    EXPECT_FALSE(fromOlder.HasArrows);
    EXPECT_TRUE(SameState(fromOlder, MakeStateDigest(g.seat1)));
    const TStateDigest withArrow = roundTrip(MakeStateDigest(g.seat0));
    EXPECT_EQ(withArrow.Arrows, MakeStateDigest(g.seat0).Arrows);
    EXPECT_TRUE(withArrow.Arrows.contains(424242));

    // A band this table draws now: its markers are its own.
    Pair h = randomGame(dice, 20);
    TCard marker;
    marker.Name = OutlineCardName;
    marker.UniqueID = 100777;
    tableOf(h.seat1, 1).Self.append(marker);
    // While this is set, the table leaves its own markers out of the digest. Cleared again with
    // the same marker still lying there, the two sides differ and the line gives the marker's
    // name.
    h.seat1.ProcessingRect = true;
    EXPECT_TRUE(SameState(MakeStateDigest(h.seat0), MakeStateDigest(h.seat1)));
    h.seat1.ProcessingRect = false;
    EXPECT_FALSE(SameState(MakeStateDigest(h.seat0), MakeStateDigest(h.seat1)));
    EXPECT_TRUE(StateDifferences(MakeStateDigest(h.seat0), MakeStateDigest(h.seat1), h.seat1, "Red")
                    .join("; ")
                    .contains(OutlineCardName));

    // A layer shown on a table without its record.
    Pair k = randomGame(dice, 20);
    // One extra layer is reported for seat 0's table. It makes a difference when only one side
    // reports it, and none when both report the same.
    const TShownExtras stray = {{{0, ZoneTable}, 1}};
    EXPECT_FALSE(SameState(MakeStateDigest(k.seat0, stray), MakeStateDigest(k.seat1)));
    EXPECT_TRUE(SameState(MakeStateDigest(k.seat0, stray), MakeStateDigest(k.seat1, stray)));
}
