// The deck builder's window editing its deck: buttons, prompts, the grid's
// selection and keys, and the deck file commands on real files.
#include "deckbuilder/DeckModel.h"
#include "deckbuilder/QuillmarchSettings.h"
#include "deckbuilder/ui/CardSlot.h"
#include "deckbuilder/ui/DeckBuilderWindow.h"
#include "deckbuilder/ui/Quillmarch.h"
#include "platform/ui/Prompts.h"
#include "support/QuillmarchKit.h"
#include "tests/support/CardFolder.h"

#include <QAbstractItemView>
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTableView>
#include <QTest>
#include <gtest/gtest.h>

using namespace quillmarch;

namespace {

using Rows = QList<TDeckRow>;

struct Window : CardFolder {
    TScriptedPrompts prompts;
    TQuillmarch app{temp.path(), &prompts};
    TForm1 *form = app.Form1();

    Window() {
        WriteQuillmarchKit(temp, "Magic");
        cardWithSets("Lightning Bolt", "LEA, M10", "Instant");
        cardWithSets("Earth Mission", "PRE", "Mission");
        form->GameName = "Magic";
    }
    void select(const char *card, const char *set) {
        form->DBSelection = card;
        form->SetSelection = set;
    }
    // Holds Shift the way a key press reports it.
    void withShift(const std::function<void()> &action) {
        QTest::keyPress(form->DeckGrid, Qt::Key_Shift, Qt::ShiftModifier);
        action();
        QTest::keyRelease(form->DeckGrid, Qt::Key_Shift);
    }
    Rows rows() const { return form->DeckRows->Rows(); }
    QString totals() const { return form->lbDeck->text(); }
};

} // namespace

TEST(DeckGrid, AddButtonsPromptsAndErrors) {
    Window w;
    w.select("Lightning Bolt", "M10");
    w.form->bAddCard->click();
    w.form->bAddCard->click();
    EXPECT_EQ(w.rows(), Rows({DeckRow("MD", "2", "Lightning Bolt", "M10")}));
    EXPECT_EQ(w.totals(), "Deck: 2, Sideboard: 0");
    EXPECT_EQ(w.form->DeckGrid->currentIndex(), w.form->DeckRows->index(0, 2));

    w.select("Earth Mission", "PRE");
    w.prompts.InputAnswers = {"3", "\x1b", "abc", "0"};
    w.withShift([&] {
        w.form->bAddCard->click(); // 3
        w.form->bAddCard->click(); // cancelled
        w.form->bAddFour->click(); // not a number
        w.form->bAddFour->click(); // 0
    });
    EXPECT_EQ(w.prompts.Questions, QStringList({"Add Cards", "Add Cards", "Add Cards", "Add Cards"}));
    EXPECT_EQ(w.rows(),
              Rows({DeckRow("MD", "2", "Lightning Bolt", "M10"), DeckRow("MI", "3", "Earth Mission", "PRE")}));
    ASSERT_EQ(w.prompts.Errors.size(), 1);
    EXPECT_TRUE(w.prompts.Errors[0].contains("abc")) << w.prompts.Errors[0].toStdString();
    EXPECT_FALSE(w.form->Adding);

    w.form->bAddFour->click(); // no Shift: four, as a separate MD row
    w.form->bSideboardCard->click();
    w.form->SideboardCard1->trigger();
    EXPECT_EQ(w.rows().mid(2),
              Rows({DeckRow("MD", "4", "Earth Mission", "PRE"), DeckRow("SB", "2", "Earth Mission", "PRE")}));
    EXPECT_EQ(w.totals(), "Deck: 6, Sideboard: 2");

    w.select("", "");
    w.form->bAddCard->click();
    EXPECT_EQ(w.rows().size(), 4) << "nothing selected, nothing added";
}

