// Two connected tables: drawing, the mulligan, showing the library's top
// cards, discarding at random and every menu move; afterwards both tables
// hold the same cards and every zone image one layer per card.
#include "actions/ui/zones/OpponentLibraryViewer.h"
#include "core/ui/Instance.h"
#include "core/ui/MainUnit.h"
#include "platform/ui/LayeredImage.h"
#include "support/QtPrint.h"
#include "support/TwoTables.h"

#include <QAction>
#include <gtest/gtest.h>

namespace {

// n cards dealt into the own hand and put on the own library, as the peer sees it.
void library(TForm1 &f, int n) {
    const qint32 me = f.PlayerNumber;
    TTabletop &mine = f.Player[me].Tabletop;
    for (int i = 0; i < n; ++i) {
        // Seat 0 gets ids from 100000 and seat 1 from 200000, so cards dealt by the two tables
        // never share an id while n stays at or below 100000. The id is how the next calls find
        // the card again in the hand.
        const qint32 id = (me + 1) * 100000 + i;
        DealBear(f, id, 40 + 10 * i);
        f.VisualAddCard(mine.Self[ZoneLibrary], mine.Deck[ZoneHand], mine.Deck[ZoneLibrary], id, true, true);
    }
}

// Only the host acts and owns cards here. The library is dealt after the sockets connect, so the
// joiner's copy comes from what the host sends, and settle() compares the two.
struct LibraryE2E : ::testing::Test {
    TwoTables t;
    void SetUp() override {
        PrepareBearTable(t.H(), t.hostFolder);
        PrepareBearTable(t.J(), t.joinerFolder);
        ASSERT_TRUE(t.ConnectSockets());
        t.H().SeedShuffle(3);
        t.J().SeedShuffle(4);
        library(t.H(), 20);
        settle();
    }
    // Call this after each action, before reading zones or starting the next one. A failed ASSERT
    // leaves only settle(), so the calling test still runs on.
    void settle() {
        ASSERT_TRUE(WaitUntil([&] { return TableDifference(t.H(), t.J()).isEmpty(); }, 5000))
            << TableDifference(t.H(), t.J()).toStdString();
        // Tables that agree once may still have messages on the way; these 30 ms let them arrive
        // before the lasting comparison and the layer check.
        PumpEvents(30);
        EXPECT_EQ(TableDifference(t.H(), t.J()), QString());
        EXPECT_EQ(UnpairedLayers(t.H()), QString());
        EXPECT_EQ(UnpairedLayers(t.J()), QString());
    }
    TDeck &own(int z) { return t.H().Player[t.H().PlayerNumber].Tabletop.Deck[z]; }
    // Stands in for the right click: the menu handlers take their card from PopupCard. Location is
    // set last because the assignment above it would overwrite it.
    void popup(qint32 zone, qint32 index) {
        t.H().PopupCard = own(zone).Self[index];
        t.H().PopupCard.Location = zone;
    }
};

} // namespace

TEST_F(LibraryE2E, DrawSevenAndMulligan) {
    t.H().miDrawSeven->trigger();
    settle();
    EXPECT_EQ(own(0).Self.size(), 7);
    EXPECT_TRUE(WaitUntil([&] { return ChatLines(t.J()).contains("Red draws 7 cards."); }));
    t.H().miMulligan->trigger();
    settle();
    EXPECT_EQ(own(0).Self.size(), 6);
    // 20 cards less 7 drawn leaves 13; the 7 go back, making 20, and 6 are drawn, leaving 14.
    EXPECT_EQ(own(6).Self.size(), 14);
    EXPECT_TRUE(WaitUntil([&] { return ChatLines(t.J()).contains("Red mulligans from 7 to 6 cards."); }));
}

TEST_F(LibraryE2E, RevealThreeShowsThemOnTheOtherTableOnly) {
    t.H().miShowTopCard->trigger();
    ASSERT_TRUE(WaitUntil([&] { return t.J().App.formoLibrary->isVisible(); }));
    // Closed so that the visibility check further down can only be met by the second reveal.
    t.J().App.formoLibrary->close();
    t.hostPrompts.InputAnswers = {"3"};
    t.H().pmShowTopClick();
    const TDeck &seen = t.J().Player[t.H().PlayerNumber].Tabletop.Deck[6];
    ASSERT_TRUE(WaitUntil([&] { return !seen.Self.isEmpty() && seen.Self[0].Flipped; }));
    // The top of the library is the end of the list: with 20 cards and 3 shown, indexes 17 to 19
    // stay face up and 0 to 16 are flipped.
    for (int i = 0; i < 20; ++i)
        EXPECT_EQ(seen.Self[i].Flipped, i < 17) << i;
    EXPECT_TRUE(t.J().App.formoLibrary->isVisible());
    EXPECT_TRUE(WaitUntil([&] { return ChatLines(t.H()).join("\n").contains("is viewing the top 3 cards of"); }));
    for (const TCard &c : own(6).Self)
        EXPECT_FALSE(c.Flipped); // the owner's copy is not turned
    t.J().App.formoLibrary->close();
    settle();
    EXPECT_TRUE(WaitUntil([&] { return ChatLines(t.H()).join("\n").contains("stops viewing the top of"); }));
}

TEST_F(LibraryE2E, DiscardAtRandomLayersTheCardOnBothGraveyards) {
    t.H().miDrawSeven->trigger();
    settle();
    for (int i = 0; i < 7; ++i) {
        t.H().BuryRandomCardsFromHand1->trigger();
        settle();
    }
    EXPECT_EQ(own(3).Self.size(), 7);
    EXPECT_EQ(t.J().App.Form1->Player[t.H().PlayerNumber].Tabletop.Deck[3].Self.size(), 7);
}

TEST_F(LibraryE2E, MovesToEveryZoneByMenu) {
    t.H().miDrawSeven->trigger();
    settle();
    // Two cards on the table to move from there.
    for (int i = 0; i < 2; ++i) {
        t.H().SpawnCard(t.H().Image32, 100 + 80 * i, 120, own(0), own(1), own(0).Self.last().UniqueID, false);
        settle();
    }
    // The order matters: the last row needs the card the first one buried, and the two rows from
    // zone 1 use up the two cards laid out above.
    const struct {
        const char *name;
        void (TForm1::*handler)();
        qint32 from;
    } rows[] = {
        {"Bury", &TForm1::Bury1Click, 0},
        {"To Exile", &TForm1::RemoveFromTheGame1Click, 0},
        {"To Sideboard", &TForm1::MoveToSideboard1Click, 0},
        {"To Library", &TForm1::pmMoveToLibraryClick, 0},
        {"To Bottom of Library from the table", &TForm1::pmMoveToLibraryBottomClick, 1},
        {"To Bottom of Library from the library", &TForm1::pmMoveToLibraryBottomClick, 6},
        {"To Hand from the table", &TForm1::ReturntoHand1Click, 1},
        {"Bury from the graveyard itself", &TForm1::RemoveFromTheGame1Click, 3},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        // An empty zone would give popup() the index -1.
        ASSERT_FALSE(own(row.from).Self.isEmpty());
        popup(row.from, qint32(own(row.from).Self.size()) - 1);
        (t.H().*row.handler)();
        settle();
    }
    EXPECT_EQ(own(5).Self.size(), 1);
    // One card came from the hand, the other from the graveyard in the last row.
    EXPECT_EQ(own(4).Self.size(), 2);
    EXPECT_TRUE(own(1).Self.isEmpty());
}
