// Library and hand actions, menu moves, views of the library's top cards and
// the viewer windows on one table: local effect, commands sent in order, chat
// lines, refusals and hostile counts from the peer.
#include "actions/ViewerGrid.h"
#include "actions/ui/zones/ExileViewer.h"
#include "actions/ui/zones/OpponentExileViewer.h"
#include "actions/ui/zones/OpponentGraveyardViewer.h"
#include "actions/ui/zones/OpponentHandViewer.h"
#include "actions/ui/zones/OpponentLibraryViewer.h"
#include "actions/ui/zones/OpponentSideboardViewer.h"
#include "actions/ui/zones/SideboardViewer.h"
#include "core/Protocol.h"
#include "core/Strings.h"
#include "platform/ui/ImageControl.h"
#include "support/QtPrint.h"
#include "tableview/PileFixture.h"

#include <QGuiApplication>
#include <QScreen>
#include <QTimer>

namespace {

// Plays one table against a peer that exists only as commands: actions are triggered on f, and the
// tests read the zones, the chat and the commands sent since the last mark(). Incoming commands go
// through receive(), which frames them and counts them in packets. Zones are numbered 0 hand, 1
// table, 3 graveyard, 4 exile, 5 sideboard and 6 library, and in the library index 0 is the bottom
// card and the last one the top. A test therefore fills its zones first, marks, acts, and then
// compares.
struct Library : PileFixture, ::testing::Test {
    qint32 packets = 0;

    Library() { f.PlayerLimit = 2; }

    // n cards on the own library pile (bottom first), then the log mark.
    QList<qint32> library(int n, qint32 first = 200001) {
        // The cards are made in the hand and then moved to the pile. The mark comes last so that
        // sent() leaves out this setup. In the returned list first() is the bottom card and last()
        // the top one.
        const QList<qint32> ids = hand(n, first);
        toPile(PileFixture::library(), 6, ids);
        mark();
        return ids;
    }
    QString lastLine() { return ChatLines(f).last(); }
    void receive(const QByteArray &command) {
        // packets is raised before use, so the first frame of a test carries number 1 and each
        // later one the next number.
        f.TessaroldeCommand(CommandFrame(++packets, command, f.Passphrases.PeerCommandPassphrase));
    }
    // Cards in the opponent's library, with their layers in its viewer.
    void opponentLibrary(int n) {
        // Built directly in the second player's deck, with identifiers from 300001 so they cannot
        // meet the own cards, which start at 200001.
        TDeck &lib = f.Player[1].Tabletop.Deck[6];
        for (int i = 0; i < n; ++i)
            f.CreateCard(app.formoLibrary->ttoLibrary, 40, 40 + i, "Bear", 300001 + i, false, false, "", 1, lib, true,
                         "M10", 1, "", "", false, "", "");
    }
    // Gives places in the pile, not identifiers, in rising order from the bottom, so the result
    // can be compared directly with range().
    QList<int> flippedIndexes(const TDeck &deck) {
        QList<int> out;
        for (int i = 0; i < deck.Self.size(); ++i)
            if (deck.Self[i].Flipped)
                out.append(i);
        return out;
    }
    QList<int> lockedIndexes(const TDeck &deck) {
        QList<int> out;
        for (int i = 0; i < deck.Self.size(); ++i)
            if (deck.Self[i].Locked)
                out.append(i);
        return out;
    }
};

// Both ends are included: range(0, 7) has eight entries. A from above to gives an empty list.
QList<int> range(int from, int to) {
    QList<int> out;
    for (int i = from; i <= to; ++i)
        out.append(i);
    return out;
}

} // namespace

TEST_F(Library, DrawSevenFromThreeDrawsThreeWithoutAMessage) {
    const QList<qint32> ids = library(3);
    f.miDrawSeven->trigger();
    EXPECT_EQ(zone(6).Self.size(), 0);
    EXPECT_EQ(zone(0).Self.size(), 3);
    EXPECT_TRUE(prompts.Messages.isEmpty());
    EXPECT_EQ(f.LastDrawnUID, ids.first()); // the bottom card is drawn last
    EXPECT_EQ(sent().first(), "Chat|Game|Red draws 3 cards.|");
    // One cut for each card really drawn, so asking for seven from three must give three, not
    // seven.
    EXPECT_EQ(sent("VisualCutCard").size(), 3);
    EXPECT_TRUE(ChatLines(f).contains("Red draws 3 cards."));
    expectInStep(f.ttHand, 0);
    expectInStep(PileFixture::library(), 6);
}

