// Spawning a card between zones, arranging a row and shuffling a pile.
#include "PileFixture.h"
#include "tableview/PileLayout.h"

#include <QRegularExpression>
#include <gtest/gtest.h>
#include <map>

TEST(Spawn, ThePositionIsClampedToTheImage) {
    // The own table is 600 x 300 with its pile icons 30 wide at the left:
    // the whole card shows, right of the icons and clear of the phase bar.
    struct Row {
        QPoint wanted, placed;
    };
    // Each axis is clamped by itself, x to 71..560 and y to 56..244. For {-50, 299} x is raised to
    // 71 while y is lowered to 244.
    const Row rows[] = {
        {{5, 5}, {71, 56}}, {{1000, 1000}, {560, 244}}, {{300, 150}, {300, 150}}, {{-50, 299}, {71, 244}}};
    PileFixture t;
    t.iconColumn(t.f.Image32);
    const QList<qint32> ids = t.hand(4);
    for (int i = 0; i < 4; ++i) {
        // With true as the last argument the move makes no chat line. The spawned card is appended
        // to the target zone, which is why the check below reads the last place.
        t.f.SpawnCard(t.f.Image32, rows[i].wanted.x(), rows[i].wanted.y(), t.zone(0), t.zone(1), ids[i], true);
        EXPECT_EQ(t.places(1).last(), rows[i].placed) << i;
    }
    t.expectInStep(t.f.Image32, 1);
    t.expectInStep(t.f.ttHand, 0);

    // On an image smaller than a card the upper bounds win.
    t.f.ttHand->resize(40, 60);
    t.f.SpawnCard(t.f.ttHand, 5, 5, t.zone(1), t.zone(0), ids[0], true);
    EXPECT_EQ(t.places(0).last(), QPoint(13, 21));
}

TEST(Spawn, CommandsDependOnTheSourceZone) {
    PileFixture t;
    const QList<qint32> ids = t.hand(3);
    // Turned and Attacking belong to the card's stay in a zone and are dropped by the move;
    // Counters and Note travel with the card. All four are set here so that one spawn shows both
    // cases.
    t.zone(0).Self[2].Turned = true;
    t.zone(0).Self[2].Attacking = true;
    t.zone(0).Self[2].Counters = "2";
    t.zone(0).Self[2].Note = "kept";
    t.toPile(t.library(), 6, {ids[0], ids[1]});

    // Marks the point from which sent() counts, so the commands of the set-up above stay out of
    // the comparison.
    t.mark();
    t.f.SpawnCard(t.f.Image32, 100, 120, t.zone(6), t.zone(1), ids[0], true);
    // Filled from its file, which has no "Transform" line: no other face is sent.
    EXPECT_EQ(t.sent(), QStringList({"VisualCutCard|0|Tabletop|6|0|",
                                     "CreateCard|0|1|100|120|Bear|0|100001|0||0|0|-1|M10|0|Green|2/2|0|||",
                                     "UpdateDeckLabels|"}));
    EXPECT_EQ(t.zone(6).Self.size(), 1);
    EXPECT_EQ(t.places(6), QList<QPoint>({{40, 40}})); // the card above took the freed slot

    t.mark();
    t.f.SpawnCard(t.f.Image32, 200, 120, t.zone(0), t.zone(1), ids[2], false);
    const QStringList sent = t.sent();
    // Stops the test if the count differs, since the fixed indices below would otherwise read past
    // the end of the list.
    ASSERT_EQ(sent.size(), 4);
    EXPECT_EQ(sent[0], "CutCard|0|Tabletop|0|100003|");
    EXPECT_EQ(sent[1], "CreateCard|0|1|200|120|Bear|0|100003|0|2|0|0|-1|M10|0|Green|2/2|0||kept|");
    EXPECT_EQ(sent[3], "Chat|Play|Red plays Bear from the Hand.|");
    EXPECT_EQ(ChatLines(t.f).last(), "Red plays Bear from the Hand.");
    const TCard played = t.f.FindCardByID(t.zone(1), ids[2]);
    EXPECT_FALSE(played.Turned);
    EXPECT_FALSE(played.Attacking);
    EXPECT_EQ(played.Counters, "2");
    EXPECT_EQ(played.Location, 1);
    // This is the second card on a table without pile icons, so its layer is number 1. The picture
    // must be upright too, not just the record.
    EXPECT_EQ(t.f.Image32->Layer(1).Angle, 0);
    t.expectInStep(t.f.Image32, 1);
    t.expectInStep(t.library(), 6);
}

