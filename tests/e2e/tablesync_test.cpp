// Two connected tables stay alike through the moves, saves and commands that
// used to split them: the bottom of the library from the middle of a table,
// a saved game loaded back (counts, colours, arrows), arrow commands naming
// cards, a drag refused everywhere, cards the save could not read back, and
// the labels and pictures of received state commands.
#include "TableSyncFixture.h"
#include "actions/ui/TokenDialog.h"
#include "actions/ui/zones/OpponentGraveyardViewer.h"
#include "core/Protocol.h"
#include "decks/CardDatabase.h"
#include "gamesetup/GameSetup.h"
#include "platform/ui/Prompts.h"
#include "saves/SavedGame.h"
#include "session/ui/GameSockets.h"
#include "support/QtPrint.h"
#include "support/SavedRecords.h"
#include "tableview/ui/PointerRouter.h"

#include <QComboBox>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace {

struct TableSync : TableSyncFixture {
    // The seat's three table cards at x 100, 200, 300 and two library cards.
    void threeOnTheTable(int seat) {
        deal(seat, 5);
        toLibrary(seat, 4);
        toLibrary(seat, 5);
        for (int n = 1; n <= 3; ++n)
            play(seat, n, 100 * n, 120);
    }
    QList<QPoint> places(const TDeck &deck) {
        QList<QPoint> out;
        for (const TCard &c : deck.Self)
            out.append(QPoint(c.X, c.Y));
        return out;
    }
    // A command as the other table would send it, straight into this table.
    void receive(TForm1 &f, const QString &command) { FeedCommand(f, command); }
    // Both tables tell that a load finished, in the chat lines after those
    // they held when it began.
    bool loaded(qsizetype hostFrom = 0, qsizetype joinerFrom = 0) {
        return WaitUntil([&] { return BothFinishedLoading(t.H(), t.J(), hostFrom, joinerFrom); }, 10000);
    }
    static QList<QList<TCard>> cardsOf(TForm1 &f) {
        QList<QList<TCard>> out;
        for (const TPlayer &p : f.Player)
            for (const TDeck &d : p.Tabletop.Deck)
                out.append(d.Self);
        return out;
    }
};

} // namespace

struct BottomCase {
    int seat, card; // the mover and its table card 1, 2 or 3 (placed in that order)
};
struct ToBottomOfLibrary : TableSync, ::testing::WithParamInterface<BottomCase> {};

TEST_P(ToBottomOfLibrary, MovesThatCardOnlyAndKeepsBothTablesAlike) {
    const BottomCase c = GetParam();
    threeOnTheTable(0);
    threeOnTheTable(1);
    ASSERT_TRUE(inStep()) << difference().toStdString();
    TForm1 &mover = side(c.seat), &other = side(1 - c.seat);
    const qint32 moved = id(c.seat, c.card);
    const TDeck &table = zone(mover, ZoneTable);
    QList<QPoint> kept = places(table);
    kept.removeAt(mover.FindIndexByID(table, moved));

    popup(c.seat, ZoneTable, moved);
    mover.pmMoveToLibraryBottomClick();
    ASSERT_TRUE(inStep()) << difference().toStdString();
    EXPECT_FALSE(complained(mover)) << ChatLines(mover).join('\n').toStdString();
    EXPECT_FALSE(complained(other)) << ChatLines(other).join('\n').toStdString();
    // The other cards lie where they lay, on both tables.
    EXPECT_EQ(places(zone(mover, ZoneTable)), kept);
    EXPECT_EQ(places(zone(other, ZoneOpponentTable)), kept);
    const TDeck &library = mover.Player[c.seat].Tabletop.Deck[ZoneLibrary];
    ASSERT_EQ(library.Self.size(), 3);
    EXPECT_EQ(library.Self[0].UniqueID, moved);
    EXPECT_EQ(other.Player[c.seat].Tabletop.Deck[ZoneLibrary].Self[0].UniqueID, moved);
    EXPECT_EQ(mover.FindIndexByID(zone(mover, ZoneTable), moved), -1);
    EXPECT_EQ(other.FindIndexByID(zone(other, ZoneOpponentTable), moved), -1);
    // The counts on both tables.
    EXPECT_EQ(mover.lbiLibrary->text(), "3");
    EXPECT_TRUE(WaitUntil([&] { return other.lboLibrary->text() == "3"; })) << other.lboLibrary->text().toStdString();
}

INSTANTIATE_TEST_SUITE_P(BothSeatsEveryPlace, ToBottomOfLibrary,
                         ::testing::Values(BottomCase{0, 2}, BottomCase{1, 2}, BottomCase{0, 1}, BottomCase{1, 1},
                                           BottomCase{0, 3}, BottomCase{1, 3}));

struct LoadCase {
    int saver; // the seat that saves and loads; both tables load it
    bool autosave;
};
struct SavedGameLoaded : TableSync, ::testing::WithParamInterface<LoadCase> {};

