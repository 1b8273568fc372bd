// Game set-up from the loaded deck: the lists, the pile geometry, the exact
// commands sent, the table afterwards, and the bundled demo decks.
#include "core/ui/Instance.h"
#include "core/ui/MainUnit.h"
#include "decks/DeckRowsModel.h"
#include "gamesetup/GameSetup.h"
#include "gamesetup/ui/NewGameDialog.h"
#include "lobby/ui/ircChat.h"
#include "platform/ui/LayeredImage.h"
#include "support/BundledData.h"
#include "support/TwoTables.h"
#include "tests/support/CardFolder.h"

#include <QLabel>
#include <QMap>
#include <QPushButton>
#include <QRadioButton>
#include <gtest/gtest.h>

namespace {

using Rows = QList<TDeckRow>;

// Names and sets come back as parallel lists, where the same index means the same card; a quantity
// of 2 repeats both entries.
TEST(SetupLists, RowsBecomeOneEntryPerCopy) {
    // Codes are matched with their case, so "md" is passed over. Quantities 0 and -2 are numbers
    // that add no card and need no message, while "x" is reported.
    const Rows main = {
        {"MD", "2", "Bear", "S1"},
        TDeckRow::Comment("a comment"),
        {"MI", "1", "Mission A", "ST"},
        {"DI", "2", "Squall", "ST"},
        {"MD", "0", "Nothing", "S1"},
        {"md", "1", "Lower case", "S1"},
        {"MD", "-2", "Negative", "S1"},
        {"MD", "x", "Broken", "S1"},
        {"MI", "1", "Mission B", "ST"},
        {"MD", "1", "Wolf", "S2"},
        {},
    };
    // Among the side rows only SB counts, so the MD row is dropped silently. An empty quantity is
    // no number and is reported like "x".
    const Rows side = {{"SB", "3", "Shock", "S3"}, {"MD", "1", "Misplaced", "S1"}, {"SB", "", "Empty", "S3"}};
    const TSetupLists lists = BuildSetupLists(main, side);
    EXPECT_EQ(lists.DeckList, QStringList({"Bear", "Bear", "Wolf"}));
    EXPECT_EQ(lists.DeckSetList, QStringList({"S1", "S1", "S2"}));
    EXPECT_EQ(lists.DilemmaList, QStringList({"Squall", "Squall"}));
    EXPECT_EQ(lists.DilemmaSetList, QStringList({"ST", "ST"}));
    // Missions first, then the sideboard.
    EXPECT_EQ(lists.SideList, QStringList({"Mission A", "Mission B", "Shock", "Shock", "Shock"}));
    EXPECT_EQ(lists.SideSetList, QStringList({"ST", "ST", "S3", "S3", "S3"}));
    // Each counted row without a number says so, by name.
    ASSERT_EQ(lists.Messages.size(), 2);
    EXPECT_TRUE(lists.Messages[0].contains("\"Broken\"") && lists.Messages[0].contains("\"x\""));
    EXPECT_TRUE(lists.Messages[1].contains("\"Empty\""));
}

// Fields are joined with bars and closed by one. True is sent as -1 and false as 0, and an empty
// text such as Transform keeps its place between two bars, so later fields do not shift.
TEST(SetupLists, CreateCardCommandFieldsInOrder) {
    TCard card;
    card.X = 30;
    card.Y = -4;
    card.Name = "Grizzly Bears";
    card.Flipped = true;
    card.UniqueID = 100007;
    card.Turned = false;
    card.Counters = "2";
    card.Owner = 1;
    card.Untaps = true;
    card.CardSet = "LEA";
    card.Controller = 0;
    card.Color = "Green";
    card.Points = "2/2";
    card.Attacking = true;
    card.Transform = "";
    card.Note = "note";
    // The tail ends with the card's Owner; the "1" put between tail and rest is the owner of the
    // pile. Left out of the call, the pile's owner is the sender, as the last comparison shows.
    const QString tail = "|30|-4|Grizzly Bears|-1|100007|0|2|1|";
    const QString rest = "|-1|LEA|0|Green|2/2|-1||note|";
    EXPECT_EQ(CreateCardCommand(1, 3, card), "CreateCard|1|3" + tail + "1" + rest);
    // The pile's owner files the card; the sender is named first.
    EXPECT_EQ(CreateCardCommand(0, 3, card, 1), "CreateCard|0|3" + tail + "1" + rest);
    EXPECT_EQ(CreateCardCommand(0, 3, card), CreateCardCommand(0, 3, card, 0));
}

// Piles fill from the right in columns of eight. Card i is at x = width - 45 - 50 * (i / 8) and y
// = 45 + 40 * (i % 8). In a pile of 60, card 59 is in column 7, row 3: 440 - 45 - 350 = 45 and 45
// + 120 = 165.
TEST(SetupLists, PileGeometry) {
    // The widths fit 40 + 50 for each column with a minimum of 160: 16 cards need two columns and
    // stay at 160, the 17th opens a third and gives 190, and 60 cards take eight columns, 440.
    const struct {
        qint32 n, width;
        QList<std::pair<qint32, QPoint>> cards;
    } cases[] = {
        {0, 160, {}},
        {1, 160, {{0, {115, 45}}}},
        {8, 160, {{0, {115, 45}}, {7, {115, 325}}}},
        {16, 160, {{0, {115, 45}}, {8, {65, 45}}, {15, {65, 325}}}},
        {17, 190, {{0, {145, 45}}, {8, {95, 45}}, {16, {45, 45}}}},
        {60, 440, {{0, {395, 45}}, {7, {395, 325}}, {8, {345, 45}}, {56, {45, 45}}, {59, {45, 165}}}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.n);
        EXPECT_EQ(PileWidth(c.n), c.width);
        for (const auto &[i, at] : c.cards)
            EXPECT_EQ(PilePosition(c.width, i), at) << "card " << i;
    }
}

// Adds deck set-up to the one-table fixture: write card files, load rows with showDeck, show the
// dialog, then play and compare. The seat is the player number that the sent commands must carry.
struct GameSetup : OneTableTest {
    explicit GameSetup(qint32 seat = 0) : OneTableTest("Red", seat) {}
    TForm2 *d = nullptr;
    int logStart = 0;