TEST(Spawn, ChatLines) {
    struct Row {
        int from, to;
        bool flipped;
        const char *sent; // empty: no line
        const char *kind;
    };
    // The wording follows both zones and the face. From hand to table a card is "played"; a
    // flipped card is never named; a card going to the library is just "a card" even when face up;
    // and the move from 1 to 7 says nothing.
    const Row rows[] = {
        {0, 1, true, "Chat|Play|Red plays a flipped card from the Hand.|", "Play"},
        {1, 7, false, "", ""},
        {0, 3, false, "Chat|Game|Red moves Bear to Red's Graveyard from Red's Hand.|", "Game"},
        {0, 3, true, "Chat|Game|Red moves a flipped card to Red's Graveyard from Red's Hand.|", "Game"},
        {0, 6, false, "Chat|Game|Red moves a card to Red's Library from Red's Hand.|", "Game"},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.sent);
        // A new table for each row keeps cards, chat and sent commands of one case out of the
        // next.
        PileFixture t;
        const QList<qint32> ids = t.hand(1);
        if (row.from != 0)
            t.f.SpawnCard(t.f.Player[0].Tabletop.Self[row.from], 100, 100, t.zone(0), t.zone(row.from), ids[0], true);
        t.f.FindIndexByID(t.zone(row.from), ids[0]);
        // The face is set on the source record after that first move, because SpawnCard takes it
        // from the record and not from an argument.
        t.zone(row.from).Self.last().Flipped = row.flipped;
        TLayeredImage *to = row.to == 6 ? t.library() : row.to == 3 ? t.grave() : t.f.Player[0].Tabletop.Self[row.to];
        // Kept for the row without a chat line: there the newest line must still be this one.
        const QString before = ChatLines(t.f).last();
        t.mark();
        t.f.SpawnCard(to, 100, 100, t.zone(row.from), t.zone(row.to), ids[0], false);
        const QStringList chat = t.sent("Chat");
        if (QString(row.sent).isEmpty()) {
            EXPECT_TRUE(chat.isEmpty());
            EXPECT_EQ(ChatLines(t.f).last(), before);
            continue;
        }
        ASSERT_EQ(chat.size(), 1);
        EXPECT_EQ(chat[0], row.sent);
        // The line this table shows is the one the other table shows.
        EXPECT_EQ(ChatLines(t.f).last(), chat[0].section('|', 2, 2));
    }
}

TEST(Spawn, AMissingCardChangesNothingAndSendsNothing) {
    PileFixture t;
    t.hand(2);
    // A copy of the records from before the call, so that the comparison covers their contents and
    // order and not just their number.
    const QList<TCard> hand = t.zone(0).Self;
    const int layers = t.f.Image32->LayerCount();
    t.mark();
    t.f.SpawnCard(t.f.Image32, 100, 100, t.zone(0), t.zone(1), 999999, false);
    EXPECT_TRUE(t.sent().isEmpty());
    EXPECT_EQ(t.zone(0).Self, hand);
    EXPECT_TRUE(t.zone(1).Self.isEmpty());
    EXPECT_EQ(t.f.Image32->LayerCount(), layers);
    // The report appears in this table's own chat; the empty sent() above shows that the other
    // table hears nothing of it.
    EXPECT_EQ(ChatLines(t.f).last(),
              "Tessarolde encountered a small bug in SpawnCard in FindIndex.  Don't worry; we corrected it for you, "
              "so you're fine.  However, if you can recreate this bug and make this message appear again, let us "
              "know what you did to cause it so we can fix it.  Thanks!");
    // The early way out must lower this flag as well, or the table would go on looking busy with a
    // spawn that has ended.
    EXPECT_FALSE(t.f.ProcessingSpawn);

    // An empty source: nothing at all.
    t.f.SpawnCard(t.f.Image32, 100, 100, t.zone(3), t.zone(1), 100001, false);
    EXPECT_TRUE(t.sent().isEmpty());
}