TEST_F(Library, DrawXAnswers) {
    // A word is refused before the library is looked at, so with an empty library it still gives
    // one message. "0" and "-2" count as numbers and go on to the empty check, which is why "-2"
    // there gives two messages, the number's first. "10" from four cards draws four without a
    // word.
    const struct {
        QString answer;
        int library, drawn;
        QString message;
        QString empty; // the library's message, after the number's
    } rows[] = {
        {"word", 4, 0, "\"word\" is not a whole number, so no card is drawn.", ""},
        {"0", 4, 0, "", ""},
        {"-2", 4, 0, "The number of cards to draw cannot be below 0, so \"-2\" is taken as 0.", ""},
        {"10", 4, 4, "", ""},
        {"2", 4, 2, "", ""},
        {"", 4, 0, "", ""},
        {"word", 0, 0, "\"word\" is not a whole number, so no card is drawn.", ""},
        {"0", 0, 0, "", "Your library is empty."},
        {"-2", 0, 0, "The number of cards to draw cannot be below 0, so \"-2\" is taken as 0.",
         "Your library is empty."},
        {"3", 0, 0, "", "Your library is empty."},
    };
    qint32 first = 200001;
    for (const auto &row : rows) {
        SCOPED_TRACE(row.answer.toStdString() + " with " + std::to_string(row.library));
        f.InitializeAll();
        // The expected lines begin with "Red", so the name is set again after InitializeAll and
        // before the cards are laid out.
        f.Player[0].Name = "Red";
        library(row.library, first);
        // Each row gets its own block of identifiers, 200001, 200101 and so on, so a card of an
        // earlier row cannot be taken for one of this row.
        first += 100;
        prompts.Messages.clear();
        prompts.InputAnswers = {row.answer};
        f.miDrawX->trigger();
        EXPECT_EQ(prompts.Questions.last(), "Draw Cards");
        EXPECT_EQ(zone(0).Self.size(), row.drawn);
        QStringList said;
        for (const QString &m : {row.message, row.empty})
            if (!m.isEmpty())
                said << m;
        EXPECT_EQ(prompts.Messages, said);
        if (row.drawn == 0)
            EXPECT_EQ(sent(), QStringList());
        else
            EXPECT_EQ(sent().first(), "Chat|Game|Red draws " + CountOf(row.drawn, "card") + ".|");
    }
    // The escape character is the scripted answer for a cancelled question. Cancelling must send
    // nothing at all.
    prompts.InputAnswers = {"\x1b"};
    mark();
    f.miDrawX->trigger();
    EXPECT_EQ(sent(), QStringList());
}

TEST_F(Library, DrawACardSendsTheLineFirstAndAnEmptyLibraryOnlyTells) {
    f.miDraw->trigger();
    EXPECT_EQ(prompts.Messages, QStringList{"Your library is empty."});
    EXPECT_EQ(sent(), QStringList());
    library(2);
    f.miDraw->trigger();
    const QStringList out = sent();
    // The three entries are indexed below, so a shorter list has to end the test here.
    ASSERT_GE(out.size(), 3);
    EXPECT_EQ(out[0], "Chat|Game|Red draws a card.|");
    // The last field is the card's place in the pile: the top card of two has index 1.
    EXPECT_EQ(out[1], "VisualCutCard|0|Tabletop|6|1|");
    EXPECT_TRUE(out[2].startsWith("CreateCard|0|0|")) << out[2].toStdString();
    EXPECT_EQ(zone(0).Self.size(), 1);
}

TEST_F(Library, DrawIntoAnEmptyHandWithoutArrangingPlacesAt74) {
    library(2);
    f.miAutoarrangeHand->setChecked(false);
    f.DrawCard();
    ASSERT_EQ(zone(0).Self.size(), 1);
    // With arranging off the card keeps the place the draw gave it. A card returned to an empty
    // hand by menu is put at 100 instead, as ToHandPlacesAt100InAnEmptyHand checks.
    EXPECT_EQ(zone(0).Self[0].X, 74);
    EXPECT_EQ(zone(0).Self[0].Y, HandRowY);
}