    void SetUp() override {
        OneTableTest::SetUp();
        d = app->Form2;
    }
    // Writes a card file into the database folder of the given game. It has to be there before
    // play, as the set-up takes colour, power and other face from it.
    void card(const QString &game, const QString &name, const QByteArray &fields) {
        folder.write("Games/" + game + "/Database/" + name + ".card", "Name: " + name.toUtf8() + "\n" + fields);
    }
    // Fills the loaded deck directly, without a deck file. The security code goes to the deck and
    // to the form, where the tests later read it.
    void showDeck(const Rows &main, const Rows &side, qint32 code) {
        TDeckContents contents;
        contents.MainRows = main;
        contents.SideRows = side;
        contents.SecurityCode = code;
        d->LoadedDeck->Assign(contents);
        f->SecurityCode = code;
    }
    // Notes the length of the log before the click, so that sentSincePlay returns just the lines
    // this set-up added.
    void play() {
        logStart = int(GameLogLines(folder).size());
        d->bPlay->click();
    }
    QStringList sentSincePlay() { return GameLogLines(folder).mid(logStart); }
    TDeck &own(qint32 zone) { return f->Player[f->PlayerNumber].Tabletop.Deck[zone]; }
};

// The commands of a set-up with the card identifiers taken out (they are
// checked against the zones) and the shuffle's moves apart.
struct SentSetup {
    // Holds the lines to be compared word for word, with "ID" in place of each card identifier.
    QStringList commands;
    QMap<qint32, QList<qint32>> ids; // zone -> identifiers in creation order
    QStringList moves;
};

// MoveCard lines come from the shuffle and have no fixed order to compare, so they are set aside.
// In a CreateCard line field 2 is the zone and field 7 the identifier: in
// "CreateCard|0|6|115|45|Shock|0|12" they are 6 and 12.
SentSetup splitSent(const QStringList &lines) {
    SentSetup out;
    for (const QString &line : lines) {
        QStringList fields = line.split('|');
        if (fields[0] == "MoveCard") {
            out.moves.append(line);
            continue;
        }
        // The size is tested first because a shorter line has no field 7 to read.
        if (fields[0] == "CreateCard" && fields.size() > 7) {
            out.ids[fields[2].toInt()].append(fields[7].toInt());
            fields[7] = "ID";
        }
        out.commands.append(fields.join('|'));
    }
    return out;
}

// Sorted, because the shuffle changes the order of a pile but not which cards are in it.
QList<qint32> idsOf(const TDeck &deck) {
    QList<qint32> ids;
    for (const TCard &c : deck.Self)
        ids.append(c.UniqueID);
    std::sort(ids.begin(), ids.end());
    return ids;
}

TEST_F(GameSetup, MagicSendsItsZonesInOrder) {
    card("Magic", "Grizzly Bears", "Color: Green\nPower: 2/2\nTransform: Bear Form\nType: Creature\n");
    card("Magic", "Shock", "Color: Red\nType: Instant\n");
    card("Magic", "Outpost", "Color: Gold\nType: Mission\n");
    // The four kinds of row meet here: the comment adds nothing, DI has no pile in Magic, and the
    // MI copy of Outpost goes to the sideboard ahead of Shock.
    showDeck({{"MD", "2", "Grizzly Bears", "S1"},
              TDeckRow::Comment("note"),
              {"DI", "1", "Outpost", "S1"},
              {"MI", "1", "Outpost", "S1"}},
             {{"SB", "1", "Shock", "S2"}}, 4242);
    d->show();
    play();

    const SentSetup sent = splitSent(sentSincePlay());
    // A card whose file has no "Transform" line sends no other face; a
    // missing "Power" line is the single blank it always was.
    EXPECT_EQ(sent.commands, QStringList({
                                 "ClearDeck|0|4|",
                                 "ClearDeck|0|5|",
                                 "ClearDeck|0|6|",
                                 "Chat|Status|Red is ready to play.|",
                                 "ResizeArea|0|6|160|",
                                 "CreateCard|0|6|115|45|Grizzly Bears|0|ID|0||0|0|-1|S1|0|Green|2/2|0|Bear Form||",
                                 "CreateCard|0|6|115|85|Grizzly Bears|0|ID|0||0|0|-1|S1|0|Green|2/2|0|Bear Form||",
                                 "ResizeArea|0|5|160|",
                                 "CreateCard|0|5|115|45|Outpost|0|ID|0||0|0|-1|S1|0|Gold| |0|||",
                                 "CreateCard|0|5|115|85|Shock|0|ID|0||0|0|-1|S2|0|Red| |0|||",
                                 "UpdateDeckLabels|",
                                 "SetSecurityCode|0|4242|",
                                 "Chat|Turn|Red's deck has a security code of 4242.|",
                                 "Chat|Game|Red shuffles Red's library.|",
                             }));
    // Only sideboard (5) and library (6) received cards; zone 4, exile, was cleared but got none,
    // although the deck has a DI row.
    EXPECT_EQ(sent.ids.keys(), QList<qint32>({5, 6}));
    // Sent in creation order, so both lists are sorted before they are compared with idsOf. Equal
    // lists mean the commands named the very cards that lie in the local piles.
    QList<qint32> library = sent.ids.value(6), sideboard = sent.ids.value(5);
    std::sort(library.begin(), library.end());
    std::sort(sideboard.begin(), sideboard.end());
    EXPECT_EQ(library, idsOf(own(ZoneLibrary)));
    EXPECT_EQ(sideboard, idsOf(own(ZoneSideboard)));
    EXPECT_TRUE(own(ZoneExile).Self.isEmpty());
}

struct StarTrekSetup : GameSetup {
    // Seat 1 makes the player number differ from the default 0, so a command with a fixed 0 for
    // player, owner or controller would fail the comparison.
    StarTrekSetup() : GameSetup(1) {}
};

TEST_F(StarTrekSetup, DilemmasGoToExileAfterTheSideboard) {
    // Set straight on the form, without the Game menu; it decides both the database folder and
    // whether dilemmas get a pile.
    f->GameName = "Star Trek";
    card("Star Trek", "Sudden Squall", "Color: Dilemma\nType: Dilemma\n");
    card("Star Trek", "Home Base", "Color: Mission\nType: Mission\n");
    card("Star Trek", "Ensign Tal", "Color: Personnel\nType: Personnel\nPower: 6/5\n");
    // The rows are in the order MI, DI, MD, yet the piles are sent as library, sideboard, exile:
    // the zone decides the order and not the deck. The negative code must come through with its
    // sign.
    showDeck({{"MI", "1", "Home Base", "ST1"}, {"DI", "2", "Sudden Squall", "ST1"}, {"MD", "1", "Ensign Tal", "ST1"}},
             {}, -17);
    d->show();
    play();

    const SentSetup sent = splitSent(sentSincePlay());
    EXPECT_EQ(sent.commands, QStringList({
                                 "ClearDeck|1|4|",
                                 "ClearDeck|1|5|",
                                 "ClearDeck|1|6|",
                                 "Chat|Status|Red is ready to play.|",
                                 "ResizeArea|1|6|160|",
                                 "CreateCard|1|6|115|45|Ensign Tal|0|ID|0||1|1|-1|ST1|1|Personnel|6/5|0|||",
                                 "ResizeArea|1|5|160|",
                                 "CreateCard|1|5|115|45|Home Base|0|ID|0||1|1|-1|ST1|1|Mission| |0|||",
                                 "ResizeArea|1|4|160|",
                                 "CreateCard|1|4|115|45|Sudden Squall|0|ID|0||1|1|-1|ST1|1|Dilemma| |0|||",
                                 "CreateCard|1|4|115|85|Sudden Squall|0|ID|0||1|1|-1|ST1|1|Dilemma| |0|||",
                                 "UpdateDeckLabels|",
                                 "SetSecurityCode|1|-17|",
                                 "Chat|Turn|Red's deck has a security code of -17.|",
                                 "Chat|Game|Red shuffles Red's library.|",
                             }));
    // Both copies of the dilemma lie in the exile zone, which keeps its ordinary name.
    EXPECT_EQ(own(ZoneExile).Self.size(), 2);
    EXPECT_EQ(own(ZoneExile).Name, "exile");
}

// Starts from a game under way and checks what a new set-up resets and what it leaves alone.
TEST_F(GameSetup, TableAfterwardsAndTheOpponentsPilesKept) {
    card("Magic", "Bear", "Color: Green\n");
    Rows main;
    // Seventeen rows of one copy add up to one pile, just enough to open a third column.
    for (int i = 0; i < 17; ++i)
        main.append({"MD", "1", QString("Bear"), "S1"});
    main.append({"MD", "x", "Broken", "S1"});
    showDeck(main, {{"SB", "0", "Bear", "S1"}}, 9);

    // A game under way: the opponent's library already came over the wire.
    f->ViewingLoadedGame = true;
    f->Turn = 7;
    f->Passed = false;
    f->Player[0].Life = 3;
    // The same card is put in the opponent's library and hand. Only the library copy may survive,
    // since that pile can arrive before this player presses Play.
    TCard theirs;
    theirs.Name = "Theirs";
    theirs.UniqueID = 999;
    f->Player[1].Tabletop.Deck[ZoneLibrary].Self.append(theirs);
    f->Player[1].Tabletop.Deck[ZoneHand].Self.append(theirs);
    d->show();
    d->rbDial->setChecked(true); // not alone: no table reset first
    play();

    EXPECT_FALSE(d->isVisible());
    EXPECT_FALSE(app->xmppChatForm->isVisible());
    EXPECT_FALSE(f->ViewingLoadedGame);
    EXPECT_EQ(f->Turn, 0);
    EXPECT_TRUE(f->Passed);
    // Life returns from 3 to 20 in the data and in both labels, and the poison labels are hidden
    // again.
    EXPECT_EQ(f->Player[0].Life, 20);
    EXPECT_EQ(f->lbiLife->text(), "20");
    EXPECT_EQ(f->lboLife->text(), "20");
    EXPECT_TRUE(f->lbiPoison->isHidden());
    EXPECT_TRUE(f->lboPoison->isHidden());
    EXPECT_EQ(f->Player[0].SecurityCode, 9);

    TDeck &library = own(ZoneLibrary);
    ASSERT_EQ(library.Self.size(), 17);
    // The picture has one layer per card, so the list and the drawing of the library agree in
    // number.
    EXPECT_EQ(f->Player[0].Tabletop.Self[ZoneLibrary]->LayerCount(), 17);
    EXPECT_EQ(PileWidth(17), 190);
    // Library cards start face down, belonging to and controlled by seat 0.
    for (const TCard &c : library.Self) {
        EXPECT_FALSE(c.Visible);
        EXPECT_EQ(c.Owner, 0);
        EXPECT_EQ(c.Controller, 0);
        EXPECT_TRUE(c.Untaps);
    }
    EXPECT_TRUE(own(ZoneSideboard).Self.isEmpty()) << "quantity 0 adds no card";
    // Name and view expected for each zone. Hand, sideboard and library are private; the others
    // listed are public.
    const struct {
        qint32 zone;
        const char *name, *view;
    } shapes[] = {{ZoneHand, "hand", "Private"},
                  {ZoneTable, "tabletop", "Public"},
                  {ZoneGraveyard, "graveyard", "Public"},
                  {ZoneExile, "exile", "Public"},
                  {ZoneSideboard, "sideboard", "Private"},
                  {ZoneLibrary, "library", "Private"},
                  {ZoneOpponentTable, "tabletop", "Public"}};
    for (const auto &s : shapes) {
        SCOPED_TRACE(s.zone);
        EXPECT_EQ(own(s.zone).Name, s.name);
        EXPECT_EQ(own(s.zone).View, s.view);
        EXPECT_EQ(own(s.zone).Tag, s.zone);
        EXPECT_EQ(own(s.zone).Owner, 0);
        // The control for a zone carries the zone's number as its Tag, just like the data, so
        // either one leads to the other.
        EXPECT_EQ(f->Player[0].Tabletop.Self[s.zone]->Tag, s.zone);
    }
    EXPECT_EQ(f->Player[0].Tabletop.Self[ZoneBar], f->ButtonBar);
    // The opponent's library keeps its card and is given owner 1, while the hand is emptied.
    EXPECT_EQ(f->Player[1].Tabletop.Deck[ZoneLibrary].Self.size(), 1);
    EXPECT_EQ(f->Player[1].Tabletop.Deck[ZoneLibrary].Owner, 1);
    EXPECT_TRUE(f->Player[1].Tabletop.Deck[ZoneHand].Self.isEmpty());

    // The row that is no number adds nothing and says so.
    const QStringList chat = ChatLines(*f);
    // Exactly one line: a bad row must be reported, but not repeated.
    EXPECT_EQ(std::count_if(chat.begin(), chat.end(),
                            [](const QString &l) { return l.contains("\"Broken\"") && l.contains("no card"); }),
              1);
}

TEST_F(GameSetup, BundledDemoDecksSetUpWithoutAMessage) {
    // The test runs on the real bundled files, so a deck naming a card that its database lacks
    // shows up here.
    ASSERT_TRUE(CopyBundledData(folder.path()));
    const struct {
        const char *game, *deck;
    } demos[] = {{"Magic", "Red and Green Demo.deck"},
                 {"Magic", "White and Blue Demo.deck"},
                 {"Star Trek", "Away Team Demo.deck"}};
    // The decks are set up one after another on the same table. Piles left over from the previous
    // deck would make the sizes below too large.
    for (const auto &demo : demos) {
        SCOPED_TRACE(demo.deck);
        f->GameName = demo.game;
        ASSERT_TRUE(d->ReadDeckIntoGrids(folder.path() + "Games/" + demo.game + "/Decks/" + demo.deck));
        qint32 library = 0, sideboard = 0, exile = 0;
        // Counts the copies per code straight from the rows, apart from BuildSetupLists, so the
        // pile sizes are compared with an independent sum.
        for (const TDeckRow &row : d->LoadedDeck->MainRows()->Rows()) {
            const qint32 n = row.Quantity.toInt();
            if (row.Code == "MD")
                library += n;
            else if (row.Code == "MI")
                sideboard += n;
            else if (row.Code == "DI")
                exile += n;
        }
        for (const TDeckRow &row : d->LoadedDeck->SideRows()->Rows())
            sideboard += row.Quantity.toInt();
        // An empty deck would satisfy the size checks with 0 equal to 0, so the library must hold
        // at least one card.
        ASSERT_GT(library, 0);

        QStringList before = ChatLines(*f);
        // Blank lines are taken out of both copies of the chat; otherwise before.size() would not
        // mark where the new lines begin.
        before.removeAll(QString());
        d->show();
        play();
        const QString me = f->Player[0].Name;
        QStringList after = ChatLines(*f);
        after.removeAll(QString());
        // Three lines and nothing more: an extra one would be a complaint about a row or a card.
        EXPECT_EQ(after.mid(before.size()),
                  QStringList({me + " is ready to play.",
                               me + "'s deck has a security code of " + QString::number(f->SecurityCode) + ".",
                               me + " shuffles " + me + "'s library."}));
        EXPECT_TRUE(prompts.Messages.isEmpty()) << prompts.Messages.join('\n').toStdString();
        EXPECT_TRUE(prompts.Errors.isEmpty()) << prompts.Errors.join('\n').toStdString();
        EXPECT_EQ(own(ZoneLibrary).Self.size(), library);
        EXPECT_EQ(own(ZoneSideboard).Self.size(), sideboard);
        // The DI count applies only to Star Trek; in Magic exile must be empty. The QString makes
        // this a comparison of text and not of two pointers.
        EXPECT_EQ(own(ZoneExile).Self.size(), QString(demo.game) == "Star Trek" ? exile : 0);
        // A card with neither text nor kind is taken as one the database did not supply.
        for (const TCard &c : own(ZoneLibrary).Self)
            EXPECT_FALSE(c.Text.isEmpty() && c.Kind.isEmpty()) << c.Name.toStdString() << " is in the database";
    }
}

} // namespace