TEST(Spawn, ArrowsOnTheCardAreDeleted) {
    PileFixture t;
    const QList<qint32> ids = t.hand(2);
    t.f.SpawnCard(t.f.Image32, 100, 100, t.zone(0), t.zone(1), ids[0], true);
    t.f.SpawnCard(t.f.Image32, 200, 100, t.zone(0), t.zone(1), ids[1], true);
    for (qint32 arrow : {900001, 900002}) {
        TCard record;
        record.Name = ArrowCardName;
        record.UniqueID = arrow;
        // An arrow's record keeps the ids of its two cards in X and Y, not a position. The two
        // arrows run in opposite directions, so moving ids[0] must find it at either end.
        record.X = arrow == 900001 ? ids[0] : ids[1];
        record.Y = arrow == 900001 ? ids[1] : ids[0];
        t.zone(2).Self.append(record);
    }
    TCard unrelated;
    unrelated.Name = ArrowCardName;
    unrelated.UniqueID = 900003;
    // Neither 5 nor 6 is the id of the moved card, so this arrow has to survive; it guards against
    // clearing the whole zone.
    unrelated.X = 5;
    unrelated.Y = 6;
    t.zone(2).Self.append(unrelated);
    t.mark();
    t.f.SpawnCard(t.grave(), 40, 40, t.zone(1), t.zone(3), ids[0], true);
    EXPECT_EQ(t.sent("DeleteArrow"), QStringList({"DeleteArrow|900001|", "DeleteArrow|900002|"}));
    ASSERT_EQ(t.zone(2).Self.size(), 1);
    EXPECT_EQ(t.zone(2).Self[0].UniqueID, 900003);
}

// Whole cards side by side where the row has room, so that no name is cut;
// closer by 10 at a time where it has not.
TEST(Arrange, RowSpacingShrinksToFitTheImage) {
    struct Row {
        int width, cards, d, x0;
    };
    // In these rows x0 is half the width less half of cards times d, cut down to a multiple of
    // ten. For 600 and 3 cards that is 300 - 126 = 174, so 170; for 1000 and 12 it is 500 - 384 =
    // 116, so 110. No cards leave x0 at the middle, and two cards in a width of 100 show the
    // tightest step, 14.
    const Row rows[] = {{600, 3, 84, 170}, {300, 10, 14, 80},  {421, 7, 24, 120},  {800, 0, 84, 400},
                        {100, 2, 14, 30},  {1000, 7, 84, 200}, {1000, 12, 64, 110}};
    for (const Row &row : rows) {
        const TRowSpacing s = ArrangeRow(row.width, row.cards);
        EXPECT_EQ(s.d, row.d) << row.width << " " << row.cards;
        EXPECT_EQ(s.x0, row.x0) << row.width << " " << row.cards;
    }
}

TEST(Arrange, CardsAreSortedByXLaidOutAndEachMoveIsSent) {
    PileFixture t;
    t.picture("Elf", qRgb(200, 0, 0));
    t.f.ttHand->resize(600, 120);
    t.create(t.f.ttHand, 0, "Bear", 1, 300, 60);
    t.create(t.f.ttHand, 0, "Elf", 2, 100, 50);
    t.create(t.f.ttHand, 0, "Bear", 3, 300, 70); // same X as the first: keeps its place after it
    t.mark();
    t.f.ArrangeLocation(t.f.ttHand, 0, true);
    QList<qint32> order;
    for (const TCard &c : t.zone(0).Self)
        order.append(c.UniqueID);
    EXPECT_EQ(order, QList<qint32>({2, 1, 3}));
    // ArrangeRow(600, 3) gives x0 = 170 and d = 84. The first card lies at 170 + 54 = 224 and the
    // others follow 84 apart, while the old Y values give way to the common row.
    EXPECT_EQ(t.places(0), QList<QPoint>({{224, HandRowY}, {308, HandRowY}, {392, HandRowY}}));
    t.expectInStep(t.f.ttHand, 0);
    // The Elf's red picture travelled with its card to layer 0.
    EXPECT_EQ(t.f.ttHand->Layer(0).Bitmap.pixelColor(40, 55).red(), 200);
    // Moves go out in the sorted order, each with the card's id, its old place and its new one.
    // The old places are those from before the arranging, so sorting must not lose them.
    EXPECT_EQ(t.sent(),
              QStringList({"MoveCard|0|0|2|100|50|224|58|", "ArrangeLocation|0|0|", "MoveCard|0|0|1|300|60|308|58|",
                           "ArrangeLocation|0|0|", "MoveCard|0|0|3|300|70|392|58|", "ArrangeLocation|0|0|"}));
}