TEST_F(Library, MulliganOfOneAndOfAnEmptyHand) {
    library(10);
    // One card goes from the top of the library to the hand, so the first mulligan is from 1 to 0:
    // the card goes back, none is drawn, and all ten are in the library again.
    f.SpawnCard(f.ttHand, 300, 40, zone(6), zone(0), zone(6).Self.last().UniqueID, true);
    mark();
    // A fixed seed makes the order after the shuffles the same on every run.
    f.SeedShuffle(7);
    f.miMulligan->trigger();
    EXPECT_EQ(zone(0).Self.size(), 0);
    EXPECT_EQ(zone(6).Self.size(), 10);
    EXPECT_EQ(lastLine(), "Red mulligans from 1 to 0 cards.");
    EXPECT_EQ(sent().last(), "Chat|Game|Red mulligans from 1 to 0 cards.|");
    expectInStep(PileFixture::library(), 6);

    f.miMulligan->trigger(); // empty hand: as Draw 7
    EXPECT_EQ(zone(0).Self.size(), 7);
    EXPECT_EQ(lastLine(), "Red draws 7 cards.");

    f.miMulligan->trigger(); // 7 back, 6 drawn
    EXPECT_EQ(zone(0).Self.size(), 6);
    EXPECT_EQ(zone(6).Self.size(), 4);
    EXPECT_EQ(lastLine(), "Red mulligans from 7 to 6 cards.");
    expectInStep(f.ttHand, 0);
    expectInStep(PileFixture::library(), 6);
}

TEST_F(Library, UndoDrawOnceThenNotFound) {
    // No card has identifier 0, so this is the case of an undo with nothing drawn, and it gives
    // the same line as a card that has left the hand.
    f.LastDrawnUID = 0;
    f.miUndoDraw->trigger();
    const QString missing = "Red attempted to undo their last draw, but that card is no longer in their hand.";
    EXPECT_EQ(lastLine(), missing);
    library(3);
    f.miDraw->trigger();
    const qint32 drawn = f.LastDrawnUID;
    mark();
    f.miUndoDraw->trigger();
    EXPECT_EQ(zone(6).Self.last().UniqueID, drawn);
    EXPECT_EQ(zone(0).Self.size(), 0);
    EXPECT_EQ(lastLine(), "Red undoes their last draw.");
    EXPECT_EQ(sent().last(), "Chat|Game|Red undoes their last draw.|");
    // The card is now in the library and no longer in the hand, so a second undo must find nothing
    // and leave the library at three cards instead of moving another one.
    f.miUndoDraw->trigger();
    EXPECT_EQ(lastLine(), missing);
    EXPECT_EQ(zone(6).Self.size(), 3);
    expectInStep(PileFixture::library(), 6);
}

TEST_F(Library, ShuffleLineAndSound) {
    library(5);
    f.miShuffle->trigger();
    EXPECT_EQ(lastLine(), "Red shuffles Red's library.");
    EXPECT_TRUE(sent().contains("Chat|Game|Red shuffles Red's library.|"));
    EXPECT_EQ(zone(6).Self.size(), 5);
    expectInStep(PileFixture::library(), 6);
}

TEST_F(Library, DiscardAtRandomSendsTheWholeCardAndKeepsTheGraveyardLayered) {
    mark();
    f.BuryRandomCardsFromHand1->trigger();
    EXPECT_EQ(sent(), QStringList()); // empty hand

    hand(12);
    for (int k = 0; k < 12; ++k) {
        mark();
        f.BuryRandomCardsFromHand1->trigger();
        // Taken afresh in each round after the discard, since a reference into the pile may not
        // outlive the adding of the next card.
        const TCard &placed = zone(3).Self.last();
        const QStringList cut = sent("CutCard"), add = sent("CreateCard");
        ASSERT_EQ(cut.size(), 1);
        ASSERT_EQ(add.size(), 1);
        EXPECT_EQ(cut[0], "CutCard|0|Tabletop|0|" + QString::number(placed.UniqueID) + "|");
        // The whole card, owner and controller included, as "Bury" sends it.
        EXPECT_EQ(add[0], QString("CreateCard|0|3|%1|%2|Bear|0|%3|0|%4|0|0|-1|M10|0|%5|%6|0|%7||")
                              .arg(placed.X)
                              .arg(placed.Y)
                              .arg(placed.UniqueID)
                              .arg(placed.Counters, placed.Color, placed.Points, placed.Transform));
        EXPECT_TRUE(sent("AddCard").isEmpty());
        // The cut must go out before the create, so that the peer takes the card out of the hand
        // before it appears in the graveyard.
        EXPECT_LT(sent().indexOf(cut[0]), sent().indexOf(add[0]));
        EXPECT_EQ(lastLine(), "Red discards Bear at random.");
        expectInStep(grave(), 3);
        expectInStep(f.ttHand, 0);
    }
    EXPECT_EQ(zone(3).Self.size(), 12);
    // Twelve cards fill a second column: the first was shifted, and so told.
    EXPECT_FALSE(GameLogLines(temp).filter(QRegularExpression("^ResizeArea\\|0\\|3\\|")).isEmpty());
}

