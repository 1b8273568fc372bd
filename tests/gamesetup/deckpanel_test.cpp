// The New Game dialog's deck panel: loading into the grids both windows show,
// the remembered deck, and swapping between main deck and sideboard.
#include "core/ui/CommunicationsWindow.h"
#include "core/ui/Instance.h"
#include "core/ui/MainUnit.h"
#include "decks/DeckRowsModel.h"
#include "gamesetup/ui/NewGameDialog.h"
#include "lobby/ui/ircChat.h"
#include "platform/IniFile.h"
#include "support/DeckFileWriters.h"
#include "support/TwoTables.h"
#include "tests/support/CardFolder.h"

#include <QDir>
#include <QFile>
#include <QItemSelectionModel>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTableView>
#include <gtest/gtest.h>

namespace {

using Rows = QList<TDeckRow>;

// The true flag puts Pyroblast in the sideboard, where it shows as "SB 2 Pyroblast"; the other two
// become MD rows. SetUp writes a card file for each entry, but the tests spell out their expected
// rows by hand, so a change here must be carried over to them.
const QList<SampleDeckCard> kDeck = {
    {4, "Lightning Bolt", "M10", false, 1},
    {20, "Mountain", "M10", false, 1},
    {2, "Pyroblast", "ZEN", true, 2},
};

// Fixture for one table with its New Game dialog. Both pointers are borrowed from the application
// and are never deleted here. The deck object feeds the grids of the dialog and of the lobby, so a
// test can fill it directly with Assign or go through the load button.
struct DeckPanel : OneTableTest {
    TForm2 *d = nullptr;
    TLoadedDeck *deck = nullptr;