TEST(Arrange, TheHandIsArrangedAfterASpawnWhenTheOptionIsOn) {
    PileFixture t;
    t.f.miAutoarrangeHand->setChecked(true);
    t.f.ttHand->resize(600, 120);
    const QList<qint32> ids = t.hand(3);
    t.f.SpawnCard(t.f.Image32, 100, 100, t.zone(0), t.zone(1), ids[1], true);
    // Two cards are left: 300 - 84 = 216 is cut to 210, and 210 + 54 = 264 is the first place.
    EXPECT_EQ(t.places(0), QList<QPoint>({{264, HandRowY}, {348, HandRowY}}));
    // Dropped at the far left, the card sorts before the two at 264 and 348, so it comes back as
    // the first of the hand although it was added last.
    t.f.SpawnCard(t.f.ttHand, 10, 10, t.zone(1), t.zone(0), ids[1], true);
    EXPECT_EQ(t.places(0), QList<QPoint>({{224, HandRowY}, {308, HandRowY}, {392, HandRowY}}));
    EXPECT_EQ(t.zone(0).Self[0].UniqueID, ids[1]);
}

TEST(Shuffle, PermutationsAreUniform) {
    // The fixed seed makes the counts the same on every run, so this statistical check cannot fail
    // now and then by chance.
    std::mt19937_64 generator(20261217);
    std::map<QList<qint32>, int> seen;
    const int rounds = 24000;
    for (int i = 0; i < rounds; ++i)
        ++seen[ShufflePermutation(4, generator)];
    ASSERT_EQ(seen.size(), 24u); // every order of four cards appears, the unchanged one too
    double chi = 0;
    // 24000 rounds over 24 orders should give 1000 each. An order seen 1050 times adds 50 * 50 /
    // 1000 = 2.5 to the sum.
    for (const auto &[perm, count] : seen)
        chi += (count - 1000.0) * (count - 1000.0) / 1000.0;
    EXPECT_LT(chi, 49.7) << "chi-square with 23 degrees of freedom above its 0.999 quantile";
    EXPECT_EQ(ShufflePermutation(0, generator), QList<qint32>());
    EXPECT_EQ(ShufflePermutation(1, generator), QList<qint32>({0}));
}

TEST(Shuffle, CardsChangePlacesLayersFollowAndEveryMoveIsSent) {
    PileFixture t;
    const QList<qint32> ids = t.hand(12);
    t.toPile(t.library(), 6, ids);
    const QList<QPoint> places = t.places(6);
    QList<QImage> pictures;
    for (int i = 0; i < 12; ++i) {
        // The note records the card's first index and travels with it, so after the shuffle it
        // leads back to the picture the card had.
        t.f.Player[0].Tabletop.Deck[6].Self[i].Note = QString::number(i);
        // Copies of a QImage share pixels and cache key until one is changed, so the later
        // comparison shows that the layer's own picture was moved, not one drawn anew.
        pictures.append(t.library()->Layer(i).Bitmap);
    }

    t.f.SeedShuffle(7);
    t.mark();
    t.f.VisualShuffle(t.zone(6));
    QList<qint32> first;
    for (const TCard &c : t.zone(6).Self)
        first.append(c.UniqueID);
    EXPECT_NE(first, ids);
    EXPECT_EQ(t.places(6), places); // the slots stay; the cards move
    t.expectInStep(t.library(), 6);
    for (int i = 0; i < 12; ++i) // each layer is still its card's
        EXPECT_EQ(t.library()->Layer(i).Bitmap.cacheKey(), pictures[t.zone(6).Self[i].Note.toInt()].cacheKey());
    const QStringList sent = t.sent();
    // One move per card, even for a card that ends where it began.
    ASSERT_EQ(sent.size(), 12);
    for (int i = 0; i < 12; ++i) {
        // The card now in slot i came from slot was, so its move runs from places[was] to
        // places[i]. The slots themselves do not change, so one list serves for both ends.
        const qint32 was = ids.indexOf(first[i]);
        EXPECT_EQ(sent[i], QString("MoveCard|0|6|%1|%2|%3|%4|%5|")
                               .arg(first[i])
                               .arg(places[was].x())
                               .arg(places[was].y())
                               .arg(places[i].x())
                               .arg(places[i].y()));
    }

    // The same seed gives the same order.
    PileFixture u;
    u.toPile(u.library(), 6, u.hand(12));
    u.f.SeedShuffle(7);
    u.f.VisualShuffle(u.zone(6));
    QList<qint32> again;
    for (const TCard &c : u.zone(6).Self)
        again.append(c.UniqueID);
    EXPECT_EQ(again, first);
}

TEST(Shuffle, OneCardSendsOneMoveInPlace) {
    PileFixture t;
    t.toPile(t.library(), 6, t.hand(1));
    t.mark();
    t.f.VisualShuffle(t.zone(6));
    EXPECT_EQ(t.sent(), QStringList({"MoveCard|0|6|100001|40|40|40|40|"}));
}