TEST_F(Library, RandomCardFromHandAndRevealAsLastDrawn) {
    f.RandomCardFromHand1->trigger();
    EXPECT_EQ(sent(), QStringList());
    hand(3);
    mark();
    f.RandomCardFromHand1->trigger();
    EXPECT_EQ(lastLine(), "Red randomly shows 'Bear' from their hand.");
    EXPECT_EQ(sent(), QStringList{"Chat|Game|Red randomly shows 'Bear' from their hand.|"});
    // The handler is called directly, without a popup being opened, so the test has to name the
    // card itself.
    f.PopupCard = zone(0).Self[1];
    mark();
    f.miRevealLastDrawnClick();
    EXPECT_EQ(lastLine(), "Red reveals Bear as their last drawn card.");
    EXPECT_EQ(sent(), QStringList{"Chat|Game|Red reveals Bear as their last drawn card.|"});
    EXPECT_EQ(zone(0).Self.size(), 3);
}

TEST_F(Library, ViewModeRefusals) {
    library(10);
    hand(2, 500001);
    // Set only after both zones are filled, so the setup runs as in a normal game and just the
    // actions below meet the refusal.
    f.ViewingLoadedGame = true;
    const QString draw =
        "You cannot draw from the library of a loaded game while the original opponent is not connected.";
    const QString access = "You cannot access the cards of the library of a loaded game while the original "
                           "opponent is not connected.";
    const QString undo =
        "You cannot undo a draw from the library of a loaded game while the original opponent is not connected.";
    const QString view = "You cannot view the library of a loaded game while the opponent is not connected.";
    const QString top = "You cannot view the cards of the library of a loaded game while the original opponent is "
                        "not connected.";
    const struct {
        QAction *action;
        QString text;
    } rows[] = {{f.miDraw, draw},     {f.miDrawSeven, access}, {f.miDrawX, access}, {f.miMulligan, access},
                {f.miUndoDraw, undo}, {f.miMyLibrary, view},   {f.miTopCard, top},  {f.miLibraryTopCards, top}};
    for (const auto &row : rows) {
        SCOPED_TRACE(row.action->objectName().toStdString());
        mark();
        // An answer lies ready for the actions that take a number, so a missing answer cannot be
        // the reason why nothing is drawn or viewed.
        prompts.InputAnswers = {"2"};
        row.action->trigger();
        // The refusal is the one thing sent, and it goes out as a "Turn" chat line where the
        // successful actions use "Game".
        EXPECT_EQ(sent(), QStringList{"Chat|Turn|" + row.text + "|"});
        EXPECT_EQ(lastLine(), row.text);
        EXPECT_EQ(zone(6).Self.size(), 10);
        EXPECT_EQ(zone(0).Self.size(), 2);
        EXPECT_TRUE(flippedIndexes(zone(6)).isEmpty());
        EXPECT_FALSE(app.formLibrary->isVisible());
    }
    // Shuffling and discarding still work.
    f.miShuffle->trigger();
    EXPECT_EQ(lastLine(), "Red shuffles Red's library.");
    f.BuryRandomCardsFromHand1->trigger();
    EXPECT_EQ(zone(0).Self.size(), 1);
    EXPECT_EQ(zone(3).Self.size(), 1);
}