TEST_P(SavedGameLoaded, ComesBackWithItsCountsColoursAndArrows) {
    const LoadCase c = GetParam();
    {
        threeOnTheTable(0);
        threeOnTheTable(1);
        ASSERT_TRUE(inStep()) << difference().toStdString();
        TForm1 &saver = side(c.saver);
        TImageControl *main = PhaseButton(saver, "Main");
        emit main->MouseUp(main, Qt::LeftButton, Qt::NoModifier, 5, 5);
        ASSERT_TRUE(WaitUntil([&] { return side(1 - c.saver).CurrentPhase == "Main"; }));

        // Red recolours its middle card, Blue its first one.
        popup(0, ZoneTable, id(0, 2));
        t.H().Red1Click();
        popup(1, ZoneTable, id(1, 1));
        t.J().Red1Click();
        // An arrow from Red's card 3 to Blue's card 3.
        popup(0, ZoneTable, id(0, 3));
        t.H().GrabMouseXY(300, 120);
        t.H().pmCreateArrowClick();
        const qint32 arrow = t.H().ArrowUID;
        t.H().TImage32MouseMove(t.H().ttNet1, Qt::NoButton, Qt::NoModifier, 320, 150);
        t.H().TImage32MouseDown(t.H().ttNet1, Qt::LeftButton, Qt::NoModifier, 300, 120);
        ASSERT_TRUE(WaitUntil([&] { return t.J().FindArrowIndex(zone(t.J(), ZoneBar), arrow) >= 0; }));
        ASSERT_TRUE(inStep()) << difference().toStdString();

        const QString file = c.autosave ? saver.AutosaveFileName() : saver.SavesFolder() + "middle.sav";
        ASSERT_TRUE(saver.SaveGame(file));
        // Play goes on: more cards into both libraries, so the counts change.
        for (int seat = 0; seat < 2; ++seat) {
            deal(seat, 2, 6);
            toLibrary(seat, 6);
            toLibrary(seat, 7);
        }
        ASSERT_TRUE(inStep()) << difference().toStdString();
        ASSERT_EQ(zone(t.H(), ZoneLibrary).Self.size(), 4);

        TScriptedPrompts &prompts = c.saver ? t.joinerPrompts : t.hostPrompts;
        if (c.autosave) {
            saver.miResumeGameClick();
        } else {
            prompts.FileAnswers = {file};
            saver.LoadGame1Click();
        }
        ASSERT_TRUE(loaded());
        ASSERT_TRUE(inStep()) << difference().toStdString();

        for (int seat = 0; seat < 2; ++seat) {
            TForm1 &f = side(seat);
            SCOPED_TRACE(seat);
            ASSERT_EQ(zone(f, ZoneLibrary).Self.size(), 2);
            EXPECT_EQ(f.lbiLibrary->text(), "2");
            EXPECT_EQ(f.lboLibrary->text(), "2");
            EXPECT_EQ(f.lbiGrave->text(), "0");
            EXPECT_EQ(f.CurrentPhase, "Main");
            // Both recoloured cards are red and drawn red, whichever table saved.
            for (const auto &[owner, n] : {std::pair{0, 2}, std::pair{1, 1}}) {
                const TDeck &table = zone(f, owner == seat ? ZoneTable : ZoneOpponentTable);
                const TCard card = f.FindCardByID(table, id(owner, n));
                EXPECT_EQ(card.Color, "Red");
                ASSERT_TRUE(card.PictureIndex >= 0 && card.PictureIndex < f.CardList.size());
                EXPECT_EQ(f.CardNames[card.PictureIndex], "|Red");
                EXPECT_GT(qRed(f.CardList[card.PictureIndex].pixel(40, 55)), 180);
            }
            // The arrow is back on the three images.
            for (int z : {ZoneTable, ZoneBar, ZoneOpponentTable})
                EXPECT_GE(f.FindArrowIndex(zone(f, z), arrow), 0) << z;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(BothSeatsBothCommands, SavedGameLoaded,
                         ::testing::Values(LoadCase{0, false}, LoadCase{1, false}, LoadCase{0, true},
                                           LoadCase{1, true}));

TEST_F(TableSync, ArrowCommandsTouchOnlyArrowsAndNameTheSendersTable) {
    threeOnTheTable(0);
    threeOnTheTable(1);
    ASSERT_TRUE(inStep()) << difference().toStdString();
    TForm1 &h = t.H(), &j = t.J();

    // A "DeleteArrow|" naming a card leaves the card on both tables.
    for (const qint32 card : {id(0, 2), id(1, 2)}) {
        h.SendData("DeleteArrow|" + QString::number(card) + "|");
        receive(h, "DeleteArrow|" + QString::number(card) + "|");
    }
    PumpEvents(200);
    EXPECT_TRUE(inStep()) << difference().toStdString();
    EXPECT_EQ(zone(h, ZoneTable).Self.size(), 3);
    EXPECT_EQ(zone(j, ZoneTable).Self.size(), 3);

    // Blue controls a card Red owns on Blue's table and starts an arrow there:
    // on Red's side it starts on Blue's table, zone 7, not on Red's own.
    j.CreateCard(j.Image32, 450, 120, "Bear", id(0, 50), false, false, "", 0, zone(j, ZoneTable), true, "M10", 1, "",
                 "2/2", false, "", "");
    j.SendData(QString("CreateCard|0|1|450|120|Bear|0|%1|0||0|1|-1|M10|1||2/2|0|||").arg(id(0, 50)));
    ASSERT_TRUE(inStep()) << difference().toStdString();
    popup(1, ZoneTable, id(0, 50));
    j.GrabMouseXY(450, 120);
    j.pmCreateArrowClick();
    const qint32 arrow = j.ArrowUID;
    ASSERT_TRUE(WaitUntil([&] { return h.FindArrowIndex(zone(h, ZoneBar), arrow) >= 0; }));
    for (int z : {ZoneTable, ZoneBar, ZoneOpponentTable}) {
        const qint32 i = h.FindArrowIndex(zone(h, z), arrow);
        ASSERT_GE(i, 0);
        EXPECT_EQ(zone(h, z).Self[i].Location, ZoneOpponentTable) << z;
    }
    // A received arrow number that is a card's leaves the card alone too.
    receive(h, QString("DrawArrowBetween|1|%1|%2|1|7|0|0|%3|").arg(id(1, 1)).arg(id(0, 1)).arg(id(0, 3)));
    EXPECT_EQ(h.FindCardByID(zone(h, ZoneTable), id(0, 3)).X, 300);
}

TEST_F(TableSync, ADragFromTheOpponentsViewerThatNoTargetTakesLeavesNothingBehind) {
    // Blue's graveyard holds a card Red controls (Red took it, then it died).
    TForm1 &h = t.H(), &j = t.J();
    const qint32 taken = id(1, 1);
    j.CreateCard(j.Player[1].Tabletop.Self[ZoneGraveyard], 40, 45, "Bear", taken, false, false, "", 1,
                 zone(j, ZoneGraveyard), true, "M10", 0, "", "2/2", false, "", "");
    j.SendData(QString("CreateCard|1|3|40|45|Bear|0|%1|0||1|1|-1|M10|0||2/2|0|||").arg(taken));
    ASSERT_TRUE(inStep()) << difference().toStdString();

    TLayeredImage *viewer = h.Player[1].Tabletop.Self[ZoneGraveyard];
    viewer->resize(viewer->window()->size());
    TDeck &pile = h.Player[1].Tabletop.Deck[ZoneGraveyard];
    ASSERT_EQ(viewer->LayerCount(), 1);
    const int sent = int(GameLogLines(t.hostFolder).size());
    // Pressed, carried off the viewer and let go where every target refuses it.
    h.CardMouseDown(viewer, 40, 45, pile);
    qint32 x = 55, y = 60;
    h.CardMove(viewer, x, y, Qt::LeftButton, pile);
    x = -80;
    y = 60;
    h.CardMove(viewer, x, y, Qt::LeftButton, pile);
    ASSERT_TRUE(h.PointerRouter->Dragging());
    bool accept = true;
    h.TImage32DragCard(h.Image32, viewer, 200, 150, accept);
    EXPECT_FALSE(accept);
    h.PointerRouter->DragDropAt(QPoint(-30000, -30000));
    EXPECT_EQ(viewer->LayerCount(), pile.Self.size());
    EXPECT_EQ(h.Image32->LayerCount(), zone(h, ZoneTable).Self.size());
    // The next hover over the viewer sends nothing and moves nothing.
    for (const QPoint at : {QPoint(40, 30), QPoint(40, 70)}) {
        x = at.x();
        y = at.y();
        h.CardMove(viewer, x, y, Qt::NoButton, pile);
    }
    const QStringList after = GameLogLines(t.hostFolder).mid(sent);
    EXPECT_TRUE(after.filter("VisualInsertCard|").isEmpty()) << after.join('\n').toStdString();
    EXPECT_TRUE(after.filter("VisualCutCard|").isEmpty()) << after.join('\n').toStdString();
    PumpEvents(100);
    EXPECT_TRUE(inStep()) << difference().toStdString();
    EXPECT_EQ(pile.Self.size(), 1);
}

TEST_F(TableSync, ACardTheSaveCouldNotReadBackIsRefusedWhereverItComesFrom) {
    const QString long201(201, QChar('x'));
    // Each refusal's own line: none folds into the one before.
    t.H().RefusalFoldMs = t.J().RefusalFoldMs = 0;
    // Typed into "Create a Card": refused with a message, nothing sent.
    for (const QString &name : {QString("a\\b"), QString("../Bear"), QString("x/.."), long201}) {
        SCOPED_TRACE(name.left(20).toStdString());
        t.hostPrompts.InputAnswers = {name};
        const qsizetype before = zone(t.H(), ZoneTable).Self.size();
        t.H().miCreateClick();
        EXPECT_EQ(zone(t.H(), ZoneTable).Self.size(), before);
        EXPECT_TRUE(t.hostPrompts.Messages.last().contains("cannot be made"));
    }
    // A name as long as allowed, with a "/" of a split card, is taken and saved.
    t.hostPrompts.InputAnswers = {QString(190, QChar('y')) + "/Half"};
    t.H().miCreateClick();
    ASSERT_TRUE(inStep()) << difference().toStdString();
    // A token whose texts are longer than a save reads back.
    TForm6 &dialog = *t.host->Form6;
    t.H().miToken->trigger();
    dialog.ebName->setText("Soldier");
    dialog.ebCC->setText(QString(201, QChar('1')));
    dialog.ebCopies->setText("1");
    dialog.bCreate->click();
    EXPECT_TRUE(t.hostPrompts.Messages.last().contains("The token cannot be made"));

    // From the other table: names, texts and owners outside the rule.
    const struct {
        const char *what;
        QString command;
    } hostile[] = {
        {"token owner 5", "CreateToken|1|1|100|100|Soldier|0|White|Creature|1/1||260001|0|0|-1|5|"},
        {"token owner -1", "CreateToken|1|1|100|100|Soldier|0|White|Creature|1/1||260002|0|0|-1|-1|"},
        {"token name ..", "CreateToken|1|1|100|100|..|0|White|Creature|1/1||260003|0|0|-1|1|"},
        {"token cost",
         "CreateToken|1|1|100|100|Soldier|" + QString(201, '1') + "|White|Creature|1/1||260004|0|0|-1|1|"},
        {"card name \\", "CreateCard|1|1|100|100|a\\b|0|260005|0||1|1|-1|M10|1||2/2|0|||"},
        {"card name long", "CreateCard|1|1|100|100|" + long201 + "|0|260006|0||1|1|-1|M10|1||2/2|0|||"},
        {"card owner 3", "CreateCard|1|1|100|100|Bear|0|260007|0||3|1|-1|M10|1||2/2|0|||"},
        {"card controller 9", "CreateCard|1|1|100|100|Bear|0|260008|0||1|1|-1|M10|9||2/2|0|||"},
        {"deck name", "ReceiveDeck|1|Tabletop|6|Bear|260009|M10|..\\x|260010|M10|"},
        {"added card set", "AddCard|1|Tabletop|0|Bear|260011|..|||||100|100|"},
        {"redrawn name", QString("ChangeAndRedrawCard|1|1|0|0|../x|0|%1|0||1|1|-1|M10|1||2/2|0||").arg(id(1, 1))},
    };
    deal(1, 1);
    play(1, 1, 100, 100);
    ASSERT_TRUE(inStep()) << difference().toStdString();
    for (const auto &h : hostile) {
        SCOPED_TRACE(h.what);
        const QList<QList<TCard>> zones = cardsOf(t.H());
        receive(t.H(), h.command);
        EXPECT_EQ(cardsOf(t.H()), zones);
        EXPECT_TRUE(ChatLines(t.H()).last().startsWith("Ignored \"")) << ChatLines(t.H()).last().toStdString();
    }
    // Whatever was taken, the save reads back.
    ASSERT_TRUE(t.H().SaveGame(t.H().SavesFolder() + "check.sav"));
    QList<QByteArray> lines;
    TSavedGame game;
    QString error;
    EXPECT_TRUE(ReadSavedGameFile(t.H().SavesFolder() + "check.sav", t.H().Passphrases.SaveStreamPassphrase,
                                  t.H().Passphrases.SaveLinePassphrase, lines, game, error))
        << error.toStdString();
}

// A card without an other face holds no transform name on either table,
// whichever way its record came: dealt, played (filled from its file),
// filled again in the table by the other side's save (the opponent's hand),
// or sent by an older copy, which writes a single blank for it.
TEST_F(TableSync, ACardWithoutAnOtherFaceHoldsNoTransformNameOnBothTables) {
    for (int seat = 0; seat < 2; ++seat) {
        deal(seat, 3);
        play(seat, 1, 100, 120);
    }
    ASSERT_TRUE(inStep()) << difference().toStdString();
    for (int seat = 0; seat < 2; ++seat) {
        SCOPED_TRACE(seat);
        ASSERT_TRUE(side(seat).SaveGame(side(seat).SavesFolder() + "faces.sav"));
        EXPECT_TRUE(inStep()) << difference().toStdString();
    }
    // An older copy's blank, in a created card and in a redrawn one, from either seat.
    for (int seat = 0; seat < 2; ++seat) {
        SCOPED_TRACE(seat);
        TForm1 &sender = side(seat), &receiver = side(1 - seat);
        const QString p = QString::number(seat);
        const qint32 made = id(seat, 9);
        sender.CreateCard(sender.ttHand, 400, 40, "Bear", made, false, false, "", seat, zone(sender, ZoneHand), true,
                          "M10", seat, "", "2/2", false, "", "");
        receive(receiver, QString("CreateCard|%1|0|400|40|Bear|0|%2|0||%1|%1|-1|M10|%1||2/2|0| ||").arg(p).arg(made));
        const TCard played = sender.FindCardByID(zone(sender, ZoneTable), id(seat, 1));
        receive(receiver, QString("ChangeAndRedrawCard|%1|1|0|0|Bear|0|%2|0||%1|%1|-1|M10|%1|%3|2/2|0| |")
                              .arg(p)
                              .arg(played.UniqueID)
                              .arg(played.Color));
        EXPECT_TRUE(inStep()) << difference().toStdString();
        EXPECT_FALSE(complained(receiver)) << ChatLines(receiver).join('\n').toStdString();
    }
    for (TForm1 *f : {&t.H(), &t.J()})
        for (const QList<TCard> &cards : cardsOf(*f))
            for (const TCard &c : cards)
                EXPECT_EQ(c.Transform, "") << c.Name.toStdString() << " " << c.UniqueID;
}

// A save writes its file and leaves both tables as they were, whichever side
// saves. The other player's hand goes into the file in one fixed form (face
// up, texts from the card file, colour and power from it only where the card
// has none), not into the saving side's table: both tables still hold the
// same cards afterwards, and a game loaded from the file is alike on both.
TEST_F(TableSync, ASaveChangesNeitherTableAndWritesTheOtherHandInItsFixedForm) {
    for (int seat = 0; seat < 2; ++seat)
        (seat ? t.joinerFolder : t.hostFolder).write("Games/Magic/Database/Wall.card", "Name: Wall\nType: Wall\n");
    for (int seat = 0; seat < 2; ++seat) {
        TForm1 &f = side(seat);
        deal(seat, 3);
        // Card 4: a card file without colour or power, dealt as the set-up deals.
        const TGameFolder game = f.CurrentGameFolder();
        const TCardFileTexts file = ReadCardFileTexts(game, "Wall");
        f.CreateCard(f.ttHand, 500, 40, "Wall", id(seat, 4), false, false, "", seat, zone(f, ZoneHand), true, "M10",
                     seat, file.Color, file.Points, false, file.Transform, "");
        f.SendData(CreateCardCommand(seat, ZoneHand, f.FindCardByID(zone(f, ZoneHand), id(seat, 4))));
        // Card 1: turned face down on the table and taken back into the hand.
        play(seat, 1, 100, 120);
        ASSERT_TRUE(inStep()) << difference().toStdString();
        popup(seat, ZoneTable, id(seat, 1));
        f.Flip1Click();
        ASSERT_TRUE(inStep()) << difference().toStdString();
        popup(seat, ZoneTable, id(seat, 1));
        f.ReturntoHand1Click();
    }
    ASSERT_TRUE(inStep()) << difference().toStdString();
    // Card 2 of each hand holds no colour and no power, as a saved game may
    // give it; both tables load that game.
    TSavedGame crafted = TableAsSaved(t.H());
    crafted.PhaseName = "None";
    for (int p = 0; p < 2; ++p)
        for (TCard &card : crafted.Players[p].Zones[ZoneHand].Self)
            if (card.UniqueID == id(p, 2))
                card.Color = card.Points = QString();
    QByteArray bytes;
    QString error;
    ASSERT_TRUE(EncodeSavedGameFile(SavedGameLines(crafted, t.H().Passphrases.SaveLinePassphrase),
                                    t.H().Passphrases.SaveStreamPassphrase, bytes));
    const QString craftedPath = t.H().SavesFolder() + "blank.sav";
    ASSERT_TRUE(WriteSavedGameFile(craftedPath, bytes, error)) << error.toStdString();
    t.hostPrompts.FileAnswers = {craftedPath};
    t.H().LoadGame1Click();
    ASSERT_TRUE(loaded());
    ASSERT_TRUE(inStep()) << difference().toStdString();
    for (int seat = 0; seat < 2; ++seat) {
        const TCard blank =
            side(1 - seat).FindCardByID(side(1 - seat).Player[seat].Tabletop.Deck[ZoneHand], id(seat, 2));
        ASSERT_EQ(blank.Color, "");
        ASSERT_EQ(blank.Points, "");
    }

    // Every field of every record, each table's own ones too.
    auto records = [](TForm1 &f) {
        QStringList out;
        for (const TPlayer &p : f.Player)
            for (const TDeck &d : p.Tabletop.Deck)
                for (const TCard &c : d.Self)
                    out << CardFacts(c, false, true) + QString(" picture %1 %2 shown %3 active %4 locked %5 chosen %6")
                                                           .arg(c.PictureIndex)
                                                           .arg(c.DefPic)
                                                           .arg(c.Visible)
                                                           .arg(c.Active)
                                                           .arg(c.Locked)
                                                           .arg(c.Selected);
        return out;
    };
    for (int saver = 0; saver < 2; ++saver) {
        SCOPED_TRACE(saver);
        const QStringList hostRecords = records(t.H()), joinerRecords = records(t.J());
        TForm1 &f = side(saver);
        const QString path = f.SavesFolder() + QString("hands%1.sav").arg(saver);
        ASSERT_TRUE(f.SaveGame(path));
        // Nothing of either table changed, not a field of a card.
        EXPECT_EQ(records(t.H()), hostRecords);
        EXPECT_EQ(records(t.J()), joinerRecords);
        EXPECT_TRUE(difference().isEmpty()) << difference().toStdString();

        TSavedGame saved;
        ASSERT_TRUE(ReadSaveOf(f, path, saved, error)) << error.toStdString();
        const int other = 1 - saver;
        auto inFile = [&](int p, int n) {
            for (const TCard &card : saved.Players[p].Zones[ZoneHand].Self)
                if (card.UniqueID == id(p, n))
                    return card;
            ADD_FAILURE() << "card " << n << " of player " << p << " is not in the file's hand";
            return TCard();
        };
        // The saver's own hand as its table holds it.
        EXPECT_EQ(CardLine(inFile(saver, 1)), CardLine(f.FindCardByID(zone(f, ZoneHand), id(saver, 1))));
        EXPECT_EQ(CardLine(inFile(saver, 2)), CardLine(f.FindCardByID(zone(f, ZoneHand), id(saver, 2))));
        EXPECT_TRUE(inFile(saver, 1).Flipped);
        // The other hand in the fixed form.
        EXPECT_FALSE(inFile(other, 1).Flipped);
        EXPECT_EQ(inFile(other, 2).Color, "Green");
        EXPECT_EQ(inFile(other, 2).Points, "2/2");
        EXPECT_EQ(inFile(other, 4).Color, " ");
        EXPECT_EQ(inFile(other, 4).Points, " ");
        EXPECT_EQ(inFile(other, 4).Kind, "Wall");
    }
    // Blue's file loaded: both tables hold its game alike.
    const qsizetype hostMark = ChatLines(t.H()).size(), joinerMark = ChatLines(t.J()).size();
    t.joinerPrompts.FileAnswers = {t.J().SavesFolder() + "hands1.sav"};
    t.J().LoadGame1Click();
    ASSERT_TRUE(loaded(hostMark, joinerMark));
    ASSERT_TRUE(inStep()) << difference().toStdString();
    for (int seat = 0; seat < 2; ++seat) {
        const TCard red = side(seat).FindCardByID(side(seat).Player[0].Tabletop.Deck[ZoneHand], id(0, 2));
        EXPECT_EQ(red.Color + red.Points, "Green2/2");
        const TCard blue = side(seat).FindCardByID(side(seat).Player[1].Tabletop.Deck[ZoneHand], id(1, 2));
        EXPECT_EQ(blue.Color + blue.Points, "");
    }
}

// Counters, power and toughness and notes obey the saved game's rule too:
// typed on the table or received from the other one, a text the save could
// not read back is refused with a message and changes nothing, on either
// table; what the rule allows is taken and the save reads back.
TEST_F(TableSync, CountersPowerAndNotesTheSaveCouldNotReadBackAreRefused) {
    t.H().RefusalFoldMs = t.J().RefusalFoldMs = 0;
    deal(0, 1);
    play(0, 1, 100, 100);
    deal(1, 1);
    play(1, 1, 200, 100);
    ASSERT_TRUE(inStep()) << difference().toStdString();
    TForm1 &h = t.H();
    using Click = void (TForm1::*)();
    const struct {
        const char *what;
        Click click;
        QString typed;
        QString TCard::*field;
        const char *refusal; // "" when taken
    } typed[] = {
        {"counters", &TForm1::Counter1Click, "3", &TCard::Counters, ""},
        {"counters tab", &TForm1::Counter1Click, "1\t2", &TCard::Counters, ""},
        {"counters control", &TForm1::Counter1Click, QString("1") + QChar(1), &TCard::Counters,
         "The counters text holds a control character. Nothing was changed."},
        {"counters escape", &TForm1::Counter1Click, QString(QChar(0x1b)) + "[2J", &TCard::Counters,
         "The counters text holds a control character. Nothing was changed."},
        {"counters bar", &TForm1::Counter1Click, "1|2", &TCard::Counters,
         "The counters text cannot contain \"|\". Nothing was changed."},
        {"power", &TForm1::SetPT1Click, "2/2", &TCard::Points, ""},
        {"power delete", &TForm1::SetPT1Click, QString("1") + QChar(0x7f) + "/1", &TCard::Points,
         "The power and toughness holds a control character. Nothing was changed."},
        {"note", &TForm1::pmSetNoteClick, "held back", &TCard::Note, ""},
        {"note bell", &TForm1::pmSetNoteClick, QString("ring") + QChar(7), &TCard::Note,
         "The note holds a control character. Nothing was changed."},
    };
    for (const auto &c : typed) {
        SCOPED_TRACE(c.what);
        const QList<QList<TCard>> before = cardsOf(h);
        const QList<QList<TCard>> theirs = cardsOf(t.J());
        const qsizetype messages = t.hostPrompts.Messages.size();
        popup(0, ZoneTable, id(0, 1));
        t.hostPrompts.InputAnswers = {c.typed};
        (h.*c.click)();
        if (QString(c.refusal).isEmpty()) {
            EXPECT_EQ(h.FindCardByID(zone(h, ZoneTable), id(0, 1)).*c.field, c.typed);
            EXPECT_EQ(t.hostPrompts.Messages.size(), messages);
            const auto there = [&] { return t.J().FindCardByID(zone(t.J(), ZoneOpponentTable), id(0, 1)).*c.field; };
            EXPECT_TRUE(WaitUntil([&] { return there() == c.typed; }, 5000)) << there().toStdString();
            ASSERT_TRUE(inStep()) << difference().toStdString();
        } else {
            EXPECT_EQ(cardsOf(h), before);
            EXPECT_EQ(t.hostPrompts.Messages.size(), messages + 1);
            EXPECT_EQ(t.hostPrompts.Messages.value(messages), c.refusal);
            PumpEvents(100);
            EXPECT_EQ(cardsOf(t.J()), theirs);
        }
    }

    // The same fields from the other table.
    const QString card = QString::number(id(1, 1));
    const struct {
        const char *what;
        QString command;
        QString TCard::*field;
        QString kept;        // the field afterwards
        const char *refusal; // "" when taken
    } received[] = {
        {"counters at the limit", "SetCounters|1|1|" + card + "|" + QString(2000, 'c') + "|", &TCard::Counters,
         QString(2000, 'c'), ""},
        {"counters over", "SetCounters|1|1|" + card + "|" + QString(2001, 'd') + "|", &TCard::Counters,
         QString(2000, 'c'),
         "Ignored \"SetCounters\" from the other player: the counters text is longer than 2000 "
         "characters."},
        {"counters lines", "SetCounters|1|1|" + card + "|1\n2|", &TCard::Counters, "1\n2", ""},
        {"counters control", "SetCounters|1|1|" + card + "|1" + QChar(2) + "|", &TCard::Counters, "1\n2",
         "Ignored \"SetCounters\" from the other player: the counters text holds a control character."},
        {"power at the limit", "SetPT|1|1|" + card + "|" + QString(500, '9') + "|", &TCard::Points, QString(500, '9'),
         ""},
        {"power over", "SetPT|1|1|" + card + "|" + QString(501, '8') + "|", &TCard::Points, QString(500, '9'),
         "Ignored \"SetPT\" from the other player: the power and toughness is longer than 500 characters."},
        {"power control", "SetPT|1|1|" + card + "|" + QChar(0x1f) + "|", &TCard::Points, QString(500, '9'),
         "Ignored \"SetPT\" from the other player: the power and toughness holds a control character."},
        {"long note cut", "SetNote|1|1|" + card + "|" + QString(150, 'n') + "|", &TCard::Note, QString(100, 'n'), ""},
        {"note control", "SetNote|1|1|" + card + "|a" + QChar(0x0b) + "b|", &TCard::Note, QString(100, 'n'),
         "Ignored \"SetNote\" from the other player: the note holds a control character."},
    };
    for (const auto &c : received) {
        SCOPED_TRACE(c.what);
        const QList<QList<TCard>> before = cardsOf(h);
        const qsizetype lines = ChatLines(h).size();
        receive(h, c.command);
        EXPECT_EQ(h.FindCardByID(zone(h, ZoneOpponentTable), id(1, 1)).*c.field, c.kept);
        if (QString(c.refusal).isEmpty()) {
            EXPECT_EQ(ChatLines(h).size(), lines) << ChatLines(h).last().toStdString();
        } else {
            EXPECT_EQ(cardsOf(h), before);
            EXPECT_EQ(ChatLines(h).last(), c.refusal);
        }
        EXPECT_FALSE(complained(h));
    }
    // Whatever was taken, the save reads back.
    ASSERT_TRUE(h.SaveGame(h.SavesFolder() + "fields.sav"));
    QList<QByteArray> lines;
    TSavedGame game;
    QString error;
    EXPECT_TRUE(ReadSavedGameFile(h.SavesFolder() + "fields.sav", h.Passphrases.SaveStreamPassphrase,
                                  h.Passphrases.SaveLinePassphrase, lines, game, error))
        << error.toStdString();
}

TEST_F(TableSync, ReceivedCodesRefreshTheLabelsAndColoursReuseTheirPicture) {
    deal(1, 3);
    toLibrary(1, 3);
    ASSERT_TRUE(inStep()) << difference().toStdString();
    TForm1 &h = t.H();
    h.lboLibrary->setText("stale");
    receive(h, "SetSecurityCode|1|4242|");
    EXPECT_EQ(h.Player[1].SecurityCode, 4242);
    EXPECT_EQ(h.lboLibrary->text(), "1");

    play(1, 1, 100, 100);
    play(1, 2, 200, 100);
    ASSERT_TRUE(inStep()) << difference().toStdString();
    const qsizetype pictures = h.CardList.size();
    for (int round = 0; round < 20; ++round)
        for (const char *colour : {"Red", "Green", "Colorless"})
            for (int n : {1, 2})
                receive(h, QString("SetColor|1|1|%1|%2|").arg(id(1, n)).arg(colour));
    // One slot per colour, however often a colour is set.
    EXPECT_LE(h.CardList.size(), pictures + 3);
    const TCard card = h.FindCardByID(zone(h, ZoneOpponentTable), id(1, 1));
    EXPECT_EQ(card.Color, "Colorless");
    EXPECT_EQ(h.CardNames[card.PictureIndex], "|Colorless");
}

struct RestartCase {
    int maker;  // the seat that makes the token; only its data folder gets the token's card file
    int loader; // the seat that saves before the restart and loads after it
    bool autosave;
};
struct TokenAfterRestart : TableSync, ::testing::WithParamInterface<RestartCase> {
    // The token's name and texts as the maker typed them.
    static QStringList madeTexts() { return {"Wisp", "Flying.", "1G", "Creature - Spirit", "Green", "1/1"}; }
    // A text read from a card file ends in a line end, the token's first record not.
    static QStringList textsOf(const TCard &c) { return {c.Name, c.Text.trimmed(), c.Cost, c.Kind, c.Color, c.Points}; }
    qint32 makeToken(int seat) {
        TForm6 &dialog = *(seat ? t.joiner : t.host)->Form6;
        const QStringList texts = madeTexts();
        dialog.show();
        dialog.ebName->setText(texts[0]);
        dialog.ebText->setText(texts[1]);
        dialog.ebCC->setText(texts[2]);
        dialog.ebType->setText(texts[3]);
        dialog.cbColor->setCurrentIndex(dialog.cbColor->findText(texts[4]));
        dialog.ebPT->setText(texts[5]);
        dialog.ebCopies->setText("1");
        dialog.bCreate->click();
        return zone(side(seat), ZoneTable).Self.last().UniqueID;
    }
    // The token's texts on both tables, wherever each holds it.
    void expectMadeTextsOnBoth(qint32 uid) {
        for (int seat = 0; seat < 2; ++seat) {
            bool found = false;
            for (const TPlayer &p : side(seat).Player)
                for (const TDeck &d : p.Tabletop.Deck)
                    for (const TCard &c : d.Self)
                        if (c.UniqueID == uid) {
                            found = true;
                            EXPECT_EQ(textsOf(c), madeTexts()) << "seat " << seat << " zone " << d.Tag;
                        }
            EXPECT_TRUE(found) << "seat " << seat << " lost card " << uid;
        }
    }
};

// Only the maker of a token has its card file on disk. After both programs
// are started again and the saved game is loaded, the token still reads the
// texts it was made with on both tables when its maker moves or copies it,
// and a save by either side writes them.
TEST_P(TokenAfterRestart, KeepsItsTextsOnBothTablesWhenMovedAfterALoad) {
    const RestartCase c = GetParam();
    const qint32 token = makeToken(c.maker);
    ASSERT_TRUE(WaitUntil([&] {
        return side(1 - c.maker).FindCardByID(zone(side(1 - c.maker), ZoneOpponentTable), token).UniqueID == token;
    }));
    ASSERT_TRUE(inStep()) << difference().toStdString();
    const QString file = c.autosave ? side(c.loader).AutosaveFileName() : side(c.loader).SavesFolder() + "wisp.sav";
    ASSERT_TRUE(side(c.loader).SaveGame(file));

    restart();
    ASSERT_FALSE(HasFatalFailure());
    for (int seat = 0; seat < 2; ++seat)
        ASSERT_EQ(QFileInfo::exists((seat ? t.joinerFolder : t.hostFolder).path() + "Games/Magic/Tokens/Wisp.card"),
                  seat == c.maker);
    EXPECT_TRUE(zone(t.H(), ZoneTable).Self.isEmpty());
    TForm1 &loader = side(c.loader);
    if (c.autosave) {
        loader.miResumeGameClick();
    } else {
        (c.loader ? t.joinerPrompts : t.hostPrompts).FileAnswers = {file};
        loader.LoadGame1Click();
    }
    ASSERT_TRUE(loaded());
    ASSERT_TRUE(inStep()) << difference().toStdString();
    expectMadeTextsOnBoth(token);

    TForm1 &maker = side(c.maker);
    const struct {
        const char *what;
        std::function<void()> run;
    } moves[] = {
        {"duplicate",
         [&] {
             popup(c.maker, ZoneTable, token);
             maker.miDuplicateClick();
         }},
        {"return to hand",
         [&] {
             popup(c.maker, ZoneTable, token);
             maker.ReturntoHand1Click();
         }},
        {"play from hand",
         [&] { maker.SpawnCard(maker.Image32, 250, 150, zone(maker, ZoneHand), zone(maker, ZoneTable), token, true); }},
        {"return to hand again",
         [&] {
             popup(c.maker, ZoneTable, token);
             maker.ReturntoHand1Click();
         }},
    };
    const qsizetype tableBefore = zone(maker, ZoneTable).Self.size();
    for (const auto &move : moves) {
        SCOPED_TRACE(move.what);
        move.run();
        ASSERT_TRUE(inStep()) << difference().toStdString();
        expectMadeTextsOnBoth(token);
    }
    ASSERT_EQ(zone(maker, ZoneTable).Self.size(), tableBefore);
    expectMadeTextsOnBoth(zone(maker, ZoneTable).Self.last().UniqueID);
    ASSERT_EQ(zone(maker, ZoneHand).Self.last().UniqueID, token);

    // Each side's save holds the token in the maker's hand with its texts,
    // and reads back as the table it was written from.
    for (int saver = 0; saver < 2; ++saver) {
        SCOPED_TRACE(saver);
        TForm1 &f = side(saver);
        const QString path = f.SavesFolder() + QString("after%1.sav").arg(saver);
        ASSERT_TRUE(f.SaveGame(path));
        TSavedGame saved;
        QString error;
        ASSERT_TRUE(ReadSaveOf(f, path, saved, error)) << error.toStdString();
        EXPECT_EQ(SavedRecords(saved), SavedRecords(TableAsSavedBy(f)));
        const TCard inHand = saved.Players[c.maker].Zones[ZoneHand].Self.last();
        EXPECT_EQ(inHand.UniqueID, token);
        EXPECT_EQ(textsOf(inHand), madeTexts());
    }
}

INSTANTIATE_TEST_SUITE_P(BothMakersBothLoaders, TokenAfterRestart,
                         ::testing::Values(RestartCase{0, 0, true}, RestartCase{1, 1, false}, RestartCase{0, 1, false},
                                           RestartCase{1, 0, true}),
                         [](const ::testing::TestParamInfo<RestartCase> &info) {
                             const RestartCase &c = info.param;
                             return "MadeBy" + std::to_string(c.maker) + "LoadedBy" + std::to_string(c.loader) +
                                    (c.autosave ? "FromAutosave" : "FromFile");
                         });