TEST(DeckGrid, SelectingRemovingAndMovingRows) {
    Window w;
    for (int i = 0; i < 3; ++i) // the card list is filled from the index
        QCoreApplication::processEvents();
    w.form->DeckRows->SetRows({DeckRow("MD", "2", "A", "X"), DeckRow("MD", "1", "Lightning Bolt", "LEA"),
                               DeckRow("SB", "3", "C", "Z"), DeckRow("MD", "1", "D", "W")});
    // Selecting a deck row selects its card and printing, then draws it.
    w.form->DeckGrid->setCurrentIndex(w.form->DeckRows->index(1, 0));
    EXPECT_EQ(w.form->DKSelection, 1);
    EXPECT_EQ(w.form->DBSelection, "Lightning Bolt");
    EXPECT_EQ(w.form->SetSelection, "LEA");
    w.form->DisplayTimerTimer();
    w.form->DisplayTimerTimer();
    EXPECT_EQ(w.form->BGRAVirtualScreen->Card(), "Lightning Bolt");
    EXPECT_EQ(w.form->BGRAVirtualScreen->CardSet(), "LEA");

    // A press on the grid first sends the card list back to its find box's row.
    w.form->edDatabase->setText("ea");
    QTest::mousePress(w.form->DeckGrid->viewport(), Qt::LeftButton, {}, QPoint(5, 140));
    EXPECT_EQ(w.form->DatabaseGrid->currentIndex().data().toString(), "Earth Mission");
    w.form->edDatabase->clear();

    // Add moves the highlight without changing the remembered row.
    w.select("Lightning Bolt", "M10");
    w.form->bAddCard->click();
    EXPECT_EQ(w.form->DeckGrid->currentIndex().row(), 4);
    EXPECT_EQ(w.form->DKSelection, 1);
    w.form->bRemoveAll->click();
    EXPECT_EQ(w.rows(), Rows({DeckRow("MD", "2", "A", "X"), DeckRow("SB", "3", "C", "Z"), DeckRow("MD", "1", "D", "W"),
                              DeckRow("MD", "1", "Lightning Bolt", "M10")}))
        << "the row selected before Add is removed";

    // Remove acts on the current row.
    w.form->DeckGrid->setCurrentIndex(w.form->DeckRows->index(1, 0));
    w.form->bRemoveCard->click();
    EXPECT_EQ(w.form->DeckRows->Row(1).Quantity, "2");
    EXPECT_EQ(w.totals(), "Deck: 4, Sideboard: 2");

    // Ctrl+Up in the grid moves the row exactly one place, and again.
    for (int i = 0; i < 3; ++i) // the queued index build runs first
        QCoreApplication::processEvents();
    w.form->show();
    w.form->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(w.form));
    QApplication::setActiveWindow(w.form); // offscreen activates the window, not the widget
    w.form->DeckGrid->setFocus();
    w.form->DeckGrid->setCurrentIndex(w.form->DeckRows->index(3, 0));
    QTest::keyClick(w.form->DeckGrid, Qt::Key_Up, Qt::ControlModifier);
    EXPECT_EQ(w.form->DeckRows->Row(2).Name, "Lightning Bolt");
    EXPECT_EQ(w.form->DeckGrid->currentIndex().row(), 2);
    EXPECT_EQ(w.form->DKSelection, 2);
    QTest::keyClick(w.form->DeckGrid, Qt::Key_Up, Qt::ControlModifier);
    EXPECT_EQ(w.form->DeckRows->Row(1).Name, "Lightning Bolt");
    w.form->dpMoveDown->trigger();
    EXPECT_EQ(w.form->DeckRows->Row(2).Name, "Lightning Bolt");
    w.form->DeckGrid->setCurrentIndex(w.form->DeckRows->index(0, 0));
    w.form->MoveUp1->trigger();
    EXPECT_EQ(w.form->DeckRows->Row(0).Name, "A") << "row 0 does not move up";

    // Escape presses Sideboard, but only abandons a cell edit.
    w.select("Earth Mission", "PRE");
    QTest::keyClick(w.form->DeckGrid, Qt::Key_Escape);
    EXPECT_EQ(w.rows().last(), DeckRow("SB", "1", "Earth Mission", "PRE"));
    w.form->DeckRows->RemoveRowAt(w.form->DeckRows->rowCount() - 1);
    w.form->DeckGrid->setCurrentIndex(w.form->DeckRows->index(0, 2));
    w.form->DeckGrid->edit(w.form->DeckGrid->currentIndex());
    QLineEdit *editor = w.form->DeckGrid->viewport()->findChild<QLineEdit *>();
    ASSERT_TRUE(editor);
    ASSERT_EQ(QApplication::focusWidget(), editor);
    QTest::keyClicks(editor, "zz");
    QTest::keyClick(editor, Qt::Key_Escape);
    QCoreApplication::processEvents();
    EXPECT_FALSE(w.form->DeckGrid->viewport()->isAncestorOf(QApplication::focusWidget()));
    EXPECT_EQ(w.rows().size(), 4);
    EXPECT_EQ(w.form->DeckRows->Row(0).Name, "A");

    // Comments are not counted; New Deck (its changes discarded) empties the
    // deck and its name.
    w.prompts.InputAnswers = {"Burn plan", ""};
    w.form->bComment->click();
    w.form->bComment->click();
    EXPECT_EQ(w.rows().last(), TDeckRow::Comment("Burn plan"));
    EXPECT_EQ(w.rows().size(), 5);
    w.form->edDeck->setText("Burn");
    w.prompts.YesNoAnswers = {TPrompts::Answer::No};
    w.form->NewDeck1->trigger();
    EXPECT_EQ(w.prompts.Questions.last(), "Unsaved Changes");
    EXPECT_EQ(w.rows(), Rows({TDeckRow()}));
    EXPECT_EQ(w.form->edDeck->text(), "");
    EXPECT_EQ(w.totals(), "Deck: 0, Sideboard: 0");
}