TEST_F(Library, PileMovesByMenuGoToTheOwnersPile) {
    const QList<qint32> ids = hand(5);
    f.Image32->resize(600, 300);
    const struct {
        void (TForm1::*handler)();
        int zone;
    } rows[] = {{&TForm1::Bury1Click, 3},
                {&TForm1::RemoveFromTheGame1Click, 4},
                {&TForm1::MoveToSideboard1Click, 5},
                {&TForm1::pmMoveToLibraryClick, 6}};
    int k = 0;
    for (const auto &row : rows) {
        SCOPED_TRACE(row.zone);
        // Looked up by identifier because each move shifts the places of the cards left in the
        // hand. The four rows use ids[0] to ids[3], which leaves ids[4] for the opponent's card at
        // the end.
        f.PopupCard = f.FindCardByID(zone(0), ids[k]);
        f.PopupCard.Location = 0;
        mark();
        (f.*row.handler)();
        EXPECT_EQ(zone(row.zone).Self.last().UniqueID, ids[k]);
        EXPECT_LT(f.FindIndexByID(zone(0), ids[k]), 0);
        // Either form of cut will do here; the check fails only when neither was sent.
        EXPECT_FALSE(sent("VisualCutCard").isEmpty() && sent("CutCard").isEmpty());
        EXPECT_FALSE(sent("CreateCard").isEmpty());
        if (row.zone != 6)
            expectInStep(f.Player[0].Tabletop.Self[row.zone], row.zone);
        ++k;
    }
    // A card the opponent owns goes to the opponent's graveyard.
    TCard &theirs = zone(0).Self.last();
    // theirs refers to the card in the hand itself, so the new owner is set there as well as in
    // the PopupCard assigned next. The move must follow Owner, not the hand the card lies in.
    theirs.Owner = 1;
    f.PopupCard = theirs;
    f.PopupCard.Location = 0;
    f.Bury1Click();
    EXPECT_EQ(zone(0).Self.size(), 0);
    ASSERT_EQ(f.Player[1].Tabletop.Deck[3].Self.size(), 1);
    EXPECT_EQ(f.Player[1].Tabletop.Deck[3].Self[0].UniqueID, ids[4]);
    EXPECT_EQ(app.formoGrave->ttoGrave->LayerCount(), 1);
}

TEST_F(Library, AVanishedPopupCardMovesNothingAndSendsNothing) {
    const QList<qint32> ids = hand(2);
    f.PopupCard = zone(0).Self[0];
    f.PopupCard.Location = 0;
    // Takes out the first hand card while PopupCard still describes it. The handlers have to look
    // the card up again and stop when it is not found. One that trusted the old place 0 would move
    // the remaining card, and the final count of one would fail.
    f.CutCard(0, 0, 0); // gone while the popup was open
    for (auto handler :
         {&TForm1::Bury1Click, &TForm1::RemoveFromTheGame1Click, &TForm1::MoveToSideboard1Click,
          &TForm1::pmMoveToLibraryClick, &TForm1::pmMoveToLibraryBottomClick, &TForm1::ReturntoHand1Click}) {
        // Marked for each handler, so that a command sent by one is not blamed on the next.
        mark();
        const QStringList before = ChatLines(f);
        (f.*handler)();
        EXPECT_EQ(sent(), QStringList());
        EXPECT_EQ(ChatLines(f), before);
    }
    EXPECT_EQ(zone(0).Self.size(), 1);
    for (int z : {3, 4, 5, 6})
        EXPECT_TRUE(zone(z).Self.isEmpty());
    expectInStep(f.ttHand, 0);
}

TEST_F(Library, ToBottomOfLibraryFromTheTableAndFromTheLibrary) {
    const QList<qint32> lib = library(4);
    create(f.Image32, 1, "Bear", 700001, 100, 100);
    f.PopupCard = zone(1).Self[0];
    f.PopupCard.Location = 1;
    mark();
    f.pmMoveToLibraryBottomClick();
    ASSERT_EQ(zone(6).Self.size(), 5);
    EXPECT_EQ(zone(6).Self[0].UniqueID, 700001);
    EXPECT_TRUE(zone(1).Self.isEmpty());
    const QStringList out = sent();
    // indexOf gives -1 for a command that was not sent. Insert must be at least 0, cut after it
    // and chat after that, so the three checks prove both that all are there and that they come in
    // this order.
    const int insert = out.indexOf("VisualInsertCard|0|6|0|0|1|700001|");
    // A table card is named by its identifier; a pile card by its place.
    const int cut = out.indexOf("CutCard|0|Tabletop|1|700001|");
    const int chat = out.indexOf("Chat|Game|Red moves Bear to the bottom of their library from their Tabletop.|");
    EXPECT_GE(insert, 0);
    EXPECT_GT(cut, insert);
    EXPECT_GT(chat, cut);
    expectInStep(PileFixture::library(), 6);

    // The top library card to the bottom: once, at index 0.
    f.PopupCard = zone(6).Self.last();
    f.PopupCard.Location = 6;
    f.pmMoveToLibraryBottomClick();
    ASSERT_EQ(zone(6).Self.size(), 5);
    EXPECT_EQ(zone(6).Self[0].UniqueID, lib.last());
    // Source and target are the same pile here. An insert at index 0 moves the old top card from
    // index 4 to 5, so a cut by the old index would remove the wrong card and leave this one
    // twice. The size and this count together rule that out.
    int seen = 0;
    for (const TCard &c : zone(6).Self)
        seen += c.UniqueID == lib.last();
    EXPECT_EQ(seen, 1);
    expectInStep(PileFixture::library(), 6);
}

