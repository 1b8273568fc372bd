// Two connected tables after single actions that once left them different:
// the card on the other table carries every field the acting table has.
#include "TableSyncFixture.h"
#include "actions/ui/TokenDialog.h"
#include "actions/ui/zones/ExileViewer.h"
#include "actions/ui/zones/GraveyardViewer.h"
#include "actions/ui/zones/LibraryViewer.h"
#include "actions/ui/zones/OpponentLibraryViewer.h"
#include "actions/ui/zones/SideboardViewer.h"
#include "core/ui/Instance.h"
#include "core/ui/MainUnit.h"
#include "platform/ui/ImageControl.h"
#include "platform/ui/LayeredImage.h"
#include "support/QtPrint.h"
#include "support/TwoTables.h"
#include "tableview/PileLayout.h"

#include <QAction>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <cmath>
#include <gtest/gtest.h>

namespace {

struct SameTables : ::testing::Test {
    TwoTables t;
    void SetUp() override { ASSERT_TRUE(t.ConnectSockets()); }
    TDeck &zone(TForm1 &f, qint32 player, qint32 z) { return f.Player[player].Tabletop.Deck[z]; }
    // The zone windows name their player, as the game set-up names them.
    static void NameZoneWindows(TForm1 &f) {
        for (const TPlayer &p : f.Player)
            for (TLayeredImage *image : p.Tabletop.Self)
                if (image && image->window() != &f)
                    image->HelpKeyword =
                        QString::number(&p == &f.Player[f.PlayerNumber] ? f.PlayerNumber : f.OpponentNumber);
    }
    // A drag over an icon shows the main window, whose first showing resets
    // the table: both windows shown first, then their tables of Bears.
    // Both tables laid out with the bears, their zone windows named for drops.
    void PrepareNamedBearTables() {
        PrepareBearTable(t.H(), t.hostFolder);
        PrepareBearTable(t.J(), t.joinerFolder);
        NameZoneWindows(t.H());
        NameZoneWindows(t.J());
    }
    void ShowBearTablesForIconDrops() {
        t.H().show();
        t.J().show();
        PrepareNamedBearTables();
    }
};

TEST_F(SameTables, ACreatedCardArrivesWithTheCreatorsCounters) {
    for (const QString name : {"Bear", "Nowhere Card"}) {
        SCOPED_TRACE(name.toStdString());
        t.hostPrompts.InputAnswers = {name};
        t.H().miCreate->trigger();
        const TCard made = zone(t.H(), 0, ZoneTable).Self.last();
        const TDeck &mirror = zone(t.J(), 1, ZoneOpponentTable);
        ASSERT_TRUE(WaitUntil([&] { return t.J().FindIndexByID(mirror, made.UniqueID) >= 0; }));
        const TCard seen = t.J().FindCardByID(mirror, made.UniqueID);
        EXPECT_EQ(seen.Counters, made.Counters);
        EXPECT_EQ(seen.Name, made.Name);
        EXPECT_EQ(QPoint(seen.X, seen.Y), QPoint(made.X, made.Y));
    }
}

TEST_F(SameTables, ACardTurnedDownInTheHandLandsTurnedDownInThePileOnBothTables) {
    TForm1 &h = t.H(), &j = t.J();
    PrepareBearTable(h, t.hostFolder);
    PrepareBearTable(j, t.joinerFolder);
    for (qint32 id : {100001, 100002, 100003})
        DealBear(h, id, 40 + 100 * (id - 100000));
    TLayeredImage *grave = t.host->formGrave->ttGrave;
    h.VisualAddCard(grave, zone(h, 0, ZoneHand), zone(h, 0, ZoneGraveyard), 100001, false, true);
    // Turned face down in the hand: the other table is not told.
    h.PopupCard = h.FindCardByID(zone(h, 0, ZoneHand), 100002);
    h.PopupCard.Location = ZoneHand;
    h.Flip1Click();
    ASSERT_TRUE(h.FindCardByID(zone(h, 0, ZoneHand), 100002).Flipped);
    for (qint32 id : {100002, 100003}) {
        SCOPED_TRACE(id);
        // Dropped into the pile, under its one card.
        h.MovedUID = id;
        bool accept = true;
        h.TImage32DragCard(grave, h.ttHand, 40, 20, accept);
        ASSERT_TRUE(accept);
        h.TImage32DragDrop(grave, h.ttHand, 40, 20);
        h.EndDrag();
        const TDeck &mine = zone(h, 0, ZoneGraveyard), &theirs = zone(j, 0, ZoneGraveyard);
        ASSERT_TRUE(WaitUntil([&] { return j.FindIndexByID(theirs, id) >= 0 && !j.ProcessingEffect; }));
        PumpEvents(50);
        EXPECT_EQ(h.FindCardByID(mine, id).Flipped, id == 100002);
        EXPECT_EQ(j.FindCardByID(theirs, id).Flipped, id == 100002);
        EXPECT_EQ(TableDifference(h, j), QString());
    }
}

TEST_F(SameTables, ADiscardAtRandomShowsOnTheOtherTablesGraveyardCount) {
    TForm1 &h = t.H(), &j = t.J();
    PrepareBearTable(h, t.hostFolder);
    PrepareBearTable(j, t.joinerFolder);
    for (qint32 id : {100001, 100002})
        DealBear(h, id, 40 + 100 * (id - 100000));
    for (const QString count : {"1", "2"}) {
        h.BuryRandomCardsFromHand1->trigger();
        EXPECT_EQ(h.lbiGrave->text(), count);
        EXPECT_TRUE(WaitUntil([&] { return j.lboGraveyard->text() == count; })) << j.lboGraveyard->text().toStdString();
        EXPECT_EQ(j.lboHand->text(), h.lbiGrave->text() == "1" ? "1" : "0");
    }
}

TEST_F(SameTables, ANoteOnAHandCardStaysWhenTheCardIsDiscardedAtRandom) {
    TForm1 &h = t.H(), &j = t.J();
    PrepareBearTable(h, t.hostFolder);
    PrepareBearTable(j, t.joinerFolder);
    DealBear(h, 100001, 140);
    ASSERT_TRUE(WaitUntil([&] { return j.FindIndexByID(zone(j, 0, ZoneHand), 100001) >= 0; }));
    h.PopupCard = h.FindCardByID(zone(h, 0, ZoneHand), 100001);
    h.PopupCard.Location = ZoneHand;
    t.hostPrompts.InputAnswers = {"first strike"};
    h.pmSetNote->trigger();
    ASSERT_TRUE(WaitUntil([&] { return j.FindCardByID(zone(j, 0, ZoneHand), 100001).Note == "first strike"; }));
    h.BuryRandomCardsFromHand1->trigger();
    const TDeck &theirs = zone(j, 0, ZoneGraveyard);
    ASSERT_TRUE(WaitUntil([&] { return j.FindIndexByID(theirs, 100001) >= 0 && !j.ProcessingEffect; }));
    PumpEvents(50);
    EXPECT_EQ(h.FindCardByID(zone(h, 0, ZoneGraveyard), 100001).Note, "first strike");
    EXPECT_EQ(j.FindCardByID(theirs, 100001).Note, "first strike");
    EXPECT_EQ(GameDifference(h, j), QString());
}

// Turning a card in the hand is not sent; discarded at random it lands in the
// graveyard with the face its owner gave it on both tables.
TEST_F(SameTables, ACardTurnedDownInTheHandIsDiscardedAtRandomTurnedDownOnBothTables) {
    TForm1 &h = t.H(), &j = t.J();
    PrepareBearTable(h, t.hostFolder);
    PrepareBearTable(j, t.joinerFolder);
    // Each discard draws from a hand of one card, so the pick is certain.
    for (const qint32 id : {100001, 100002, 100003}) {
        SCOPED_TRACE(id);
        const bool turned = id != 100002;
        DealBear(h, id, 140);
        ASSERT_TRUE(WaitUntil([&] { return j.FindIndexByID(zone(j, 0, ZoneHand), id) >= 0; }));
        if (turned) {
            h.PopupCard = h.FindCardByID(zone(h, 0, ZoneHand), id);
            h.PopupCard.Location = ZoneHand;
            h.Flip1Click();
        }
        h.BuryRandomCardsFromHand1->trigger();
        const TDeck &theirs = zone(j, 0, ZoneGraveyard);
        ASSERT_TRUE(WaitUntil([&] { return j.FindIndexByID(theirs, id) >= 0 && !j.ProcessingEffect; }));
        PumpEvents(50);
        EXPECT_EQ(h.FindCardByID(zone(h, 0, ZoneGraveyard), id).Flipped, turned);
        EXPECT_EQ(j.FindCardByID(theirs, id).Flipped, turned);
        EXPECT_EQ(TableDifference(h, j), QString());
        EXPECT_EQ(UnpairedLayers(j), QString());
    }
}

TEST_F(SameTables, APileIconDroppedOnItselfChangesNothingOnEitherTable) {
    TForm1 &h = t.H(), &j = t.J();
    PrepareBearTable(h, t.hostFolder);
    PrepareBearTable(j, t.joinerFolder);
    TTabletop &mine = h.Player[0].Tabletop;
    // Nine cards: the top one alone in the leftmost column, which closes up when it leaves.
    for (qint32 id = 100001; id <= 100009; ++id) {
        DealBear(h, id, 40 + 10 * (id - 100000));
        h.VisualAddCard(mine.Self[ZoneLibrary], mine.Deck[ZoneHand], mine.Deck[ZoneLibrary], id, true, true);
    }
    ASSERT_TRUE(WaitUntil([&] { return TableDifference(h, j).isEmpty(); }));
    const QList<TCard> before = mine.Deck[ZoneLibrary].Self;
    h.MovedUID = before.last().UniqueID;
    h.TImageDragDrop(h.iLibrary, h.iLibrary, 5, 5);
    h.EndDrag();
    PumpEvents(200);
    EXPECT_EQ(mine.Deck[ZoneLibrary].Self, before);
    EXPECT_EQ(TableDifference(h, j), QString());
    EXPECT_FALSE(ChatLines(j).join("\n").contains("small bug")) << ChatLines(j).join("\n").toStdString();
}

// Only the maker has a token's card file: a token that is duplicated, or
// moved so that the other table makes its record anew, keeps the texts the
// maker gave it there too.
TEST_F(SameTables, AMovedOrDuplicatedTokenKeepsItsTextsOnBothTables) {
    TForm1 &h = t.H(), &j = t.J();
    PrepareBearTable(h, t.hostFolder);
    PrepareBearTable(j, t.joinerFolder);
    TForm6 &dialog = *t.host->Form6;
    dialog.show();
    dialog.ebName->setText("Wisp");
    dialog.ebCC->setText("1W");
    dialog.cbColor->setCurrentIndex(dialog.cbColor->findText("White"));
    dialog.ebType->setText("Creature - Spirit");
    dialog.ebPT->setText("1/1");
    dialog.ebText->setText("Flying.");
    dialog.ebCopies->setText("1");
    dialog.bCreate->click();
    const TDeck &table = zone(h, 0, ZoneTable), &mirror = zone(j, 1, ZoneOpponentTable);
    ASSERT_EQ(table.Self.size(), 1);
    const qint32 token = table.Self.last().UniqueID;
    ASSERT_TRUE(WaitUntil([&] { return j.FindIndexByID(mirror, token) >= 0; }));
    auto texts = [](const TCard &c) { return QStringList{c.Name, c.Text, c.Cost, c.Kind, c.Color, c.Points}; };

    h.PopupCard = h.FindCardByID(table, token);
    h.PopupCard.Location = ZoneTable;
    h.miDuplicate->trigger();
    ASSERT_EQ(table.Self.size(), 2);
    const qint32 copy = table.Self.last().UniqueID;
    ASSERT_TRUE(WaitUntil([&] { return j.FindIndexByID(mirror, copy) >= 0 && !j.ProcessingEffect; }));
    const TCard made = h.FindCardByID(table, copy);
    EXPECT_TRUE(made.Text.contains("Flying.")) << made.Text.toStdString();
    EXPECT_EQ(texts(j.FindCardByID(mirror, copy)), texts(made));

    TLayeredImage *grave = t.host->formGrave->ttGrave;
    h.VisualAddCard(grave, zone(h, 0, ZoneTable), zone(h, 0, ZoneGraveyard), token, false, true);
    const TDeck &pile = zone(h, 0, ZoneGraveyard), &theirs = zone(j, 0, ZoneGraveyard);
    ASSERT_TRUE(WaitUntil([&] { return j.FindIndexByID(theirs, token) >= 0 && !j.ProcessingEffect; }));
    const TCard buried = h.FindCardByID(pile, token);
    EXPECT_EQ(buried.Cost, "1W");
    EXPECT_EQ(texts(j.FindCardByID(theirs, token)), texts(buried));
    EXPECT_EQ(TableDifference(h, j), QString());
}

// The top card of an own pile dragged by its icon onto a window of the other
// player's zones: the drop is refused, as it is for a card dragged from an
// image, and nothing moves on either table.
TEST_F(SameTables, APileIconDraggedOntoTheOtherPlayersWindowsMovesNothing) {
    TForm1 &h = t.H(), &j = t.J();
    PrepareNamedBearTables();
    const struct {
        qint32 pile;
        TImageControl *TForm1::*icon;
    } piles[] = {{ZoneGraveyard, &TForm1::iGrave},
                 {ZoneExile, &TForm1::iExile},
                 {ZoneSideboard, &TForm1::iSideboard},
                 {ZoneLibrary, &TForm1::iLibrary}};
    qint32 id = 100000;
    for (TForm1 *mover : {&h, &j}) {
        TForm1 &f = *mover;
        TTabletop &mine = f.Player[f.PlayerNumber].Tabletop;
        for (const auto &p : piles) {
            DealBear(f, ++id, 40);
            f.VisualAddCard(mine.Self[p.pile], mine.Deck[ZoneHand], mine.Deck[p.pile], id, true, true);
        }
        ASSERT_TRUE(WaitUntil([&] { return TableDifference(h, j).isEmpty(); }));
        for (const auto &p : piles)
            for (qint32 z : {ZoneHand, ZoneGraveyard, ZoneExile, ZoneSideboard, ZoneLibrary}) {
                TLayeredImage *window = f.Player[f.OpponentNumber].Tabletop.Self[z];
                TImageControl *icon = f.*p.icon;
                SCOPED_TRACE(QString("seat %1: %2 onto %3").arg(f.PlayerNumber).arg(p.pile).arg(z).toStdString());
                bool accept = true;
                f.TImage32DragCard(window, icon, 40, 20, accept);
                EXPECT_FALSE(accept);
                // The drop as the pointer would bring it, had the window taken it.
                if (accept)
                    f.TImage32DragDrop(window, icon, 40, 20);
                f.EndDrag();
                PumpEvents(50);
                EXPECT_EQ(mine.Deck[p.pile].Self.size(), 1);
                EXPECT_EQ(TableDifference(h, j), QString());
                EXPECT_EQ(UnpairedLayers(h), QString());
                EXPECT_EQ(UnpairedLayers(j), QString());
            }
    }
}

// A card put into a pile from the table lies there untapped and no longer
// attacks, on both tables: "Untap My Cards" would otherwise turn it on the
// owner's table only (the other table turns cards on the tables alone).
TEST_F(SameTables, ATappedCardPutIntoAPileIsUntappedOnBothTables) {
    TForm1 &h = t.H(), &j = t.J();
    PrepareBearTable(h, t.hostFolder);
    PrepareBearTable(j, t.joinerFolder);
    for (TForm1 *f : {&h, &j}) {
        NameZoneWindows(*f);
        // The game menu shows once a game runs: "Untap My Cards" acts only then.
        f->Action1->menuAction()->setVisible(true);
    }
    enum class Way { Drop, ToBottomOfLibrary };
    const struct {
        const char *what;
        qint32 pile;
        Way way;
        bool attacking;
    } cases[] = {
        {"dropped on the library", ZoneLibrary, Way::Drop, false},
        {"dropped on the graveyard while attacking", ZoneGraveyard, Way::Drop, true},
        {"dropped on the exile", ZoneExile, Way::Drop, false},
        {"to the bottom of the library while attacking", ZoneLibrary, Way::ToBottomOfLibrary, true},
        {"to the bottom of the library", ZoneLibrary, Way::ToBottomOfLibrary, false},
    };
    qint32 id = 100000;
    for (TForm1 *mover : {&h, &j})
        for (const auto &c : cases) {
            SCOPED_TRACE(std::string(c.what) + (mover == &h ? " by the host" : " by the joiner"));
            TForm1 &f = *mover, &o = mover == &h ? j : h;
            const qint32 me = f.PlayerNumber;
            TTabletop &mine = f.Player[me].Tabletop;
            // A card already in the pile, so the next one is inserted.
            DealBear(f, ++id, 40);
            f.VisualAddCard(mine.Self[c.pile], mine.Deck[ZoneHand], mine.Deck[c.pile], id, true, true);
            const qint32 card = ++id;
            DealBear(f, card, 140);
            f.SpawnCard(f.Image32, 200, 150, mine.Deck[ZoneHand], mine.Deck[ZoneTable], card, true);
            if (c.attacking)
                f.AttackAndTurn(me, ZoneTable, f.FindCardByID(mine.Deck[ZoneTable], card));
            else
                f.TurnUnturnCard(f.Image32, f.FindIndexByID(mine.Deck[ZoneTable], card));
            ASSERT_TRUE(f.FindCardByID(mine.Deck[ZoneTable], card).Turned);
            const TDeck &theirs = o.Player[me].Tabletop.Deck[c.pile];
            ASSERT_TRUE(WaitUntil([&] {
                return o.FindCardByID(o.Player[o.PlayerNumber].Tabletop.Deck[ZoneOpponentTable], card).Turned &&
                       !o.ProcessingEffect;
            }));
            if (c.way == Way::Drop) {
                TLayeredImage *pile = mine.Self[c.pile];
                f.MovedUID = card;
                bool accept = true;
                f.TImage32DragCard(pile, f.Image32, 40, 20, accept);
                ASSERT_TRUE(accept);
                f.TImage32DragDrop(pile, f.Image32, 40, 20);
                f.EndDrag();
            } else {
                f.PopupCard = f.FindCardByID(mine.Deck[ZoneTable], card);
                f.PopupCard.Location = ZoneTable;
                f.ToBottomOfLibrary1->trigger();
            }
            ASSERT_GE(f.FindIndexByID(mine.Deck[c.pile], card), 0);
            ASSERT_TRUE(WaitUntil([&] { return o.FindIndexByID(theirs, card) >= 0 && !o.ProcessingEffect; }));
            PumpEvents(50);
            for (const TCard &seen : {f.FindCardByID(mine.Deck[c.pile], card), o.FindCardByID(theirs, card)}) {
                EXPECT_FALSE(seen.Turned);
                EXPECT_FALSE(seen.Attacking);
            }
            f.miUntap->trigger();
            PumpEvents(100);
            EXPECT_EQ(GameDifference(h, j), QString());
            for (TForm1 *side : {&h, &j})
                EXPECT_FALSE(ChatLines(*side).join("\n").contains("small bug"))
                    << ChatLines(*side).join("\n").toStdString();
        }
}

TEST_F(SameTables, ADrawOnlyClickLeavesThePhaseOnBothTables) {
    TForm1 &h = t.H(), &j = t.J();
    InstallPhaseBar(h, t.hostFolder);
    InstallPhaseBar(j, t.joinerFolder);
    FillLibrary(h, 3);
    for (const QString phase : {"Main", "Draw", "Draw"}) {
        SCOPED_TRACE(phase.toStdString());
        TImageControl *button = PhaseButton(h, phase);
        emit button->MouseUp(button, Qt::LeftButton, Qt::NoModifier, 5, 5);
        PumpEvents(100);
        EXPECT_EQ(h.CurrentPhase, "Main");
        EXPECT_EQ(j.CurrentPhase, h.CurrentPhase);
    }
    // Both card draws happened.
    EXPECT_EQ(h.Player[0].Tabletop.Deck[ZoneHand].Self.size(), 2);
}

// Two tables of Bears with a phase bar, played, saved and loaded from either seat.
struct SameTablesOfBears : TableSyncFixture {
    // Loads the file at the seat, as "Load Game..." does, and waits for both tables.
    bool load(int seat, const QString &file) {
        (seat ? t.joinerPrompts : t.hostPrompts).FileAnswers = {file};
        const qsizetype before[] = {ChatLines(t.H()).size(), ChatLines(t.J()).size()};
        side(seat).LoadGame1Click();
        return WaitUntil([&] { return BothFinishedLoading(t.H(), t.J(), before[0], before[1]); }, 10000);
    }
    // A card of the other seat's table, taken over and returned to the seat's hand.
    qint32 takeIntoHand(int taker, int n) {
        const int giver = 1 - taker;
        deal(giver, 1, n);
        play(giver, n, 100 + 40 * (n % 10), 120);
        const qint32 card = id(giver, n);
        if (!inStep())
            return 0;
        popup(taker, ZoneOpponentTable, card);
        side(taker).GainControl1Click();
        if (!WaitUntil(
                [&] { return side(giver).FindCardByID(zone(side(giver), ZoneTable), card).Controller == taker; }))
            return 0;
        popup(taker, ZoneOpponentTable, card);
        side(taker).ReturntoHand1Click();
        return inStep() ? card : 0;
    }
    void setPoison(int seat, qint32 poison) {
        (seat ? t.joinerPrompts : t.hostPrompts).InputAnswers = {QString::number(poison)};
        side(seat).miSetPoison->trigger();
    }
};

// The poison labels show the loaded counts, whatever they showed before the
// load: a count of 0 or below left the labels as they were.
TEST_F(SameTablesOfBears, ThePoisonLabelsShowTheLoadedCounts) {
    const struct { qint32 saved, before; } cases[] = {{-1, 0}, {0, 3}, {2, 5}, {-2, -1}, {4, 0}};
    for (int saver = 0; saver < 2; ++saver)
        for (const auto &c : cases) {
            SCOPED_TRACE(QString("seat %1 saves poison %2, has %3 at the load")
                             .arg(saver)
                             .arg(c.saved)
                             .arg(c.before)
                             .toStdString());
            // Both players carry the count: each table shows its own and the other's.
            for (int seat = 0; seat < 2; ++seat)
                setPoison(seat, c.saved);
            ASSERT_TRUE(
                WaitUntil([&] { return t.H().Player[1].Poison == c.saved && t.J().Player[0].Poison == c.saved; }));
            const QString file = side(saver).SavesFolder() + "poison.sav";
            ASSERT_TRUE(side(saver).SaveGame(file));
            for (int seat = 0; seat < 2; ++seat)
                setPoison(seat, c.before);
            ASSERT_TRUE(
                WaitUntil([&] { return t.H().Player[1].Poison == c.before && t.J().Player[0].Poison == c.before; }));
            ASSERT_TRUE(load(saver, file));
            PumpEvents(50);
            for (int seat = 0; seat < 2; ++seat) {
                TForm1 &f = side(seat);
                SCOPED_TRACE(seat);
                for (const TPlayer &p : f.Player)
                    EXPECT_EQ(p.Poison, c.saved);
                auto shows = [&](QLabel *label) {
                    return label->text().toInt() == c.saved || (c.saved == 0 && label->isHidden());
                };
                EXPECT_TRUE(shows(f.lbiPoison)) << f.lbiPoison->text().toStdString();
                EXPECT_TRUE(shows(f.lboPoison)) << f.lboPoison->text().toStdString();
            }
        }
}

// A card taken from the other player's table into the own hand stays the
// other player's card on both tables when either table saves the game.
TEST_F(SameTablesOfBears, ASaveKeepsTheOwnerOfACardInTheOtherPlayersHand) {
    const struct { int taker, saver; } cases[] = {{0, 0}, {0, 1}, {1, 0}, {1, 1}};
    int n = 0;
    for (const auto &c : cases) {
        SCOPED_TRACE(QString("seat %1 takes the card, seat %2 saves").arg(c.taker).arg(c.saver).toStdString());
        const int giver = 1 - c.taker;
        const qint32 card = takeIntoHand(c.taker, ++n);
        ASSERT_NE(card, 0) << difference().toStdString();
        ASSERT_TRUE(side(c.saver).SaveGame(side(c.saver).SavesFolder() + "taken.sav"));
        for (int seat = 0; seat < 2; ++seat) {
            SCOPED_TRACE(seat);
            const TCard seen = side(seat).FindCardByID(side(seat).Player[c.taker].Tabletop.Deck[ZoneHand], card);
            EXPECT_EQ(seen.UniqueID, card);
            EXPECT_EQ(seen.Owner, giver);
            EXPECT_EQ(seen.Controller, c.taker);
        }
        EXPECT_EQ(GameDifference(t.H(), t.J()), QString());
    }
}

// A card discarded at random arrives on the other table with its owner and
// controller: a card taken from the other player stays that player's.
TEST_F(SameTablesOfBears, ACardDiscardedAtRandomKeepsItsOwnerOnBothTables) {
    for (int taker = 0; taker < 2; ++taker) {
        SCOPED_TRACE(taker);
        const int giver = 1 - taker;
        TForm1 &f = side(taker);
        ASSERT_TRUE(zone(f, ZoneHand).Self.isEmpty());
        const qint32 card = takeIntoHand(taker, 1 + taker);
        ASSERT_NE(card, 0) << difference().toStdString();
        f.BuryRandomCardsFromHand1->trigger();
        ASSERT_TRUE(inStep()) << difference().toStdString();
        for (int seat = 0; seat < 2; ++seat) {
            SCOPED_TRACE(seat);
            const TDeck &grave = side(seat).Player[taker].Tabletop.Deck[ZoneGraveyard];
            ASSERT_FALSE(grave.Self.isEmpty());
            const TCard seen = grave.Self.last();
            EXPECT_EQ(seen.UniqueID, card);
            EXPECT_EQ(seen.Owner, giver);
            EXPECT_EQ(seen.Controller, taker);
        }
        EXPECT_EQ(GameDifference(t.H(), t.J()), QString());
        EXPECT_FALSE(complained(t.H()) || complained(t.J()));
    }
}

// A drop on a pile icon takes the card from the dropping player's own zone
// of the source's number: a card of a viewer of the opponent's zones dropped
// on an own pile icon is refused, and nothing moves on either table.
TEST_F(SameTables, ACardOfAnOpponentsViewerDroppedOnAnOwnPileIconMovesNothing) {
    TForm1 &h = t.H(), &j = t.J();
    ShowBearTablesForIconDrops();
    auto places = [](const TDeck &d) {
        QStringList out;
        for (const TCard &c : d.Self)
            out.append(QString("%1@%2,%3").arg(c.UniqueID).arg(c.X).arg(c.Y));
        return out;
    };
    const QList<qint32> viewed = {ZoneHand, ZoneGraveyard, ZoneExile, ZoneSideboard, ZoneLibrary};
    qint32 id = 100000;
    // Each side's cards in every zone the other side has a viewer of.
    for (TForm1 *f : {&h, &j}) {
        TTabletop &own = f->Player[f->PlayerNumber].Tabletop;
        for (qint32 z : viewed) {
            DealBear(*f, ++id, 40);
            if (z != ZoneHand)
                f->VisualAddCard(own.Self[z], own.Deck[ZoneHand], own.Deck[z], id, true, true);
        }
    }
    ASSERT_TRUE(WaitUntil([&] { return TableDifference(h, j).isEmpty() && !j.ProcessingEffect; }));
    PumpEvents(50);
    for (TForm1 *mover : {&h, &j}) {
        TForm1 &f = *mover;
        TTabletop &mine = f.Player[f.PlayerNumber].Tabletop, &seen = f.Player[f.OpponentNumber].Tabletop;
        for (qint32 z : viewed)
            for (TImageControl *icon : {f.iLibrary, f.iGrave, f.iExile, f.iSideboard}) {
                TLayeredImage *viewer = seen.Self[z];
                SCOPED_TRACE(QString("seat %1: %2 onto %3")
                                 .arg(f.PlayerNumber)
                                 .arg(viewer->objectName(), icon->objectName())
                                 .toStdString());
                const QStringList pile = places(mine.Deck[icon->Tag]), source = places(seen.Deck[z]);
                ASSERT_FALSE(source.isEmpty());
                // As the pointer router runs a drag: drag-over, a drop where accepted, the end.
                f.MovedUID = seen.Deck[z].Self.last().UniqueID;
                bool accept = true;
                f.TImageDragOver(icon, viewer, accept);
                if (accept)
                    f.TImageDragDrop(icon, viewer, 10, 10);
                f.EndDrag();
                EXPECT_FALSE(accept);
                PumpEvents(50);
                EXPECT_EQ(places(mine.Deck[icon->Tag]), pile);
                EXPECT_EQ(places(seen.Deck[z]), source);
                EXPECT_EQ(UnpairedLayers(f), QString());
                EXPECT_EQ(TableDifference(h, j), QString());
            }
    }
    for (TForm1 *f : {&h, &j})
        EXPECT_FALSE(ChatLines(*f).join("\n").contains("small bug")) << ChatLines(*f).join("\n").toStdString();
}

// A card carried across an open pile viewer opens a gap among its layers;
// wherever the card is dropped after that, or when the drag ends on
// nothing, every layer of the pile is back on its card.
TEST_F(SameTables, APileViewerACardIsCarriedAcrossShowsEveryLayerOnItsCardAfterwards) {
    TForm1 &h = t.H(), &j = t.J();
    PrepareBearTable(h, t.hostFolder);
    PrepareBearTable(j, t.joinerFolder);
    h.SnaptoGrid->setChecked(false);
    TTabletop &mine = h.Player[0].Tabletop;
    const QList<TLayeredImage *> viewers = {t.host->formLibrary->ttLibrary, t.host->formGrave->ttGrave,
                                            t.host->formExile->ttExile, t.host->formSideboard->ttSideboard};
    qint32 id = 100001;
    for (TLayeredImage *viewer : viewers)
        for (int k = 0; k < 6; ++k, ++id) {
            DealBear(h, id, 40);
            h.VisualAddCard(viewer, mine.Deck[ZoneHand], mine.Deck[viewer->Tag], id, true, true);
        }
    enum Ending { OnAPileIcon, InTheHand, Nowhere };
    for (TLayeredImage *viewer : viewers)
        for (Ending ending : {OnAPileIcon, InTheHand, Nowhere}) {
            SCOPED_TRACE((viewer->objectName() + " " + QString::number(ending)).toStdString());
            DealBear(h, ++id, 40);
            h.SpawnCard(h.Image32, 200, 120, mine.Deck[ZoneHand], mine.Deck[ZoneTable], id, true);
            ASSERT_TRUE(WaitUntil([&] { return TableDifference(h, j).isEmpty() && !j.ProcessingEffect; }));
            // Over the pile's column, between its second and third cards.
            h.MovedUID = id;
            bool accept = true;
            h.TImage32DragCard(viewer, h.Image32, 40, 100, accept);
            ASSERT_TRUE(accept);
            const TDeck &pile = mine.Deck[viewer->Tag];
            bool gap = false;
            for (int i = 0; i < pile.Self.size(); ++i)
                gap = gap || viewer->Layer(i).Position != QPointF(pile.Self[i].X, pile.Self[i].Y);
            ASSERT_TRUE(gap);
            if (ending == OnAPileIcon) {
                TImageControl *icon = viewer->Tag == ZoneGraveyard ? h.iExile : h.iGrave;
                h.TImageDragDrop(icon, h.Image32, 10, 10);
            } else if (ending == InTheHand) {
                h.TImage32DragCard(h.ttHand, h.Image32, 300, 50, accept);
                ASSERT_TRUE(accept);
                h.TImage32DragDrop(h.ttHand, h.Image32, 300, 50);
            }
            h.EndDrag();
            EXPECT_EQ(h.FindIndexByID(mine.Deck[ZoneTable], id) < 0, ending != Nowhere);
            EXPECT_EQ(UnpairedLayers(h), QString());
            ASSERT_TRUE(WaitUntil([&] { return TableDifference(h, j).isEmpty() && !j.ProcessingEffect; }));
            PumpEvents(50);
            EXPECT_EQ(UnpairedLayers(j), QString());
        }
}

// A rubber band drawn over the own library viewer catches its cards; one of
// them then leaves the library, or one lies there since "To Bottom of
// Library" (its record still names the zone it came from). The next band
// clears the selection without a word of complaint from either table, and no
// card stays marked as selected.
TEST_F(SameTables, ABandSelectionInTheLibraryViewerIsClearedAfterItsCardsMoved) {
    TForm1 &h = t.H(), &j = t.J();
    PrepareNamedBearTables();
    enum class Leaves { Nothing, ToOwnTable, ToOtherTable, ToGraveyard };
    const struct {
        const char *what;
        bool fromHandToBottom;
        Leaves leaves;
    } cases[] = {
        {"a caught card is played onto the own table", false, Leaves::ToOwnTable},
        {"a caught card is played onto the other player's table", false, Leaves::ToOtherTable},
        {"a caught card is dropped into the graveyard viewer", false, Leaves::ToGraveyard},
        {"a card put to the bottom from the hand stays", true, Leaves::Nothing},
        {"a card put to the bottom stays while another is played", true, Leaves::ToOwnTable},
    };
    // The complaints either table posted since the marks.
    qsizetype marks[2] = {};
    auto complaints = [&] {
        QStringList out;
        for (int seat = 0; seat < 2; ++seat)
            for (const QString &line : ChatLines(seat ? j : h).mid(marks[seat]))
                if (line.contains("small bug"))
                    out.append(line);
        return out.join('\n');
    };
    auto settled = [&] { return TableDifference(h, j).isEmpty() && !h.ProcessingEffect && !j.ProcessingEffect; };
    qint32 id = 100000;
    for (TForm1 *mover : {&h, &j})
        for (const auto &c : cases) {
            SCOPED_TRACE(std::string(c.what) + (mover == &h ? " (host)" : " (joiner)"));
            TForm1 &f = *mover;
            TTabletop &mine = f.Player[f.PlayerNumber].Tabletop;
            TDeck &library = mine.Deck[ZoneLibrary];
            TLayeredImage *viewer = mine.Self[ZoneLibrary];
            marks[0] = ChatLines(h).size();
            marks[1] = ChatLines(j).size();
            for (int k = 0; k < 2; ++k) {
                DealBear(f, ++id, 40);
                f.VisualAddCard(viewer, mine.Deck[ZoneHand], library, id, true, true);
            }
            const qint32 leaving = id;
            if (c.fromHandToBottom) {
                DealBear(f, ++id, 140);
                f.PopupCard = f.FindCardByID(mine.Deck[ZoneHand], id);
                f.PopupCard.Location = ZoneHand;
                f.ToBottomOfLibrary1->trigger();
                ASSERT_EQ(f.FindIndexByID(library, id), 0);
            }
            if (c.leaves == Leaves::ToGraveyard && mine.Deck[ZoneGraveyard].Self.isEmpty()) {
                DealBear(f, ++id, 240);
                f.VisualAddCard(mine.Self[ZoneGraveyard], mine.Deck[ZoneHand], mine.Deck[ZoneGraveyard], id, true,
                                true);
            }
            ASSERT_TRUE(WaitUntil(settled)) << TableDifference(h, j).toStdString();

            // A press where no card lies, the band drawn up over the whole pile, the release.
            const QPoint corner(viewer->LogicSize().width() - 4, viewer->LogicSize().height() - 4);
            for (int i = 0; i < viewer->LayerCount(); ++i)
                ASSERT_FALSE(viewer->HitTest(i, corner)) << i;
            auto band = [&](QPoint to) {
                f.CardMouseDown(viewer, corner.x(), corner.y(), library);
                qint32 x = to.x(), y = to.y();
                f.CardMove(viewer, x, y, Qt::LeftButton, library);
                f.TImage32MouseUp(viewer, Qt::LeftButton, Qt::NoButton, Qt::NoModifier, x, y);
            };
            band(QPoint(1, 1));
            ASSERT_EQ(f.MultiSelectList.size(), library.Self.size());
            for (const TCard &card : library.Self)
                ASSERT_TRUE(card.Selected) << card.UniqueID;

            if (c.leaves != Leaves::Nothing) {
                TLayeredImage *target = c.leaves == Leaves::ToOwnTable     ? f.Image32
                                        : c.leaves == Leaves::ToOtherTable ? f.ttNet1
                                                                           : mine.Self[ZoneGraveyard];
                f.MovedUID = leaving;
                bool accept = true;
                f.TImage32DragCard(target, viewer, 200, 60, accept);
                ASSERT_TRUE(accept);
                f.TImage32DragDrop(target, viewer, 200, 60);
                f.EndDrag();
                ASSERT_LT(f.FindIndexByID(library, leaving), 0);
                ASSERT_TRUE(WaitUntil(settled)) << TableDifference(h, j).toStdString();
            }

            // The next band, drawn over nothing, clears the selection.
            band(corner - QPoint(2, 2));
            PumpEvents(50);
            EXPECT_EQ(complaints(), QString());
            EXPECT_TRUE(f.MultiSelectList.isEmpty());
            for (const TDeck &zone : mine.Deck)
                for (const TCard &card : zone.Self)
                    EXPECT_FALSE(card.Selected) << card.UniqueID << " in zone " << zone.Tag;
            EXPECT_EQ(TableDifference(h, j), QString());
            EXPECT_EQ(UnpairedLayers(h), QString());
            EXPECT_EQ(UnpairedLayers(j), QString());
        }
}

// A saved game keeps where the cards of a pile lie, not how wide its window
// was: after a load the pile window fits the columns again on both tables,
// and drawing the pile empty closes it up column by column without a word
// of complaint from either table.
TEST_F(SameTables, ALoadedPileFitsItsColumnsAndClosesUpOnBothTables) {
    TForm1 &h = t.H(), &j = t.J();
    PrepareBearTable(h, t.hostFolder);
    PrepareBearTable(j, t.joinerFolder);
    TTabletop &mine = h.Player[0].Tabletop;
    TLayeredImage *library = mine.Self[ZoneLibrary];
    for (qint32 id = 100001; id <= 100020; ++id) {
        DealBear(h, id, 40);
        h.VisualAddCard(library, mine.Deck[ZoneHand], mine.Deck[ZoneLibrary], id, true, true);
    }
    ASSERT_TRUE(WaitUntil([&] { return TableDifference(h, j).isEmpty() && !j.ProcessingEffect; }));
    const QString file = h.SavesFolder() + "piles.sav";
    ASSERT_TRUE(h.SaveGame(file));
    // Play goes on until the pile is one column narrow, then the save comes back.
    for (int k = 0; k < 15; ++k)
        h.DrawCard();
    ASSERT_TRUE(WaitUntil([&] { return TableDifference(h, j).isEmpty() && !j.ProcessingEffect; }));
    t.hostPrompts.FileAnswers = {file};
    h.LoadGame1Click();
    ASSERT_TRUE(WaitUntil([&] { return BothFinishedLoading(h, j); }, 10000));
    PumpEvents(50);
    const TformLibrary &own = *t.host->formLibrary;
    const TformoLibrary &seen = *t.joiner->formoLibrary;
    for (qint32 left = 20; left >= 0; --left) {
        SCOPED_TRACE(left);
        const TDeck &pile = h.Player[0].Tabletop.Deck[ZoneLibrary];
        ASSERT_EQ(pile.Self.size(), left);
        qint32 right = 0;
        for (const TCard &c : pile.Self)
            right = qMax(right, c.X);
        // Every column inside the window, and no wider than one more column.
        if (left > 0) {
            EXPECT_GE(own.PileWidth, right + 40);
            EXPECT_LT(own.PileWidth, right + 40 + PileColumnStep);
        }
        EXPECT_EQ(seen.PileWidth, own.PileWidth);
        EXPECT_EQ(UnpairedLayers(h), QString());
        if (left == 0)
            break;
        h.DrawCard();
        ASSERT_TRUE(WaitUntil([&] { return TableDifference(h, j).isEmpty() && !j.ProcessingEffect; }));
    }
    for (TForm1 *f : {&h, &j})
        EXPECT_FALSE(ChatLines(*f).join("\n").contains("small bug")) << ChatLines(*f).join("\n").toStdString();
}

// A card carried across the open viewer of a pile and then dropped on that
// pile's icon: the pile's layers are back on their cards before the card is
// placed, so a new column shifts the cards by their places on both tables.
// From both seats, onto a pile with room in its column and onto full ones.
TEST_F(SameTables, ACardCarriedAcrossAPileViewerOntoItsIconLandsAlikeOnBothTables) {
    TForm1 &h = t.H(), &j = t.J();
    ShowBearTablesForIconDrops();
    qint32 id = 100000;
    for (int seat = 0; seat < 2; ++seat) {
        TForm1 &f = seat ? j : h;
        f.SnaptoGrid->setChecked(false);
        TTabletop &mine = f.Player[f.PlayerNumber].Tabletop;
        TInstance &app = seat ? *t.joiner : *t.host;
        const struct {
            TLayeredImage *viewer;
            TImageControl *icon;
        } piles[] = {{app.formLibrary->ttLibrary, f.iLibrary}, {app.formGrave->ttGrave, f.iGrave}};
        for (const auto &pile : piles) {
            const TDeck &cards = mine.Deck[pile.viewer->Tag];
            // 5 and 13 leave room in the left column, 8 and 16 open a new one.
            for (const int count : {5, 8, 13, 16}) {
                SCOPED_TRACE(QString("seat %1, %2 holding %3")
                                 .arg(seat)
                                 .arg(pile.viewer->objectName())
                                 .arg(count)
                                 .toStdString());
                while (cards.Self.size() < count) {
                    DealBear(f, ++id, 40);
                    f.VisualAddCard(pile.viewer, mine.Deck[ZoneHand], mine.Deck[pile.viewer->Tag], id, true, true);
                }
                DealBear(f, ++id, 40);
                f.SpawnCard(f.Image32, 200, 120, mine.Deck[ZoneHand], mine.Deck[ZoneTable], id, true);
                ASSERT_TRUE(WaitUntil(
                    [&] { return TableDifference(h, j).isEmpty() && !h.ProcessingEffect && !j.ProcessingEffect; }));
                // Over the left column, between its second and third cards:
                // the layers below the pointer make way.
                f.MovedUID = id;
                bool accept = true;
                const QPoint column(cards.Self.first().X, cards.Self.first().Y + 60);
                f.TImage32DragCard(pile.viewer, f.Image32, column.x(), column.y(), accept);
                ASSERT_TRUE(accept);
                // As the pointer router runs the rest: over the icon, the drop, the end.
                f.TImageDragOver(pile.icon, f.Image32, accept);
                ASSERT_TRUE(accept);
                f.TImageDragDrop(pile.icon, f.Image32, 10, 10);
                f.EndDrag();
                ASSERT_EQ(cards.Self.size(), count + 1);
                EXPECT_EQ(cards.Self.last().UniqueID, id);
                EXPECT_EQ(UnpairedLayers(f), QString());
                EXPECT_TRUE(WaitUntil([&] {
                    return TableDifference(h, j).isEmpty() && !h.ProcessingEffect && !j.ProcessingEffect;
                })) << TableDifference(h, j).toStdString();
                PumpEvents(50);
                EXPECT_EQ(UnpairedLayers(h), QString());
                EXPECT_EQ(UnpairedLayers(j), QString());
            }
        }
    }
    for (TForm1 *f : {&h, &j})
        EXPECT_FALSE(ChatLines(*f).join("\n").contains("small bug")) << ChatLines(*f).join("\n").toStdString();
}

// Players see cards turn: a quarter turn or a fade runs the event loop until
// it ends, so the next move, the other table's commands and the other
// player's own turns all run in the middle of it. Moves that re-lay a pile
// (a nearly full library filled into a new column, a drop among its cards,
// "To Bottom of Library" from the table) made while cards still turn leave
// both tables alike, from both seats.
TEST_F(SameTables, MovesMadeWhileCardsStillTurnLeaveBothTablesAlike) {
    TForm1 &h = t.H(), &j = t.J();
    t.host->AnimateCards = true;
    t.joiner->AnimateCards = true;
    PrepareNamedBearTables();
    auto settled = [&] { return TableDifference(h, j).isEmpty() && !h.ProcessingEffect && !j.ProcessingEffect; };
    qint32 id = 100000;
    for (int seat = 0; seat < 2; ++seat) {
        SCOPED_TRACE(seat ? "the joiner moves" : "the host moves");
        TForm1 &f = seat ? j : h, &o = seat ? h : j;
        TTabletop &mine = f.Player[f.PlayerNumber].Tabletop;
        TDeck &library = mine.Deck[ZoneLibrary], &table = mine.Deck[ZoneTable], &hand = mine.Deck[ZoneHand];
        TLayeredImage *viewer = mine.Self[ZoneLibrary];
        // One card short of a full column.
        while (library.Self.size() < PileColumnHeight - 1) {
            DealBear(f, ++id, 40);
            f.VisualAddCard(viewer, hand, library, id, true, true);
        }
        QList<qint32> onTable, inHand;
        for (int k = 0; k < 4; ++k) {
            DealBear(f, ++id, 40);
            f.SpawnCard(f.Image32, 60 + 90 * k, 150, hand, table, id, true);
            onTable.append(id);
        }
        // The other player's own card, turned while the commands arrive.
        DealBear(o, ++id, 40);
        TTabletop &theirs = o.Player[o.PlayerNumber].Tabletop;
        o.SpawnCard(o.Image32, 300, 150, theirs.Deck[ZoneHand], theirs.Deck[ZoneTable], id, true);
        const qint32 otherCard = id;
        for (int k = 0; k < 3; ++k) {
            DealBear(f, ++id, 40 + 100 * k);
            inHand.append(id);
        }
        ASSERT_TRUE(WaitUntil(settled)) << TableDifference(h, j).toStdString();
        const qsizetype before = library.Self.size();

        auto tap = [](TForm1 &side, qint32 card) {
            TTabletop &own = side.Player[side.PlayerNumber].Tabletop;
            const qint32 i = side.FindIndexByID(own.Deck[ZoneTable], card);
            if (i >= 0)
                side.TurnUnturnCard(side.Image32, i);
        };
        auto popup = [&](qint32 zone, qint32 card) {
            f.PopupCard = f.FindCardByID(mine.Deck[zone], card);
            f.PopupCard.Location = zone;
        };
        // Dropped among the pile's cards, over the left column. A table busy
        // turning the other player's card ignores drops: the player drops again.
        bool dropped = false;
        std::function<void()> dropAmongThePile = [&] {
            f.MovedUID = inHand[1];
            bool accept = true;
            f.TImage32DragCard(viewer, f.ttHand, 40, 100, accept);
            if (accept)
                f.TImage32DragDrop(viewer, f.ttHand, 40, 100);
            f.EndDrag();
            dropped = f.FindIndexByID(library, inHand[1]) >= 0;
            if (!dropped)
                QTimer::singleShot(10, &f, dropAmongThePile);
        };
        const QList<std::function<void()>> moves = {
            [&] { tap(f, onTable[0]); },
            [&] { tap(o, otherCard); },
            [&] {
                popup(ZoneTable, onTable[1]);
                f.ToBottomOfLibrary1->trigger();
            },
            [&] { f.VisualAddCard(viewer, hand, library, inHand[0], true, true); },
            [&] { tap(f, onTable[2]); },
            dropAmongThePile,
            [&] {
                popup(ZoneTable, onTable[3]);
                f.Flip1Click();
            },
            [&] { f.VisualAddCard(viewer, hand, library, inHand[2], true, true); },
            [&] { tap(f, onTable[0]); },
            [&] {
                popup(ZoneTable, onTable[2]);
                f.ToBottomOfLibrary1->trigger();
            },
            [&] { tap(o, otherCard); },
            // Drawn from the top until the left column empties and the pile closes up.
            [&] { f.DrawCard(); },
            [&] { tap(f, onTable[3]); },
            [&] { f.DrawCard(); },
            [&] { f.DrawCard(); },
            [&] { tap(o, otherCard); },
            [&] { f.DrawCard(); },
        };
        // Each move first queues the next one, which the event loop of its
        // animation then runs: nothing waits for an animation to end.
        int done = 0, duringAnAnimation = 0;
        auto animating = [&] {
            for (TForm1 *side : {&h, &j})
                for (const TPlayer &p : side->Player)
                    for (TLayeredImage *image : p.Tabletop.Self)
                        for (int i = 0; image && i < image->LayerCount(); ++i) {
                            const TLayer &layer = image->Layer(i);
                            if (std::fmod(layer.Angle, 90) != 0 || (layer.MasterAlpha > 0 && layer.MasterAlpha < 255))
                                return true;
                        }
            return false;
        };
        std::function<void(int)> run = [&](int k) {
            if (k + 1 < moves.size())
                QTimer::singleShot(0, &f, [&, k] { run(k + 1); });
            duringAnAnimation += animating();
            moves[k]();
            ++done;
        };
        QTimer::singleShot(0, &f, [&] { run(0); });
        ASSERT_TRUE(WaitUntil([&] { return done == moves.size() && dropped; }, 20000)) << done;
        // Most moves began while a card was still half turned or half faded.
        EXPECT_GT(duringAnAnimation, moves.size() / 2) << duringAnAnimation;
        EXPECT_TRUE(WaitUntil(settled, 10000)) << TableDifference(h, j).toStdString();
        PumpEvents(100);
        EXPECT_EQ(TableDifference(h, j), QString());
        EXPECT_EQ(UnpairedLayers(h), QString());
        EXPECT_EQ(UnpairedLayers(j), QString());
        // Every move took: five cards more in the library and four drawn, the
        // two from the table at its bottom, the last one put there first.
        EXPECT_EQ(library.Self.size(), before + 5 - 4);
        EXPECT_EQ(hand.Self.size(), 4);
        ASSERT_GE(library.Self.size(), 2);
        EXPECT_EQ(library.Self[0].UniqueID, onTable[2]);
        EXPECT_EQ(library.Self[1].UniqueID, onTable[1]);
        EXPECT_TRUE(f.FindCardByID(table, onTable[3]).Flipped);
        // One full column again, as wide on the other table.
        for (const TCard &c : library.Self)
            EXPECT_EQ(c.X, library.Self.first().X) << c.UniqueID;
        TInstance &mover = seat ? *t.joiner : *t.host, &other = seat ? *t.host : *t.joiner;
        EXPECT_EQ(other.formoLibrary->PileWidth, mover.formLibrary->PileWidth);
    }
    for (TForm1 *f : {&h, &j})
        EXPECT_FALSE(ChatLines(*f).join("\n").contains("small bug")) << ChatLines(*f).join("\n").toStdString();
}

} // namespace