TEST(DeckGrid, LoadSaveAndExport) {
    Window w;
    const Rows deck = {DeckRow("MD", "4", "Lightning Bolt", "M10"), TDeckRow::Comment("Check mana"),
                       DeckRow("SB", "2", "Naturalize", "M10")};
    w.form->DeckRows->SetRows(deck);
    const QString base = w.temp.path() + "Decks/Burn";
    QDir().mkpath(w.temp.path() + "Decks");

    w.prompts.FileAnswers = {base, base + ".csv", ""};
    w.form->SaveDeck1->trigger();
    w.form->ExportDeck1->trigger();
    w.form->SaveDeckAs1->trigger(); // cancelled
    const QByteArray saved = "MD,4,\"Lightning Bolt\",M10\nCM,//,\"Check mana\",//\nSB,2,Naturalize,M10\n";
    EXPECT_EQ(w.temp.read("Decks/Burn.deck"), saved);
    // The export's first row names its columns for a spreadsheet.
    EXPECT_EQ(w.temp.read("Decks/Burn.csv"), "Zone,Quantity,Card,Set\n" + saved);

    // Overwrite asks, naming the file; No leaves the file, Yes replaces it.
    w.form->DeckRows->SetRows({DeckRow("MD", "1", "Shock", "M10")});
    w.prompts.FileAnswers = {base + ".deck", base};
    w.prompts.YesNoAnswers = {TPrompts::Answer::No, TPrompts::Answer::Yes};
    w.form->SaveDeckAs1->trigger();
    EXPECT_EQ(w.temp.read("Decks/Burn.deck"), saved);
    w.form->SaveDeckAs1->trigger();
    EXPECT_EQ(w.temp.read("Decks/Burn.deck"), "MD,1,Shock,M10\n");
    EXPECT_EQ(w.prompts.Questions, QStringList({"File already exists.", "File already exists."}));
    EXPECT_EQ(w.prompts.QuestionTexts.value(0), "\"Burn.deck\" already exists in " +
                                                    QDir::toNativeSeparators(w.temp.path() + "Decks") +
                                                    ". Overwrite it?");

    // Loading replaces the deck and records the path; a file that cannot be
    // read, or no reader takes (the export), is reported and the deck stays.
    w.temp.write("Decks/Broken.cod", "<cockatrice_deck><zone");
    w.prompts.FileAnswers = {base + ".csv.deck", w.temp.path() + "Decks/Broken.cod", base + ".csv", ""};
    QFile::copy(base + ".csv", base + ".csv.deck");
    w.form->LoadDeck1->trigger();
    EXPECT_EQ(w.rows(), deck);
    EXPECT_EQ(w.totals(), "Deck: 4, Sideboard: 2");
    const QString lastDeck = base + ".csv.deck";
    TIniFile ini(w.form->SettingsFile());
    EXPECT_EQ(ini.ReadString("Settings", "LastDeck", ""), lastDeck);
    w.form->LoadDeck1->trigger();
    w.form->LoadDeck1->trigger();
    w.form->LoadDeck1->trigger(); // cancelled
    EXPECT_EQ(w.rows(), deck);
    EXPECT_EQ(w.prompts.Errors.size(), 2);
    EXPECT_EQ(ini.ReadString("Settings", "LastDeck", ""), lastDeck);
}