TEST_F(Library, ToHandPlacesAt100InAnEmptyHand) {
    f.miAutoarrangeHand->setChecked(false);
    create(f.Image32, 1, "Bear", 700001, 100, 100);
    f.PopupCard = zone(1).Self[0];
    f.PopupCard.Location = 1;
    f.PopupCard.Flipped = true;
    mark();
    f.ReturntoHand1Click();
    ASSERT_EQ(zone(0).Self.size(), 1);
    EXPECT_EQ(zone(0).Self[0].X, 100);
    EXPECT_EQ(lastLine(), "Red returns Bear to hand.");
    EXPECT_EQ(sent().last(), "Chat|Game|Red returns Bear to hand.|");
    expectInStep(f.ttHand, 0);
}

TEST_F(Library, ViewTopCardsTable) {
    // All but the top cards are turned: with 10 cards and a count of 3, indexes 0 to 6. The locked
    // ones are the turned ones rounded down to a multiple of eight: 20 turned lock 16, 9 lock 8,
    // and 7 lock none. A count below 0 is taken as 0, while a count above the library turns
    // nothing and is still named as asked.
    const struct {
        int library, count;
        QList<int> flipped, locked;
        QString line;
    } rows[] = {
        {20, 0, range(0, 19), range(0, 15), "Red is viewing the top 0 cards of Red's Library."},
        {10, 3, range(0, 6), {}, "Red is viewing the top 3 cards of Red's Library."},
        {10, 1, range(0, 8), range(0, 7), "Red is viewing the top card of Red's Library."},
        {6, 6, {}, {}, "Red is viewing the top 6 cards of Red's Library."},
        {6, 9, {}, {}, "Red is viewing the top 9 cards of Red's Library."},
        {9, -4, range(0, 8), range(0, 7), "Red is viewing the top 0 cards of Red's Library."},
    };
    qint32 first = 200001;
    for (const auto &row : rows) {
        SCOPED_TRACE(std::to_string(row.library) + " / " + std::to_string(row.count));
        // Hidden before each row, so the visibility check proves that this row's call opened the
        // window.
        app.formLibrary->hide();
        f.InitializeAll();
        f.Player[0].Name = "Red";
        library(row.library, first);
        first += 100;
        f.ViewTopCards(0, 6, row.count);
        EXPECT_EQ(flippedIndexes(zone(6)), row.flipped);
        EXPECT_EQ(lockedIndexes(zone(6)), row.locked);
        EXPECT_TRUE(app.formLibrary->isVisible());
        EXPECT_EQ(lastLine(), row.line);
        EXPECT_EQ(sent().last(), "Chat|Game|" + row.line + "|");
        expectInStep(PileFixture::library(), 6);
    }
}

TEST_F(Library, ClosingTheLibraryRestoresItAndTells) {
    library(20);
    prompts.InputAnswers = {"2"};
    f.miLibraryTopCards->trigger();
    // Twenty cards less the two being viewed.
    EXPECT_EQ(flippedIndexes(zone(6)).size(), 18);
    EXPECT_TRUE(app.formLibrary->LibraryTimer->isActive());
    // The timer's handler is called directly, so the test need not wait for the real interval.
    app.formLibrary->LibraryTimerTimer();
    EXPECT_EQ(lastLine(), "Red is still viewing their library.");
    mark();
    app.formLibrary->close();
    EXPECT_FALSE(app.formLibrary->LibraryTimer->isActive());
    // Turning and locking belong to the viewing alone, so closing has to undo both. Otherwise the
    // cards would stay face down in the next full view.
    EXPECT_TRUE(flippedIndexes(zone(6)).isEmpty());
    EXPECT_TRUE(lockedIndexes(zone(6)).isEmpty());
    EXPECT_EQ(lastLine(), "Red stops viewing the top of their library.");
    EXPECT_EQ(sent(), QStringList{"Chat|Game|Red stops viewing the top of their library.|"});

    f.miMyLibrary->trigger();
    EXPECT_EQ(lastLine(), "Red views their library.");
    app.formLibrary->close();
    // The closing line depends on how the window was last opened. This second opening shows the
    // whole library, so "the top of" from the first one must be gone.
    EXPECT_EQ(lastLine(), "Red stops viewing their library.");
}

