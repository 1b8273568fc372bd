// The developer data view lists the records of a small table.
#include "actions/ui/DataStructuresView.h"
#include "core/ui/Instance.h"
#include "core/ui/MainUnit.h"
#include "support/QtPrint.h"
#include "support/TwoTables.h"

#include <QAction>
#include <QCheckBox>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QScrollBar>
#include <gtest/gtest.h>

namespace {

// Reads a list from top to bottom, so comparisons with it also check the order of the rows.
QStringList rows(const QListWidget *box) {
    QStringList out;
    for (int i = 0; i < box->count(); ++i)
        out.append(box->item(i)->text());
    return out;
}

// The picture index and DefPic follow from the identifier, so that neighbouring cards differ:
// 100001 gives 1 and false, 100002 gives 2 and true. Owner and controller differ as well, which
// would reveal swapped columns.
TCard card(const QString &name, qint32 id, qint32 x, qint32 y) {
    TCard c;
    c.Name = name;
    c.UniqueID = id;
    c.X = x;
    c.Y = y;
    c.Color = "Green";
    c.PictureIndex = id % 10;
    c.Owner = 1;
    c.Controller = 0;
    c.CardSet = "M10";
    c.DefPic = id % 2 == 0;
    return c;
}

// Writes a small game straight into both records. The view copies nothing by itself, so a test has
// to refresh it before the lists show these cards.
struct DataView : OneTableTest {
    TForm10 *view = nullptr;
    void SetUp() override {
        OneTableTest::SetUp();
        view = app->Form10;
        f->Player[0].Number = 0;
        f->Player[1].Number = 1;
        f->Player[1].Name = "Blue";
        TTabletop &mine = f->Player[0].Tabletop;
        mine.Deck[ZoneHand].Self = {card("Bear", 100001, 5, 6), card("Elf", 100002, 7, 8)};
        mine.Deck[ZoneOpponentTable].Self = {card("Goblin", 200001, 30, 40)};
        f->Player[1].Tabletop.Deck[ZoneLibrary].Self = {card("Island", 200002, 0, 0)};
    }
};

} // namespace

TEST_F(DataView, RefreshListsEachZoneTopCardFirstWithTheChosenValues) {
    f->miShowDataStructures->trigger();
    EXPECT_TRUE(view->isVisible());
    // Eight zones with four columns each make 32 lists, and the two lists of players bring it to
    // 34.
    EXPECT_EQ(view->ListBoxes().size(), 34);
    EXPECT_EQ(view->lMyNumber->text(), "?");
    view->bRefresh->click();
    EXPECT_EQ(view->lMyNumber->text(), "0");
    EXPECT_EQ(view->lOpponentNumber->text(), "1");
    EXPECT_EQ(rows(view->lbPlayers), QStringList({"Red", "Blue"}));
    EXPECT_EQ(rows(view->lbPlayerNumbers), QStringList({"0 0", "1 1"}));
    // The last card of a deck is its top card, so the rows run backwards through the record: Elf
    // was added after Bear and comes first.
    EXPECT_EQ(rows(view->NameColumn[ZoneHand]), QStringList({"Elf", "Bear"}));
    EXPECT_EQ(rows(view->IDColumn[ZoneHand]), QStringList({"100002", "100001"}));
    // With no choice made the value columns hold X and Y: Elf's 7 and 8 stand above Bear's 5 and
    // 6.
    EXPECT_EQ(rows(view->ValueColumn1[ZoneHand]), QStringList({"7", "5"}));
    EXPECT_EQ(rows(view->ValueColumn2[ZoneHand]), QStringList({"8", "6"}));
    // The opponent's table is a zone of the own record.
    EXPECT_EQ(rows(view->NameColumn[ZoneOpponentTable]), QStringList({"Goblin"}));
    EXPECT_EQ(view->ZoneLabel[ZoneOpponentTable]->text(), "Opponent (7)");
    for (int z : {1, 2, 3, 4, 5, 6})
        for (QListWidget *box : {view->NameColumn[z], view->IDColumn[z], view->ValueColumn1[z], view->ValueColumn2[z]})
            EXPECT_EQ(box->count(), 0) << "zone " << z;

    // Several boxes can be ticked at once, and one choice wins. True is shown as -1, so the set
    // and DefPic row reads "-1" for Elf, whose identifier is even, and "0" for Bear.
    const struct {
        bool owner, cardset, color;
        QStringList first, second;
    } choices[] = {
        {true, false, false, {"1", "1"}, {"0", "0"}},
        {false, true, false, {"M10", "M10"}, {"-1", "0"}},
        {true, true, true, {"Green", "Green"}, {"2", "1"}}, // colour comes first
        {true, true, false, {"1", "1"}, {"0", "0"}},        // then owner and controller
    };
    for (const auto &c : choices) {
        view->cbOwnerController->setChecked(c.owner);
        view->cbCardsetDefPic->setChecked(c.cardset);
        view->cbColorPicture->setChecked(c.color);
        view->bRefresh->click();
        EXPECT_EQ(rows(view->ValueColumn1[ZoneHand]), c.first);
        EXPECT_EQ(rows(view->ValueColumn2[ZoneHand]), c.second);
    }

    // "Opponent" shows the other record; nothing is changed by looking.
    const QList<TPlayer> before = f->Player;
    view->bOpponent->click();
    EXPECT_EQ(rows(view->NameColumn[ZoneLibrary]), QStringList({"Island"}));
    EXPECT_EQ(view->NameColumn[ZoneHand]->count(), 0);
    EXPECT_EQ(rows(view->lbPlayers), QStringList({"Red", "Blue"}));
    for (int p = 0; p < 2; ++p)
        for (int z = 0; z < 8; ++z)
            EXPECT_EQ(f->Player[p].Tabletop.Deck[z].Self, before[p].Tabletop.Deck[z].Self);

    f->MultiSelectList = {card("Sel1", 1, 0, 0), card("Sel2", 2, 0, 0)};
    view->Button1->click();
    // The selection is listed in its own order, not top card first as a zone is, and it uses the
    // name column of the hand.
    EXPECT_EQ(rows(view->NameColumn[ZoneHand]), QStringList({"Sel1", "Sel2"}));
}

TEST_F(DataView, TheLibraryColumnsScrollTogether) {
    TDeck &library = f->Player[0].Tabletop.Deck[ZoneLibrary];
    for (int i = 0; i < 200; ++i)
        library.Self.append(card("Card " + QString::number(i), 100100 + i, i, i));
    view->show();
    view->bRefresh->click();
    // Until the rows are laid out a scroll bar has no range, and setting it to 40 would be cut
    // back. The assertion below makes sure the value was accepted before the other columns are
    // compared with it.
    PumpEvents(50); // the lists lay their rows out
    view->NameColumn[ZoneLibrary]->verticalScrollBar()->setValue(40);
    ASSERT_EQ(view->NameColumn[ZoneLibrary]->verticalScrollBar()->value(), 40);
    EXPECT_EQ(view->IDColumn[ZoneLibrary]->verticalScrollBar()->value(), 40);
    EXPECT_EQ(view->ValueColumn2[ZoneLibrary]->verticalScrollBar()->value(), 40);
}