// New Deck, Load Deck and closing the window ask before unsaved rows go:
// Cancel keeps them, Discard lets them go, Save writes them first.
TEST(DeckGrid, UnsavedChangesAreAskedBeforeTheyGo) {
    using A = TPrompts::Answer;
    Window w;
    w.form->show();
    const QString decks = w.temp.path() + "Decks/";
    QDir().mkpath(decks);
    const Rows burn = {DeckRow("MD", "4", "Lightning Bolt", "M10")};

    // The empty deck has nothing to lose.
    w.form->NewDeck1->trigger();
    EXPECT_TRUE(w.prompts.Questions.isEmpty());

    // Cancel keeps the rows, whatever was about to replace them; no dialog follows.
    w.form->DeckRows->SetRows(burn);
    w.prompts.YesNoAnswers = {A::Cancel, A::Cancel, A::Cancel};
    w.form->NewDeck1->trigger();
    w.form->LoadDeck1->trigger();
    EXPECT_FALSE(w.form->close());
    EXPECT_TRUE(w.form->isVisible());
    EXPECT_EQ(w.rows(), burn);
    EXPECT_EQ(w.prompts.Questions, QStringList(3, "Unsaved Changes"));
    EXPECT_TRUE(w.prompts.FileStarts.isEmpty());

    // Save with no file yet is Save Deck: its dialog cancelled keeps the deck,
    // a name given writes it before the new deck comes.
    w.prompts.YesNoAnswers = {A::Yes, A::Yes};
    w.prompts.FileAnswers = {"", decks + "Burn"};
    w.form->NewDeck1->trigger();
    EXPECT_EQ(w.rows(), burn);
    w.form->NewDeck1->trigger();
    EXPECT_EQ(w.temp.read("Decks/Burn.deck"), "MD,4,\"Lightning Bolt\",M10\n");
    EXPECT_EQ(w.rows(), Rows({TDeckRow()}));

    // A change undone by hand is no change.
    w.prompts.Questions.clear();
    w.prompts.FileAnswers = {decks + "Burn.deck"};
    w.form->LoadDeck1->trigger();
    w.select("Lightning Bolt", "M10");
    w.form->bAddCard->click();
    w.form->bRemoveCard->click();
    EXPECT_EQ(w.rows(), burn);
    w.form->NewDeck1->trigger();
    EXPECT_TRUE(w.prompts.Questions.isEmpty());

    // An export is no save; Save with the .deck in hand writes that file
    // again without a dialog. The loaded deck's notes come in one message.
    w.prompts.FileAnswers = {decks + "Burn.deck"};
    w.form->LoadDeck1->trigger();
    w.form->bAddCard->click();
    w.prompts.FileAnswers = {decks + "Burn.csv"};
    w.form->ExportDeck1->trigger();
    w.temp.write("Decks/Other.mwDeck", "1 [M10] Lightning Bolt\n2 Nope\n3 Gone\n");
    w.prompts.YesNoAnswers = {A::Yes};
    w.prompts.FileAnswers = {decks + "Other.mwDeck"};
    w.prompts.Messages.clear();
    w.form->LoadDeck1->trigger();
    EXPECT_EQ(w.temp.read("Decks/Burn.deck"), "MD,5,\"Lightning Bolt\",M10\n");
    EXPECT_EQ(w.prompts.Questions, QStringList({"Unsaved Changes"}));
    EXPECT_EQ(w.rows(), Rows({DeckRow("MD", "1", "Lightning Bolt", "M10"), TDeckRow::Comment("Nope"),
                              TDeckRow::Comment("Gone")}));
    EXPECT_EQ(w.prompts.Messages,
              QStringList({"Other.mwDeck: 2 cards are not in the Magic card database (\"Nope\", \"Gone\"); they were "
                           "kept as comment rows, not as cards."}));

    // Discard: the window closes and nothing is written.
    w.form->bAddCard->click();
    w.prompts.YesNoAnswers = {A::No};
    EXPECT_TRUE(w.form->close());
    EXPECT_FALSE(w.form->isVisible());
    EXPECT_EQ(w.prompts.Questions.size(), 2);
    EXPECT_FALSE(w.temp.exists("Decks/Other.deck"));
}

