// Deck lists pasted as text: the line scan, the rows each import gives from
// a real card database, and the commands reading the real clipboard.
#include "deckbuilder/ClipboardImport.h"
#include "deckbuilder/DeckModel.h"
#include "deckbuilder/ui/DeckBuilderWindow.h"
#include "deckbuilder/ui/Quillmarch.h"
#include "decks/DeckLimits.h"
#include "platform/ui/Prompts.h"
#include "tests/support/CardFolder.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QLabel>
#include <gtest/gtest.h>

using namespace quillmarch;

namespace {

using Rows = QList<TDeckRow>;

// The types and sets written here decide the expected rows. A card listed with "LEA, M10" comes
// out with M10, the last set, and "ONS, M10" gives M10 as well. Earth Mission has the type
// Mission, which can send it to a section of its own.
struct ImportFolder : CardFolder {
    ImportFolder() {
        cardWithSets("Lightning Bolt", "LEA, M10", "Instant");
        cardWithSets("Naturalize", "ONS, M10", "Instant");
        cardWithSets("Shock", "M10", "Instant");
        cardWithSets("Earth Mission", "PRE", "Mission");
        cardWithSets("Æther Vial", "DST", "Artifact");
        // With no Name and no Type line the card is still found as "Unnamed", but its row has an
        // empty name and goes to the main deck with set ABC.
        card("Unnamed", "Sets: ABC\n");
        // The Name field's spelling is what the row takes.
        card("Llanowar Elves", "Name: Llanowar Elves\nSets: LEA, M10\nType: Creature\n");
    }
    // The lookup is handed in as a function, so rows are built from this folder's cards without a
    // window or a clipboard. The lambda holds this, so it must not be kept longer than the folder
    // lives.
    Rows import(const char *text, TClipboardImport kind) const {
        return ClipboardRows(QString::fromUtf8(text), kind,
                             [this](const QString &name) { return DatabaseCard(game, name); });
    }
};

// The deck builder on that folder, its prompts answered by the test.
struct ImportWindow : ImportFolder {
    // The order of these members matters. The base has written its card files before the program
    // starts on the folder, prompts exists before app takes its address, and form is fetched from
    // app. Destruction runs backwards, so app is gone before the prompts and the folder it uses.
    TScriptedPrompts prompts;
    TQuillmarch app{temp.path(), &prompts};
    TForm1 *form = app.Form1();
    ImportWindow() { form->GameName = "Magic"; }
};

} // namespace

// The scan works as a character filter: digits are collected from anywhere in the line, and what
// is kept of the rest makes the name. "4 Lightning Bolt 10" thus gives the quantity "410", and
// "Lightning Bolt (M10)" gives "10" with the M stuck to the name.
TEST(ClipboardImport, LineScan) {
    const struct {
        // Quantity is text and stays empty when the line has no digit. The names show what is
        // dropped: two spaces shrink to one, a tab between words vanishes and joins them, and û is
        // lost while Æ is kept.
        const char *line, *quantity, *name;
        // A true value in letters does not need a letter: "12 -- 3" has it through the hyphens
        // kept as its name, while "42 (7)" has not, since its brackets are dropped.
        bool digit, letters;
    } cases[] = {
        {"4 Lightning Bolt", "4", "Lightning Bolt", true, true},
        {"Lightning Bolt 4", "4", "Lightning Bolt", true, true},
        {"4 Lightning Bolt 10", "410", "Lightning Bolt", true, true},
        {"4x Lightning Bolt", "4", "Lightning Bolt", true, true},
        {"1 x Fireball", "1", "Fireball", true, true},
        {"Fire // Ice", "", "Fire Ice", false, true},
        {"Lightning Bolt (M10)", "10", "Lightning BoltM", true, true},
        {"Lux Cannon", "", "LuCannon", false, true},
        {"2\tGoblin  King's-Guard,", "2", "Goblin King's-Guard,", true, true},
        {"2 Goblin\tKing", "2", "GoblinKing", true, true},
        {"Æther Vial", "", "Æther Vial", false, true},
        {"Lim-Dûl's Vault", "", "Lim-Dl's Vault", false, true},
        {"12 -- 3", "123", "--", true, true},
        {"", "", "", false, false},
        {"42 (7)", "427", "", true, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.line);
        const TClipboardLine scanned = ScanClipboardLine(QString::fromUtf8(c.line));
        EXPECT_EQ(scanned.Quantity, c.quantity);
        EXPECT_EQ(scanned.Name, QString::fromUtf8(c.name));
        EXPECT_EQ(scanned.HadDigit, c.digit);
        EXPECT_EQ(scanned.HadName, c.letters);
    }
}

