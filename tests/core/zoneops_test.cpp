/*
 * Exercises the zone operations of a bare TTableState: ordered insertion and removal, lookup,
 * handing out numbers, mapping the peer's zones and the shape after a reset. Index 0 is a zone's
 * bottom and the last index its top, and the order checks read zones in that direction. The player
 * list starts empty, so tests that need seated zones set PlayerNumber and call ResetPlayerRecords
 * first, while those on a loose deck need neither. The last test covers two text helpers that use
 * no table.
 */
#include "core/Strings.h"
#include "core/TableState.h"

#include <gtest/gtest.h>

namespace {

// Fields other than these two keep their defaults, so cards made here differ only by identifier
// and name.
TCard card(qint32 id, const QString &name = "Forest") {
    TCard c;
    c.UniqueID = id;
    c.Name = name;
    return c;
}

QList<qint32> ids(const TDeck &deck) {
    QList<qint32> out;
    for (const TCard &c : deck.Self)
        out.append(c.UniqueID);
    return out;
}

} // namespace

TEST(ZoneOps, InsertAddBringAndCutKeepOrder) {
    TTableState s;
    TDeck d;
    s.AddCard(d, card(1));
    s.AddCard(d, card(2));
    s.InsertCard(d, card(3), int(d.Self.size())); // length appends on top
    s.InsertCard(d, card(4), -1);                  // -1 inserts at the bottom
    EXPECT_EQ(ids(d), QList<qint32>({4, 1, 2, 3}));
    // BringToTop and CutCard2 take an index, not an identifier. Index 1 of 4, 1, 2, 3 happens to
    // hold card 1, which goes to the end; index 0 then removes card 4.
    s.BringToTop(d, 1);
    EXPECT_EQ(ids(d), QList<qint32>({4, 2, 3, 1}));
    s.CutCard2(d, 0);
    EXPECT_EQ(ids(d), QList<qint32>({2, 3, 1}));
    // Adding to the bottom keeps the shuffled mark, while adding on top clears it.
    d.Shuffled = true;
    s.AddCardToBottom(d, card(5));
    EXPECT_TRUE(d.Shuffled);
    s.AddCard(d, card(6));
    EXPECT_FALSE(d.Shuffled);
    EXPECT_EQ(ids(d), QList<qint32>({5, 2, 3, 1, 6}));
}

// Two cards share identifier 7, at index 0 and index 2, and both lookups must settle on index 2.
// Without a match the index is -1 and the card a default one, so callers have to check before
// using either.
TEST(ZoneOps, FindByIdKeepsTheLastMatch) {
    TTableState s;
    TDeck d;
    EXPECT_EQ(s.FindIndexByID(d, 7), -1);
    EXPECT_EQ(s.FindCardByID(d, 7), TCard());
    s.AddCard(d, card(7, "first"));
    s.AddCard(d, card(8));
    s.AddCard(d, card(7, "second"));
    EXPECT_EQ(s.FindIndexByID(d, 7), 2);
    EXPECT_EQ(s.FindCardByID(d, 7).Name, "second");
    EXPECT_EQ(s.FindCard(d, 1).UniqueID, 8);
}

// Seat 1 draws from 200000 to 299998. Each number is put into a zone at once, in turn the hand and
// the opponent's table, so both places have to be searched before a number is given out.
TEST(ZoneOps, UniqueIdsStayInTheOwnRangeAndAvoidTakenOnes) {
    TTableState s;
    s.PlayerNumber = 1;
    s.ResetPlayerRecords();
    QSet<qint32> seen;
    for (int i = 0; i < 300; ++i) {
        const qint32 id = s.GetUniqueID();
        ASSERT_GE(id, 200000);
        ASSERT_LE(id, 299998);
        ASSERT_FALSE(seen.contains(id)) << "identifier handed out twice: " << id;
        seen.insert(id);
        // Keep it on the table so the next draw must avoid it.
        s.AddCard(s.Player[1].Tabletop.Deck[i % 2 ? ZoneOpponentTable : ZoneHand], card(id));
    }
}

TEST(ZoneOps, UniqueIdsEndWhenTheOwnRangeIsFull) {
    for (const qint32 seat : {0, 1}) {
        SCOPED_TRACE(seat);
        TTableState s;
        s.SeedRandom(7);
        s.PlayerNumber = seat;
        s.ResetPlayerRecords();
        // Gives 100000 for seat 0 and 200000 for seat 1.
        const qint32 base = (seat + 1) * 100000;
        // Every number of the own range but one, spread over the zones; the
        // other player's cards and numbers out of range take none.
        const qint32 free = base + 61234;
        for (qint32 n = 0; n < CardNumbersPerPlayer; ++n)
            if (base + n != free)
                s.AddCard(s.Player[seat].Tabletop.Deck[n % ZoneCount], card(base + n));
        // The one free number is placed on the other player's record, and base - 1 on the own one.
        // Neither may count as taken, so the next call still has to find that single gap among the
        // full range.
        s.AddCard(s.Player[1 - seat].Tabletop.Deck[ZoneTable], card(free));
        s.AddCard(s.Player[seat].Tabletop.Deck[ZoneTable], card(base - 1));
        EXPECT_EQ(s.GetUniqueID(), free);
        s.AddCard(s.Player[seat].Tabletop.Deck[ZoneHand], card(free));
        // Full: said by 0, at once, however often asked.
        for (int i = 0; i < 3; ++i)
            EXPECT_EQ(s.GetUniqueID(), 0);
    }
}