TEST(DeckGrid, DeckDialogsStartInTheDecksFolder) {
    Window w;
    const QString decks = w.temp.path() + "Games/Magic/Decks/";
    QDir().mkpath(decks);
    w.form->DeckRows->SetRows({DeckRow("MD", "1", "Shock", "M10")});
    // No deck yet: the game's Decks folder, no file name proposed (the rows
    // not saved yet are kept, unsaved, when Load is cancelled).
    w.prompts.YesNoAnswers = {TPrompts::Answer::No};
    w.prompts.FileAnswers = {"", "", decks + "Burn"};
    w.form->LoadDeck1->trigger();
    w.form->ExportDeck1->trigger();
    w.form->SaveDeck1->trigger();
    // Saved: Save As proposes the deck's file, Export its name as .csv, Load its folder.
    w.prompts.FileAnswers = {"", "", ""};
    w.form->SaveDeckAs1->trigger();
    w.form->ExportDeck1->trigger();
    w.form->LoadDeck1->trigger();
    // A deck loaded from elsewhere moves them there; a new deck keeps that folder
    // (the last deck's) but proposes no name.
    const QString other = w.temp.path() + "Elsewhere/";
    QDir().mkpath(other);
    QFile::copy(decks + "Burn.deck", other + "Red.deck");
    w.prompts.FileAnswers = {other + "Red.deck", "", ""};
    w.form->LoadDeck1->trigger();
    w.form->SaveDeckAs1->trigger();
    w.form->NewDeck1->trigger();
    w.form->SaveDeck1->trigger();
    EXPECT_EQ(w.prompts.FileStarts, QStringList({decks, decks, decks, decks + "Burn.deck", decks + "Burn.csv", decks,
                                                 decks, other + "Red.deck", other}));
    EXPECT_TRUE(w.prompts.Errors.isEmpty());
}

TEST(DeckGrid, EscapeThatClosesAListOrAnEditorAddsNothing) {
    Window w;
    w.app.Show();
    for (int i = 0; i < 3; ++i)
        QCoreApplication::processEvents();
    w.select("Lightning Bolt", "LEA");
    const Rows empty = w.rows();

    // A filter row's drop-down list closed with Escape.
    QComboBox *field = w.form->FieldList.value(1); // the first row (0 is the template)
    ASSERT_NE(field, nullptr);
    field->showPopup();
    ASSERT_TRUE(field->view()->isVisible());
    QTest::keyClick(field->view(), Qt::Key_Escape);
    EXPECT_FALSE(field->view()->isVisible());
    EXPECT_EQ(w.rows(), empty);

    // A deck cell's editor abandoned with Escape.
    w.form->DeckRows->SetRows({DeckRow("MD", "1", "Shock", "M10")});
    QTableView *grid = w.form->DeckGrid;
    grid->edit(grid->model()->index(0, 2));
    QLineEdit *editor = grid->viewport()->findChild<QLineEdit *>();
    ASSERT_NE(editor, nullptr);
    editor->setText("Changed");
    QTest::keyClick(editor, Qt::Key_Escape);
    EXPECT_EQ(w.rows(), Rows({DeckRow("MD", "1", "Shock", "M10")}));

    // Escape that no control takes presses Sideboard.
    QTest::keyClick(w.form->DatabaseGrid, Qt::Key_Escape);
    EXPECT_EQ(w.rows(), Rows({DeckRow("MD", "1", "Shock", "M10"), DeckRow("SB", "1", "Lightning Bolt", "LEA")}));
}