TEST_F(Library, ShowTopCardsFromThePeerIsCheckedOnReceipt) {
    f.Player[1].Name = "Blue";
    opponentLibrary(10);
    // The count comes from outside and has to be limited before any arithmetic: 10 less
    // -2147483648 is 2147483658, which does not fit in 32 bits. Below 0 it becomes 0 and all ten
    // cards are turned. Above the library it becomes 10, and the line then names 10, unlike the
    // own view, which repeats the number asked.
    const struct {
        QByteArray command;
        QList<int> flipped;
        QString line;
    } rows[] = {
        {"ShowTopCards|1|6|3|", range(0, 6), "Red is viewing the top 3 cards of Blue's Library."},
        {"ShowTopCards|1|6|-7|", range(0, 9), "Red is viewing the top 0 cards of Blue's Library."},
        {"ShowTopCards|1|6|2147483647|", {}, "Red is viewing the top 10 cards of Blue's Library."},
        {"ShowTopCards|1|6|-2147483648|", range(0, 9), "Red is viewing the top 0 cards of Blue's Library."},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.command.toStdString());
        // Closing turns the cards back, so each row starts from an unturned library and has to
        // open the window again.
        app.formoLibrary->close();
        receive(row.command);
        EXPECT_EQ(flippedIndexes(f.Player[1].Tabletop.Deck[6]), row.flipped);
        EXPECT_EQ(lastLine(), row.line);
        EXPECT_TRUE(app.formoLibrary->isVisible());
        EXPECT_EQ(app.formoLibrary->ttoLibrary->LayerCount(), 10);
    }
    app.formoLibrary->close();
    EXPECT_TRUE(flippedIndexes(f.Player[1].Tabletop.Deck[6]).isEmpty());
    EXPECT_EQ(lastLine(), "Red stops viewing the top of Blue's library.");

    // Not the sender's library: dropped, nothing turned.
    for (QByteArray bad : {"ShowTopCards|1|1|3|", "ShowTopCards|0|6|3|", "ShowTopCards|1|3|3|", "ShowTopCards|9|6|3|",
                           "ShowTopCards|1|6|x|"}) {
        SCOPED_TRACE(bad.toStdString());
        // Each of these differs from the valid "ShowTopCards|1|6|3|" in one field: zone 1 or 3 in
        // place of the library, player 0 or 9 in place of the sender, or a count that is no
        // number.
        receive(bad);
        EXPECT_TRUE(flippedIndexes(f.Player[1].Tabletop.Deck[6]).isEmpty());
        EXPECT_TRUE(flippedIndexes(zone(6)).isEmpty());
        EXPECT_FALSE(app.formoLibrary->isVisible());
        EXPECT_FALSE(app.formLibrary->isVisible());
    }
}