// A line whose name is in the database becomes a card row, with quantity 1 if it gave none. A line
// with an unknown name becomes a comment of its cleaned text, quantity first, so "SB: 2
// Naturalize" turns into "2 SB Naturalize". Blank lines, "*** (.)" and a lone "7" leave no row.
TEST(ClipboardImport, RowsPerImport) {
    ImportFolder f;
    const struct {
        const char *what, *text;
        // The kind helps to choose the section. Earth Mission goes to MI in a whole deck, but to
        // SB once the sideboard has begun, and to MD in a main deck import.
        TClipboardImport kind;
        // An unknown name alone does not start the sideboard: after the comments "4 Lightnin Bolt"
        // and "LuCannon" the Æther Vial is still an MD row.
        Rows rows;
    } cases[] = {
        {"a comment switches to the sideboard",
         "4 Lightning Bolt\nSideboard\n2 Naturalize\n",
         TClipboardImport::WholeDeck,
         {DeckRow("MD", "4", "Lightning Bolt", "M10"), TDeckRow::Comment("Sideboard"),
          DeckRow("SB", "2", "Naturalize", "M10")}},
        {"the marker switches for the rest",
         "4 Lightning Bolt\r\nsb: 2 Naturalize\r\n3 Shock\r\n1 Earth Mission",
         TClipboardImport::WholeDeck,
         {DeckRow("MD", "4", "Lightning Bolt", "M10"), DeckRow("SB", "2", "Naturalize", "M10"),
          DeckRow("SB", "3", "Shock", "M10"), DeckRow("SB", "1", "Earth Mission", "PRE")}},
        {"capitals are no marker",
         "SB: 2 Naturalize\n1 Shock",
         TClipboardImport::WholeDeck,
         {TDeckRow::Comment("2 SB Naturalize"), DeckRow("MD", "1", "Shock", "M10")}},
        {"main deck: the marker is letters",
         "sb: 2 Naturalize\n1 Earth Mission",
         TClipboardImport::MainDeck,
         {TDeckRow::Comment("2 sb Naturalize"), DeckRow("MD", "1", "Earth Mission", "PRE")}},
        {"sideboard import",
         "4 Lightning Bolt",
         TClipboardImport::Sideboard,
         {DeckRow("SB", "4", "Lightning Bolt", "M10")}},
        {"mission by type",
         "Earth Mission\n\n*** (.)\n7",
         TClipboardImport::WholeDeck,
         {DeckRow("MI", "1", "Earth Mission", "PRE")}},
        {"misspelt, lost x, accented letter",
         "4 Lightnin Bolt\nLux Cannon\nÆther Vial\nLim-Dûl's Vault",
         TClipboardImport::WholeDeck,
         {TDeckRow::Comment("4 Lightnin Bolt"), TDeckRow::Comment("LuCannon"), DeckRow("MD", "1", "Æther Vial", "DST"),
          TDeckRow::Comment("Lim-Dl's Vault")}},
        {"letter case and the Name field",
         "2 llanowar elves\n1 Unnamed",
         TClipboardImport::WholeDeck,
         {DeckRow("MD", "2", "Llanowar Elves", "M10"), DeckRow("MD", "1", "", "ABC")}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        // Whole lists are compared, so a missing, extra or reordered row fails just as a wrong
        // field does.
        EXPECT_EQ(f.import(c.text, c.kind), c.rows);
    }
}

// One window carries the deck from step to step, so the expectations build on each other: two rows
// after the first import, four after the next two, one after the replacement.
TEST(ClipboardImport, CommandsReadTheClipboardAndAppend) {
    ImportWindow w;
    TScriptedPrompts &prompts = w.prompts;
    TForm1 *form = w.form;
    QClipboard *clipboard = QGuiApplication::clipboard();

    clipboard->setText("4 Lightning Bolt\nsb: 2 Naturalize\n");
    form->MenuItem1->trigger();
    EXPECT_EQ(form->DeckRows->Rows(),
              Rows({DeckRow("MD", "4", "Lightning Bolt", "M10"), DeckRow("SB", "2", "Naturalize", "M10")}))
        << "a new deck's empty row is filled first";
    // The label adds up quantities, not rows, and counts the sections apart.
    EXPECT_EQ(form->lbDeck->text(), "Deck: 4, Sideboard: 2");

    EXPECT_TRUE(prompts.Questions.isEmpty()) << "an empty deck loses nothing";

    // The deck in hand is not saved: each import asks whether to add to it.
    clipboard->setText("3 Shock");
    // No answer is queued for this import or the next, yet both append, so the scripted prompts
    // fall back to the answer that adds.
    form->miClipboardSideboard->trigger();
    clipboard->setText("1 Earth Mission");
    form->miClipboardMaindeck->trigger();
    EXPECT_EQ(form->DeckRows->Rows().mid(2),
              Rows({DeckRow("SB", "3", "Shock", "M10"), DeckRow("MD", "1", "Earth Mission", "PRE")}));
    // The main deck has 4 + 1 cards and the sideboard 2 + 3.
    EXPECT_EQ(form->lbDeck->text(), "Deck: 5, Sideboard: 5");
    EXPECT_EQ(prompts.Questions, QStringList({"Load Sideboard from Clipboard", "Load Main Deck from Clipboard"}));
    EXPECT_TRUE(prompts.QuestionTexts.value(0).startsWith("The deck in hand has changes that are not saved."));

    // A clipboard without a deck changes nothing and says so.
    clipboard->clear();
    form->MenuItem1->trigger();
    clipboard->setText("Hello,\nsee you at eight.\n");
    form->MenuItem1->trigger();
    EXPECT_EQ(form->DeckRows->Rows().size(), 4);
    // The filter leaves out messages that do not mention the clipboard. The two left stand in the
    // order of the triggers: the empty clipboard, then the text without a card.
    EXPECT_EQ(prompts.Messages.filter("clipboard"),
              QStringList({"The clipboard holds no text. Copy a deck list first: one card a line, as \"4 Forest\".",
                           "The clipboard holds no deck: none of its lines names a card of the Magic card database."}));
    EXPECT_EQ(prompts.Questions.size(), 2) << "nothing to add, nothing asked";
    EXPECT_TRUE(prompts.Errors.isEmpty()) << prompts.Errors.join("\n").toStdString();

    // Cancel keeps the deck; Replace starts a new deck, unsaved, of the
    // clipboard's cards alone.
    form->edDeck->setText("Burn");
    clipboard->setText("2 Naturalize");
    // The answers are used in order, Cancel for the first trigger below and No for the second.
    prompts.YesNoAnswers = {TPrompts::Answer::Cancel, TPrompts::Answer::No};
    form->MenuItem1->trigger();
    EXPECT_EQ(form->DeckRows->Rows().size(), 4);
    form->MenuItem1->trigger();
    EXPECT_EQ(form->DeckRows->Rows(), Rows({DeckRow("MD", "2", "Naturalize", "M10")}));
    // The name "Burn" belonged to the replaced deck and goes with it.
    EXPECT_EQ(form->edDeck->text(), "");
    EXPECT_EQ(form->lbDeck->text(), "Deck: 2, Sideboard: 0");
    EXPECT_TRUE(form->DeckRows->HasUnsavedChanges());
}

// A deck just loaded or saved has no unsaved changes: the import adds to it
// unasked, and the deck then has changes to save.
TEST(ClipboardImport, SavedDeckIsAddedToUnasked) {
    ImportWindow w;
    TScriptedPrompts &prompts = w.prompts;
    TForm1 *form = w.form;
    form->DeckRows->SetRows({DeckRow("MD", "4", "Lightning Bolt", "M10")});
    // Marked after SetRows, so that the row just set is the saved state the import adds to.
    form->DeckRows->MarkSaved();
    QGuiApplication::clipboard()->setText("SIDEBOARD:\n2 Shock\n");
    form->MenuItem1->trigger();
    EXPECT_TRUE(prompts.Questions.isEmpty());
    // Capitals do start the sideboard when the word is written out, unlike the short "SB:", and
    // the colon is dropped from the comment.
    EXPECT_EQ(form->DeckRows->Rows(), Rows({DeckRow("MD", "4", "Lightning Bolt", "M10"), TDeckRow::Comment("SIDEBOARD"),
                                            DeckRow("SB", "2", "Shock", "M10")}));
    EXPECT_TRUE(form->DeckRows->HasUnsavedChanges());
}

// A pasted list longer than any deck is refused as a deck file of that size
// is, before a line of it is taken apart: the deck in hand stays, and the
// reason is said. One at the limit imports.
TEST(ClipboardImport, AListLongerThanAnyDeckIsRefusedWithTheReason) {
    ImportWindow w;
    TForm1 *form = w.form;
    QClipboard *clipboard = QGuiApplication::clipboard();
    form->DeckRows->SetRows({DeckRow("MD", "4", "Lightning Bolt", "M10")});
    form->DeckRows->MarkSaved();
    const Rows kept = form->DeckRows->Rows();

    // The first text has MaxDeckRows + 1 lines, as its last break opens no further line. The
    // second reaches that count with MaxDeckRows breaks and an unended last line, so "\r\n" is one
    // break and blank lines count. The third is one line refused for its length, "1 " adding two
    // characters to MaxDeckFileBytes.
    const struct {
        QString text;
        QString reason;
    } cases[] = {
        {QString("1 Shock\n").repeated(MaxDeckRows + 1),
         QString("it holds %1 lines, more than any deck (at most %2)").arg(MaxDeckRows + 1).arg(MaxDeckRows)},
        {"3 Shock" + QString("\r\n").repeated(MaxDeckRows) + "2 Naturalize",
         QString("it holds %1 lines, more than any deck (at most %2)").arg(MaxDeckRows + 1).arg(MaxDeckRows)},
        {"1 " + QString(MaxDeckFileBytes, u'x'), QString("it holds %1 characters, more than any deck (at most %2)")
                                                     .arg(MaxDeckFileBytes + 2)
                                                     .arg(MaxDeckFileBytes)},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.reason.toStdString());
        // Cleared for each case, so the comparison below sees this import's message alone.
        w.prompts.Messages.clear();
        clipboard->setText(c.text);
        form->MenuItem1->trigger();
        EXPECT_EQ(w.prompts.Messages, QStringList({"The clipboard was not imported: " + c.reason + "."}))
            << w.prompts.Messages.join("\n").toStdString();
        EXPECT_EQ(form->DeckRows->Rows(), kept);
        EXPECT_TRUE(w.prompts.Questions.isEmpty());
    }

    // At the limit, blank lines among the cards, the list is taken.
    clipboard->setText("2 Shock" + QString("\n").repeated(MaxDeckRows - 2) + "\n1 Naturalize");
    // The breaks number MaxDeckRows - 2 + 1, which makes exactly MaxDeckRows lines; with a limit
    // of 5 that would be 4 breaks and 5 lines. Blank lines count towards the limit but give no
    // rows.
    form->MenuItem1->trigger();
    EXPECT_EQ(form->DeckRows->Rows(),
              kept + Rows({DeckRow("MD", "2", "Shock", "M10"), DeckRow("MD", "1", "Naturalize", "M10")}));
}
