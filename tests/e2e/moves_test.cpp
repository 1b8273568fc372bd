// Two connected tables: cards dealt, played, drawn, piled, inserted and
// shuffled on both sides; afterwards both hold the same cards in the same
// zones, order and places.
#include "core/ui/Instance.h"
#include "core/ui/MainUnit.h"
#include "platform/ui/LayeredImage.h"
#include "support/QtPrint.h"
#include "support/TwoTables.h"

#include <QAction>
#include <QPainter>
#include <gtest/gtest.h>
#include <random>

namespace {

// A card dealt into the own hand, and the command that makes it on the other table.
void deal(TForm1 &f, qint32 id) {
    const TDeck &hand = f.Player[f.PlayerNumber].Tabletop.Deck[ZoneHand];
    DealBear(f, id, 40 + 10 * qint32(hand.Self.size() % 50));
}

} // namespace

TEST(MovesE2E, ARandomRunOfMovesLeavesBothTablesTheSame) {
    TwoTables t;
    PrepareBearTable(t.H(), t.hostFolder);
    PrepareBearTable(t.J(), t.joinerFolder);
    ASSERT_TRUE(t.ConnectSockets());
    std::mt19937 dice(1217);
    t.H().SeedShuffle(1);
    t.J().SeedShuffle(2);

    TForm1 *sides[] = {&t.H(), &t.J()};
    for (TForm1 *f : sides)
        for (int i = 0; i < 24; ++i)
            deal(*f, (f->PlayerNumber + 1) * 100000 + i);
    ASSERT_TRUE(WaitUntil([&] { return TableDifference(t.H(), t.J()).isEmpty(); }))
        << TableDifference(t.H(), t.J()).toStdString();

    auto pick = [&](const TDeck &deck) { return deck.Self[dice() % deck.Self.size()].UniqueID; };
    int moves = 0;
    for (int step = 0; step < 160; ++step) {
        TForm1 &f = *sides[dice() % 2];
        const qint32 me = f.PlayerNumber;
        TTabletop &mine = f.Player[me].Tabletop;
        TDeck &hand = mine.Deck[ZoneHand], &table = mine.Deck[ZoneTable], &grave = mine.Deck[ZoneGraveyard],
              &exile = mine.Deck[ZoneExile], &library = mine.Deck[ZoneLibrary];
        f.miAutoarrangeHand->setChecked(dice() % 2);
        switch (dice() % 8) {
        case 0: // play a hand card
            if (!hand.Self.isEmpty())
                f.SpawnCard(f.Image32, int(dice() % 700), int(dice() % 400), hand, table, pick(hand), false);
            break;
        case 1: // a table card to the graveyard
            if (!table.Self.isEmpty())
                f.VisualAddCard(mine.Self[ZoneGraveyard], table, grave, pick(table), false, true);
            break;
        case 2: // a hand card on top of the library
            if (!hand.Self.isEmpty())
                f.VisualAddCard(mine.Self[ZoneLibrary], hand, library, pick(hand), false, true);
            break;
        case 3: // draw
            if (!library.Self.isEmpty())
                f.SpawnCard(f.ttHand, 300, 40, library, hand, library.Self.last().UniqueID, true);
            break;
        case 4: // exile a graveyard card
            if (!grave.Self.isEmpty())
                f.VisualAddCard(mine.Self[ZoneExile], grave, exile, pick(grave), false, true);
            break;
        case 5: // shuffle
            f.VisualShuffle(library);
            break;
        case 6: { // a hand card dropped into the graveyard at a point of the pile
            if (hand.Self.isEmpty() || grave.Self.isEmpty())
                break;
            const qint32 id = pick(hand);
            const qint32 index = f.FindInsertionIndex(me, ZoneGraveyard, 40 + 50 * int(dice() % 3), int(dice() % 360));
            const QString p = QString::number(me);
            f.SendData(QString("VisualInsertCard|%1|3|%2|%1|0|%3|").arg(p).arg(index).arg(id));
            ASSERT_TRUE(f.VisualInsertCard(me, ZoneGraveyard, index, grave, hand, id, false, true));
            f.SendData(QString("CutCard|%1|Tabletop|0|%2|").arg(p).arg(id));
            f.CutCard(me, ZoneHand, f.FindIndexByID(hand, id));
            break;
        }
        case 7: // an exiled card back to the table
            if (!exile.Self.isEmpty())
                f.SpawnCard(f.Image32, int(dice() % 600), int(dice() % 300), exile, table, pick(exile), false);
            break;
        }
        ++moves;
        ASSERT_TRUE(WaitUntil([&] { return TableDifference(t.H(), t.J()).isEmpty(); }, 3000))
            << "step " << step << ": " << TableDifference(t.H(), t.J()).toStdString();
    }
    PumpEvents(50);
    EXPECT_EQ(TableDifference(t.H(), t.J()), QString());
    EXPECT_EQ(UnpairedLayers(t.H()), QString());
    EXPECT_EQ(UnpairedLayers(t.J()), QString());
    for (TForm1 *f : sides) {
        EXPECT_FALSE(ChatLines(*f).join('\n').contains("small bug")) << ChatLines(*f).join('\n').toStdString();
        // Every card is still somewhere: 24 dealt to each player.
        qint32 cards = 0;
        for (qint32 z : {0, 1, 3, 4, 5, 6})
            cards += qint32(f->Player[f->PlayerNumber].Tabletop.Deck[z].Self.size());
        EXPECT_EQ(cards, 24);
    }
    EXPECT_GT(t.H().Player[0].Tabletop.Deck[ZoneGraveyard].Self.size() + t.J().Player[1].Tabletop.Deck[3].Self.size(),
              0);
}