TEST_F(Library, ShowDeckOpensTheOpponentViewerOfThatZoneOnly) {
    f.Player[1].Name = "Blue";
    // Zone 3 is the graveyard, which this command does not open, so no window besides the main one
    // may be visible. Zones 0, 5 and 6 below do open theirs.
    receive("ShowDeck|1|Tabletop|3|");
    for (QWidget *w : app.Windows())
        if (w != &f)
            EXPECT_FALSE(w->isVisible()) << w->objectName().toStdString();
    receive("ShowDeck|1|Tabletop|0|");
    EXPECT_TRUE(app.formoHand->isVisible());
    EXPECT_TRUE(app.formoHand->oHandTimer->isActive());
    receive("ShowDeck|1|Tabletop|5|");
    EXPECT_TRUE(app.formoSideboard->isVisible());
    receive("ShowDeck|1|Tabletop|6|");
    EXPECT_TRUE(app.formoLibrary->isVisible());
    app.formoHand->oHandTimerTimer();
    EXPECT_EQ(lastLine(), "Red is still viewing Blue's hand.");
    app.formoHand->close();
    EXPECT_EQ(lastLine(), "Red stops viewing Blue's hand.");
    EXPECT_FALSE(app.formoHand->oHandTimer->isActive());
    app.formoSideboard->close();
    EXPECT_EQ(lastLine(), "Red stops viewing Blue's sideboard.");
    f.OpponentsGraveyard1->trigger();
    EXPECT_TRUE(app.formoGrave->isVisible());
    // Closing the opponent's graveyard adds no line, unlike the hand and the sideboard above, so
    // the last line must stay as it was.
    const QString before = lastLine();
    app.formoGrave->close();
    EXPECT_EQ(lastLine(), before);
}

TEST_F(Library, ShowMenuNeedsAConnectionButTopCardsAreSentAnyway) {
    f.MyHand1->trigger();
    f.MyLibrary1->trigger();
    f.MySideboard1->trigger();
    // These three show whole zones and send nothing while there is no connection. The top card
    // command just below is recorded as sent in the same state.
    EXPECT_EQ(sent(), QStringList());
    f.miShowTopCard->trigger();
    EXPECT_EQ(sent(), QStringList{"ShowTopCards|0|6|1|"});
    mark();
    // One answer is used up per question, in this order: the first two calls each send a count of
    // 0, and the third is refused.
    prompts.InputAnswers = {"", "-3", "x"};
    f.pmShowTopClick();
    f.pmShowTopClick();
    // A count below none is said and sent as none; no number is said and sends nothing.
    EXPECT_EQ(sent(), (QStringList{"ShowTopCards|0|6|0|", "ShowTopCards|0|6|0|"}));
    EXPECT_EQ(prompts.Messages.last(), "The number of cards cannot be below 0, so \"-3\" is taken as 0.");
    mark();
    // Run through Guarded, unlike the two calls before it. The refusal has to arrive as a message
    // for the player, with prompts.Errors left empty.
    f.Guarded([&] { f.pmShowTopClick(); });
    EXPECT_EQ(sent(), QStringList());
    EXPECT_EQ(prompts.Messages.last(), "\"x\" is not a whole number, so no card is shown.");
    EXPECT_TRUE(prompts.Errors.isEmpty());
}

TEST_F(Library, ViewersAndHints) {
    const struct {
        QWidget *window;
        QString caption;
        QSize size;
    } rows[] = {
        {app.formGrave, "Your Graveyard", {160, 369}},
        {app.formExile, "Your Exile", {160, 371}},
        {app.formSideboard, "Your Sideboard", {160, 371}},
        {app.formLibrary, "Your Library", {493, 373}},
        // Tall enough for one whole card.
        {app.formoHand, "Opponent's Hand", {791, ViewerMinimumArea().height()}},
        {app.formoLibrary, "Opponent's Library", {492, 370}},
        {app.formoGrave, "Opponent's Graveyard", {160, 369}},
        {app.formoExile, "Opponent's Exile", {160, 369}},
        {app.formoSideboard, "Opponent's Sideboard", {160, 369}},
    };
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    for (const auto &row : rows) {
        SCOPED_TRACE(row.caption.toStdString());
        EXPECT_EQ(row.window->windowTitle(), row.caption);
        EXPECT_EQ(row.window->size(), row.size);
        EXPECT_TRUE(row.window->windowFlags() & Qt::WindowStaysOnTopHint);
        // The position is checked while the window is shown, since that is when it has to lie
        // within the screen.
        row.window->show();
        // Fully on the screen, whatever its size (the opponent's hand asks for y 916).
        EXPECT_TRUE(screen.contains(QRect(row.window->pos(), row.window->size())));
        row.window->hide();
    }
    // One handler serves both images and sets the hint of the one passed in. The count is read at
    // the time of the call, so the library's hint already has the three cards added just before.
    f.oHandMouseMove(f.oGraveyard);
    EXPECT_EQ(f.oGraveyard->toolTip(), "Graveyard - 0 cards");
    opponentLibrary(3);
    f.oHandMouseMove(f.oLibraryImage);
    EXPECT_EQ(f.oLibraryImage->toolTip(), "Library - 3 cards");
}