// A face-down number is the card's place in MorphList, counted from 1. Releasing it writes "0"
// into the slot instead of removing it, so later cards keep their numbers: 100789 stays 3 after
// slot 2 is released. An unknown identifier changes nothing.
TEST(ZoneOps, FaceDownNumbersSurviveReleases) {
    TTableState s;
    EXPECT_EQ(s.GetMorphNumber(100123), 1);
    EXPECT_EQ(s.GetMorphNumber(100123), 1);
    s.DeleteMorphNumber(100123);
    EXPECT_EQ(s.MorphList, QStringList({"0"}));
    EXPECT_EQ(s.GetMorphNumber(100456), 2);
    EXPECT_EQ(s.GetMorphNumber(100789), 3);
    s.DeleteMorphNumber(100456);
    EXPECT_EQ(s.GetMorphNumber(100789), 3);
    s.DeleteMorphNumber(999);
    EXPECT_EQ(s.MorphList.size(), 3);
}

TEST(ZoneOps, NetworkMappingSwapsTheTwoTables) {
    TTableState s;
    struct Row { qint32 me, zone, sender, player, localZone; };
    // In the first row player 1 sends zone 1, its own table, which player 0 keeps as zone 7 of its
    // own record. A graveyard, hand or library stays under the sender with its zone number
    // unchanged.
    const Row rows[] = {
        {0, 1, 1, 0, 7}, {0, 7, 1, 0, 1}, {0, 3, 1, 1, 3}, {0, 0, 1, 1, 0}, {0, 6, 1, 1, 6},
        {1, 1, 0, 1, 7}, {1, 7, 0, 1, 1}, {1, 3, 0, 0, 3},
        // own zones come back unchanged
        {0, 1, 0, 0, 1}, {0, 7, 0, 0, 7}, {1, 1, 1, 1, 1}, {1, 7, 1, 1, 7},
    };
    for (const Row &r : rows) {
        SCOPED_TRACE(testing::Message() << "me " << r.me << " zone " << r.zone << " from " << r.sender);
        s.PlayerNumber = r.me;
        EXPECT_EQ(s.DefineNetworkedPlayers(r.zone, r.sender), r.player);
        EXPECT_EQ(s.DefineNetworkedTabletops(r.zone, r.sender), r.localZone);
    }
}

TEST(ZoneOps, ResetShapesEveryZone) {
    TTableState s;
    EXPECT_TRUE(s.Player.isEmpty());
    EXPECT_FALSE(s.ZoneExists(0, 0));
    s.PlayerNumber = 1;
    s.ResetPlayerRecords();
    ASSERT_EQ(s.Player.size(), 2);
    const char *names[] = {"Hand", "Tabletop", "Tabletop", "Graveyard", "Exile", "Sideboard", "Library", "Tabletop"};
    const char *views[] = {"Private", "Public", "Private", "Public", "Public", "Private", "Private", "Public"};
    for (int p = 0; p < 2; ++p)
        for (int z = 0; z < 7; ++z) {
            const TDeck &d = s.Player[p].Tabletop.Deck[z];
            EXPECT_EQ(d.Name, names[z]);
            EXPECT_EQ(d.View, views[z]);
            EXPECT_EQ(d.Tag, z);
            EXPECT_EQ(d.Group, "Tabletop");
            EXPECT_EQ(d.Owner, p);
            EXPECT_TRUE(d.Self.isEmpty());
        }
    // The loop above ends at zone 6, so zone 7 is checked apart, on the local player's record.
    EXPECT_EQ(s.Player[1].Tabletop.Deck[7].Owner, 1);
    EXPECT_EQ(s.Player[1].Tabletop.Deck[7].Name, "Tabletop");
    EXPECT_EQ(s.Player[1].Life, 20);
}

TEST(Strings, ReplaceSearchesAgainFromTheStart) {
    // Each replacement starts again at the front: aaaa, aaa, aa, a. A single pass would stop at
    // aa.
    EXPECT_EQ(Replace("aa", "a", "aaaa"), "a");
    EXPECT_EQ(Replace("\\", "/", "Games\\Magic\\Database\\"), "Games/Magic/Database/");
    EXPECT_EQ(Replace("", "x", "abc"), "abc");
    EXPECT_EQ(Replace("b", "", "abcb"), "ac");
    EXPECT_EQ(Replace("a", "aa", "a"), "aa"); // would never end if looped
    EXPECT_EQ(LinSafe("Icons\\Magical\\iLife.png"), "Icons/Magical/iLife.png");
}