    // The base set-up has to run first, because the app and the folder used below come from it.
    // Card files and the expansion list are in place before a test loads its first deck.
    void SetUp() override {
        OneTableTest::SetUp();
        d = app->Form2;
        deck = d->LoadedDeck;
        for (const SampleDeckCard &c : kDeck)
            folder.write("Games/Magic/Database/" + c.Name + ".card",
                         "Name: " + c.Name.toUtf8() + "\nSets: " + c.SetCode.toUtf8() + "\nType: Instant\n");
        folder.write("Games/Magic/Expansions/Expansions.txt", "M10 a\nZEN b\n");
    }
    // Hands back the path from the folder's write, which tests use both as the file prompt's
    // answer and as the expected remembered deck.
    QString deckFile(const QString &name, const QByteArray &content) {
        return folder.write("Games/Magic/Decks/" + name, content);
    }
    QString lastDeck() const { return TIniFile(f->SettingsFileName()).ReadString("Magic", "LastDeck", "<none>"); }
    // Code, quantity and name of every row of a view (sets differ by format).
    static QStringList shown(QTableView *view) {
        QStringList out;
        for (int r = 0; r < view->model()->rowCount(); ++r)
            out.append(view->model()->index(r, 0).data().toString() + " " +
                       view->model()->index(r, 1).data().toString() + " " +
                       view->model()->index(r, 2).data().toString());
        return out;
    }
    // Replaces the view's earlier selection with the whole row. Selecting this way does not move
    // the current cell, which is why the preview test sets the current index instead.
    static void select(QTableView *view, int row) {
        view->selectionModel()->select(view->model()->index(row, 0),
                                       QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    }
    // Counts exact lines in the log of the whole test, so expected values are running totals and
    // not counts since the last step.
    int sent(const QString &command) { return int(GameLogLines(folder).count(command)); }
};

// Each round writes one file, queues its path as the answer to the file prompt and presses load.
// The same cards must come out of all five formats, with the same security code.
TEST_F(DeckPanel, EveryFormatLoadsIntoTheGridsOfBothWindows) {
    const struct {
        const char *file;
        QByteArray content;
    } files[] = {
        {"red.deck", SampleDeckFile(kDeck)},
        {"red.mwDeck", SampleMagicWorkstationDeck("Red", kDeck)},
        {"red.cod", SampleCockatriceDeck("Red", kDeck)},
        {"red.dec", SampleOldRecordDeck("Red", kDeck)},
        {"red.txt", SampleOldTextDeck("Red", kDeck)},
    };
    TxmppChatForm *lobby = app->xmppChatForm;
    const QStringList main = {"MD 4 Lightning Bolt", "MD 20 Mountain"};
    const QStringList side = {"SB 2 Pyroblast"};
    qint32 firstCode = 0;
    for (const auto &[file, content] : files) {
        SCOPED_TRACE(file);
        // Clear what the last format left, so every check sees this file's rows.
        deck->Assign(TDeckContents());
        const QString path = deckFile(file, content);
        prompts.FileAnswers = {path};
        d->bLoadClick(d);
        QStringList dialogMain = shown(d->DeckGrid);
        // Comment rows are dropped for this comparison only. The lobby check below compares the
        // full rows, comments included.
        dialogMain.removeIf([](const QString &row) { return row.startsWith("CM"); });
        EXPECT_EQ(dialogMain, main);
        EXPECT_EQ(shown(d->SBGrid), side);
        EXPECT_EQ(shown(lobby->DeckGrid), shown(d->DeckGrid));
        EXPECT_EQ(shown(lobby->SBGrid), shown(d->SBGrid));
        EXPECT_EQ(lobby->lbDeckName->text(), file);
        EXPECT_EQ(lastDeck(), path);
        EXPECT_EQ(f->SecurityCode, deck->SecurityCode());
        // The first file sets the code that the later ones must match. Zero means that none has
        // been taken yet.
        if (!firstCode)
            firstCode = f->SecurityCode;
        EXPECT_EQ(f->SecurityCode, firstCode) << "one deck, one code in every format";
    }
    EXPECT_TRUE(prompts.Messages.isEmpty()) << prompts.Messages.join('\n').toStdString();

    // The lobby's button runs the same load, with the lobby as the parent.
    const QString other = deckFile("other.deck", "MD,3,Mountain,M10\n");
    prompts.FileAnswers = {other};
    d->bLoadClick(lobby);
    // The file's line MD,3,Mountain,M10 shows without its set. No Assign came before this load, so
    // it also proves that loading replaces the earlier rows.
    EXPECT_EQ(shown(d->DeckGrid), QStringList({"MD 3 Mountain"}));
    EXPECT_EQ(lobby->lbDeckName->text(), "other.deck");
    EXPECT_EQ(lastDeck(), other);
}

// A good deck is loaded first, and its rows, code and path are the yardstick for every broken
// file. Nothing is restored between rounds, so damage done by one failed load would also show in
// the later ones.
TEST_F(DeckPanel, FailedLoadKeepsDeckCodeAndRememberedFileTogether) {
    const QString good = deckFile("good.deck", SampleDeckFile(kDeck));
    prompts.FileAnswers = {good};
    d->bLoadClick();
    const qint32 code = f->SecurityCode;
    const QStringList rows = shown(d->DeckGrid);

    // Bytes of no text at all, with a few commas and line ends among them.
    QByteArray noise;
    // 73 is odd, so any 256 bytes in a row hold every byte value once. The sequence starts 11, 84,
    // 157 and is the same on every run; 3000 bytes give eleven full cycles and a part of a
    // twelfth.
    for (int i = 0; i < 3000; ++i)
        noise.append(char((i * 73 + 11) % 256));
    const struct {
        const char *file;
        QByteArray content;
        const char *detail; // what the Communications window tells
    } broken[] = {
        {"quantity.deck", "MD,4,Mountain,M10\nMD,x,Lightning Bolt,M10\n", "the quantity \"x\""},
        {"noise.deck", noise, "control character"},
        {"noise.mwDeck", noise, "control character"},
        {"cut.cod", SampleCockatriceDeck("Red", kDeck).left(120), "Error in reading deck"},
        {"missing.dec", QByteArray(), "Cannot open"},
    };
    for (const auto &[file, content, detail] : broken) {
        SCOPED_TRACE(file);
        // Messages and echoed text are emptied each round, so the checks below see only this
        // file's output.
        prompts.Messages.clear();
        app->Form8->ClearEcho();
        // Empty content stands for a file that is not there: the path is built but nothing is
        // written.
        const QString path = content.isEmpty() ? folder.path() + "Games/Magic/Decks/" + file : deckFile(file, content);
        prompts.FileAnswers = {path};
        d->bLoadClick();
        // Exactly one message is expected, and stopping here keeps the index below valid.
        ASSERT_EQ(prompts.Messages.size(), 1);
        // Which file, that it is no deck, that nothing changed; no junk.
        const QString native = QDir::toNativeSeparators(path);
        EXPECT_EQ(prompts.Messages[0], content.isEmpty()
                                           ? native + " could not be found; nothing was changed."
                                           : native + " is not a deck of this program, or it is damaged; nothing "
                                                      "was changed.");
        // The message box stays general, while the reason for the failure goes to the
        // Communications window.
        const QString echo = app->Form8->EchoedText();
        EXPECT_TRUE(echo.startsWith("Deck " + native + ": ")) << echo.toStdString();
        EXPECT_TRUE(echo.contains(detail)) << echo.toStdString();
        EXPECT_EQ(shown(d->DeckGrid), rows);
        EXPECT_EQ(f->SecurityCode, code);
        EXPECT_EQ(deck->SecurityCode(), code);
        EXPECT_EQ(lastDeck(), good);
    }
}

TEST_F(DeckPanel, RememberedDeckReloadsOnShowAndSurvivesACancel) {
    const QString path = deckFile("red.deck", SampleDeckFile(kDeck));
    prompts.FileAnswers = {path};
    d->bLoadClick();
    // An empty answer stands for a cancelled file prompt.
    prompts.FileAnswers = {""};
    d->bLoadClick();
    EXPECT_EQ(lastDeck(), path) << "a cancelled dialog forgets nothing";

    // Another deck in the grids; showing the dialog reads the remembered one.
    deck->Assign(TDeckContents());
    // With the code set to zero, a nonzero value after the show can only come from the reload.
    f->SecurityCode = 0;
    d->show();
    EXPECT_EQ(shown(d->SBGrid), QStringList({"SB 2 Pyroblast"}));
    EXPECT_NE(f->SecurityCode, 0);
    // The dialog is hidden so that the next show is a real one; showing a visible window raises no
    // show event.
    d->hide();

    // A remembered file that is gone is passed over without a word.
    QFile::remove(path);
    deck->Assign(TDeckContents());
    d->show();
    // A cleared sideboard keeps one blank row, and its three empty cells joined by spaces read as
    // two spaces.
    EXPECT_EQ(shown(d->SBGrid), QStringList({"  "}));
    EXPECT_TRUE(prompts.Messages.isEmpty());
}

// One copy of each selected card changes sides. It joins a row of its name if there is one,
// otherwise it gets a new row at the end, and a row that loses its last copy goes. In the first
// case A leaves the main deck and raises the sideboard's A from 2 to 3, while C's only copy
// becomes the last main row.
TEST_F(DeckPanel, SwapMovesOneCopyEachWay) {
    // The row expected in a sideboard that was given no rows.
    const TDeckRow blank;
    const struct {
        const char *what;
        // The first field follows the grid a card lands in: mission "MI 1 M" arrives in the
        // sideboard as "SB 1 M", and sideboard cards become MD in the main deck.
        Rows main, side;
        // A mainRow of -1 leaves the main grid unselected. sideRow has no such value and must be a
        // real row; with an empty sideboard, 0 is the blank row.
        int mainRow, sideRow;
        Rows mainAfter, sideAfter;
        // The expected return value. It is true even when the same card goes both ways and the
        // rows end up unchanged; false means that no swap could be made.
        bool swaps = true;
    } cases[] = {
        {"single copy leaves; the sideboard row of its name gains it",
         {{"MD", "1", "A", "S1"}, {"MD", "2", "B", "S1"}},
         {{"SB", "1", "C", "S2"}, {"SB", "2", "A", "S1"}},
         0,
         0,
         {{"MD", "2", "B", "S1"}, {"MD", "1", "C", "S2"}},
         {{"SB", "3", "A", "S1"}}},
        {"the same card both ways changes nothing",
         {{"MD", "2", "A", "S1"}},
         {{"SB", "1", "A", "S1"}},
         0,
         0,
         {{"MD", "2", "A", "S1"}},
         {{"SB", "1", "A", "S1"}}},
        {"the last rows of both grids trade places, no blank row left",
         {{"MD", "1", "A", "S1"}},
         {{"SB", "1", "B", "S2"}},
         0,
         0,
         {{"MD", "1", "B", "S2"}},
         {{"SB", "1", "A", "S1"}}},
        {"a comment carrying the card's name is passed over",
         {TDeckRow::Comment("B"), {"MD", "2", "A", "S1"}},
         {{"SB", "1", "B", "S2"}},
         1,
         0,
         {TDeckRow::Comment("B"), {"MD", "1", "A", "S1"}, {"MD", "1", "B", "S2"}},
         {{"SB", "1", "A", "S1"}}},
        {"missions move like cards",
         {{"MI", "1", "M", "S1"}, {"MD", "1", "A", "S1"}},
         {{"SB", "2", "B", "S2"}},
         0,
         0,
         {{"MD", "1", "A", "S1"}, {"MD", "1", "B", "S2"}},
         {{"SB", "1", "B", "S2"}, {"SB", "1", "M", "S1"}}},
        {"a comment row selected: nothing",
         {TDeckRow::Comment("note"), {"MD", "2", "A", "S1"}},
         {{"SB", "1", "B", "S2"}},
         0,
         0,
         {TDeckRow::Comment("note"), {"MD", "2", "A", "S1"}},
         {{"SB", "1", "B", "S2"}},
         false},
        {"an empty sideboard: nothing", {{"MD", "2", "A", "S1"}}, {}, 0, 0, {{"MD", "2", "A", "S1"}}, {blank}, false},
        {"quantity 0 or no number: nothing",
         {{"MD", "0", "A", "S1"}, {"MD", "x", "A", "S1"}},
         {{"SB", "1", "B", "S2"}},
         1,
         0,
         {{"MD", "0", "A", "S1"}, {"MD", "x", "A", "S1"}},
         {{"SB", "1", "B", "S2"}},
         false},
        {"no selection: nothing",
         {{"MD", "2", "A", "S1"}},
         {{"SB", "1", "B", "S2"}},
         -1,
         0,
         {{"MD", "2", "A", "S1"}},
         {{"SB", "1", "B", "S2"}},
         false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        TDeckContents contents;
        contents.MainRows = c.main;
        contents.SideRows = c.side;
        // Any fixed nonzero value would do, as it is only compared again after the swap.
        contents.SecurityCode = 77;
        deck->Assign(contents);
        if (c.mainRow >= 0)
            select(d->DeckGrid, c.mainRow);
        select(d->SBGrid, c.sideRow);
        EXPECT_EQ(d->StringGridSideboard(d->DeckGrid, d->SBGrid), c.swaps);
        EXPECT_EQ(deck->MainRows()->Rows(), c.mainAfter);
        EXPECT_EQ(deck->SideRows()->Rows(), c.sideAfter);
        EXPECT_EQ(deck->SecurityCode(), 77) << "swaps keep the loaded deck's code";
    }
}

// The two windows share their rows but keep separate selections: A and C in the dialog, B and C in
// the lobby. Different main rows are picked so that the result shows whose selection a swap used.
TEST_F(DeckPanel, SwapActsOnceOnTheClickedWindowAndAnnouncesOncePerShowing) {
    TDeckContents contents;
    contents.MainRows = {{"MD", "3", "A", "S1"}, {"MD", "3", "B", "S1"}};
    contents.SideRows = {{"SB", "3", "C", "S2"}};
    deck->Assign(contents);
    TxmppChatForm *lobby = app->xmppChatForm;
    d->show();
    select(d->DeckGrid, 0);
    select(d->SBGrid, 0);
    select(lobby->DeckGrid, 1);
    select(lobby->SBGrid, 0);

    // The lobby's grids are passed in, so B goes from 3 to 2 and C from 3 to 2, each gaining a
    // one-copy row on the other side. A, selected only in the dialog, stays at 3.
    d->bSwapClick(lobby->DeckGrid, lobby->SBGrid);
    EXPECT_EQ(deck->MainRows()->Rows(), Rows({{"MD", "3", "A", "S1"}, {"MD", "2", "B", "S1"}, {"MD", "1", "C", "S2"}}));
    EXPECT_EQ(deck->SideRows()->Rows(), Rows({{"SB", "2", "C", "S2"}, {"SB", "1", "B", "S1"}}));

    // The dialog's own selection has outlived the first swap: A drops to 2, and C's second copy
    // joins the main row made a moment ago.
    d->bSwap->click();
    EXPECT_EQ(deck->MainRows()->Rows(), Rows({{"MD", "2", "A", "S1"}, {"MD", "2", "B", "S1"}, {"MD", "2", "C", "S2"}}));
    // Two swaps from two windows give one announcement, both in the game log and in the table's
    // own chat.
    EXPECT_EQ(sent("Chat|Game|Red is sideboarding.|"), 1);
    EXPECT_EQ(ChatLines(*f).count("Red is sideboarding."), 1);

    // A swap that moves nothing says nothing; showing the dialog re-arms the line.
    d->hide();
    d->show();
    select(d->DeckGrid, 0);
    select(d->SBGrid, 0);
    // With no sideboard row selected the swap cannot happen, and the total stays at 1.
    d->SBGrid->selectionModel()->clearSelection();
    d->bSwap->click();
    EXPECT_EQ(sent("Chat|Game|Red is sideboarding.|"), 1);
    // The dialog is still in the same showing, so the empty click has not used up its
    // announcement; this real swap brings the total to 2.
    select(d->SBGrid, 0);
    d->bSwap->click();
    EXPECT_EQ(sent("Chat|Game|Red is sideboarding.|"), 2);
}

TEST_F(DeckPanel, SelectingARowPreviewsItsCard) {
    TDeckContents contents;
    contents.MainRows = {{"MD", "4", "Lightning Bolt", "M10"}};
    contents.SideRows = {{"SB", "2", "Pyroblast", "ZEN"}};
    deck->Assign(contents);
    // Moving the current cell is enough to set the preview. The cell is in the quantity column,
    // yet the name and set come from the whole row.
    d->DeckGrid->setCurrentIndex(d->DeckGrid->model()->index(0, 1));
    EXPECT_EQ(f->LastCardName, "Lightning Bolt");
    EXPECT_EQ(f->LastCardSet, "M10");
    // The sideboard grid feeds the same two fields, so the latest move in either grid decides what
    // they hold.
    d->SBGrid->setCurrentIndex(d->SBGrid->model()->index(0, 1));
    EXPECT_EQ(f->LastCardName, "Pyroblast");
    EXPECT_EQ(f->LastCardSet, "ZEN");
}

} // namespace
