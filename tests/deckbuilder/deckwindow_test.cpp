// The deck builder's window as a program's window: its title names the deck
// and marks unsaved changes, the File menu's shortcuts and Quit, and its
// size and place kept from one start to the next.
#include "deckbuilder/DeckModel.h"
#include "deckbuilder/QuillmarchSettings.h"
#include "deckbuilder/WindowLayout.h"
#include "deckbuilder/ui/DeckBuilderWindow.h"
#include "deckbuilder/ui/Quillmarch.h"
#include "platform/ui/Prompts.h"
#include "support/QuillmarchKit.h"
#include "tests/support/CardFolder.h"

#include <QAction>
#include <QDir>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

using namespace quillmarch;

namespace {

using A = TPrompts::Answer;

// Each test builds its own fixture: a program running on a temporary folder, whose dialogs are
// answered by scripted prompts. Tests queue the answers, act on the form's controls, then check
// the title, the files written and what the prompts recorded.
struct DeckWindow : CardFolder {
    TScriptedPrompts prompts;
    // Declared after prompts because it is given their address: members are built in this order
    // and destroyed in reverse, so the prompts outlive the program.
    std::unique_ptr<TQuillmarch> app = std::make_unique<TQuillmarch>(temp.path(), &prompts);
    // Taken once from the first program. A test that replaces app has to ask the new one for its
    // form.
    TForm1 *form = app->Form1();

    DeckWindow() {
        // The program has already been constructed by the member initializers; the kit and cards
        // are in place before GameName is set.
        WriteQuillmarchKit(temp, "Magic");
        cardWithSets("Lightning Bolt", "LEA, M10", "Instant");
        cardWithSets("Naturalize", "ONS, M10", "Instant");
        form->GameName = "Magic";
        QDir().mkpath(temp.path() + "Decks");
    }
    // The title as the window system shows it.
    QString title() const {
        // windowTitle() returns the text with Qt's "[*]" placeholder still in it, so a raw "New
        // Deck[*] - Quillmarch" reads "New Deck* - Quillmarch" when modified and loses the mark
        // otherwise.
        QString shown = form->windowTitle();
        return shown.replace("[*]", form->isWindowModified() ? "*" : "");
    }
    void addBolt() {
        form->DBSelection = "Lightning Bolt";
        form->SetSelection = "M10";
        form->bAddCard->click();
    }
};

} // namespace

TEST(DeckWindow, TitleNamesTheDeckAndMarksUnsavedChanges) {
    DeckWindow w;
    const QString decks = w.temp.path() + "Decks/";
    EXPECT_EQ(w.title(), "New Deck - Quillmarch");
    w.addBolt();
    EXPECT_EQ(w.title(), "New Deck* - Quillmarch");

    // A .cod deck's own name; saved as .deck, the name goes with it.
    w.temp.write("Decks/Burn.cod", "<cockatrice_deck><deckname>Fire</deckname><zone name=\"main\">"
                                   "<card number=\"4\" name=\"Lightning Bolt\"/></zone></cockatrice_deck>");
    // The Bolt just added is unsaved, so loading asks first; No drops it and lets the load go on.
    w.prompts.YesNoAnswers = {A::No};
    w.prompts.FileAnswers = {decks + "Burn.cod"};
    w.form->LoadDeck1->trigger();
    EXPECT_EQ(w.title(), "Fire (Burn.cod) - Quillmarch");
    // Answered without an extension; the save adds ".deck".
    w.prompts.FileAnswers = {decks + "Burn"};
    w.form->SaveDeck1->trigger();
    EXPECT_EQ(w.prompts.FileStarts.last(), decks + "Burn.deck") << "Save asks where the first time";
    EXPECT_EQ(w.title(), "Fire (Burn.deck) - Quillmarch");
    // The .cod row names no set, yet the saved row has LEA, the first of the sets the fixture gave
    // this card.
    EXPECT_EQ(w.temp.read("Decks/Burn.deck"), "CM,//,\"NAME: Fire\",//\nMD,4,\"Lightning Bolt\",LEA\n");

    // A new name is a change, saved in place; the name box shows it again
    // when the file loads.
    w.form->edDeck->setText("Firestorm");
    EXPECT_EQ(w.title(), "Firestorm* (Burn.deck) - Quillmarch");
    const int dialogs = w.prompts.FileStarts.size();
    w.form->SaveDeck1->trigger();
    EXPECT_EQ(w.prompts.FileStarts.size(), dialogs) << "the deck's own file is saved without a dialog";
    EXPECT_EQ(w.title(), "Firestorm (Burn.deck) - Quillmarch");
    // No answer is queued here, since the save above left nothing to ask about.
    w.form->NewDeck1->trigger();
    EXPECT_EQ(w.title(), "New Deck - Quillmarch");
    w.prompts.FileAnswers = {decks + "Burn.deck"};
    w.form->LoadDeck1->trigger();
    EXPECT_EQ(w.form->edDeck->text(), "Firestorm");
    EXPECT_EQ(w.form->DeckRows->Rows(), QList<TDeckRow>({DeckRow("MD", "4", "Lightning Bolt", "LEA")}));

    // An unnamed deck shows its file's name; an edit undone is no change.
    w.form->edDeck->clear();
    w.prompts.FileAnswers = {decks + "Plain"};
    w.form->SaveDeckAs1->trigger();
    EXPECT_EQ(w.title(), "Plain.deck - Quillmarch");
    w.addBolt();
    EXPECT_EQ(w.title(), "Plain.deck* - Quillmarch");
    // The mark follows the deck's content, not the fact that it was edited: taking the added Bolt
    // out and emptying the name again brings back the saved state.
    w.form->bRemoveCard->click();
    w.form->edDeck->setText("x");
    w.form->edDeck->clear();
    EXPECT_EQ(w.title(), "Plain.deck - Quillmarch");
    EXPECT_TRUE(w.prompts.Errors.isEmpty()) << w.prompts.Errors.join('\n').toStdString();
}

TEST(DeckWindow, FileMenuShortcutsAndQuit) {
    DeckWindow w;
    const struct {
        QAction *action;
        QKeySequence keys;
    } shortcuts[] = {
        {w.form->NewDeck1, QKeySequence("Ctrl+N")},      {w.form->LoadDeck1, QKeySequence("Ctrl+O")},
        {w.form->SaveDeck1, QKeySequence("Ctrl+S")},     {w.form->SaveDeckAs1, QKeySequence("Ctrl+Shift+S")},
        {w.form->Quit1, QKeySequence("Ctrl+Q")},         {w.form->SideboardCard1, QKeySequence("Ctrl+B")},
        {w.form->AddCard1, QKeySequence(Qt::Key_Insert)}};
    // Qt triggers neither action when two enabled ones share a key in the same window, so a
    // duplicate would disable both.
    QList<QKeySequence> seen;
    for (const auto &s : shortcuts) {
        EXPECT_EQ(s.action->shortcut(), s.keys) << s.action->text().toStdString();
        EXPECT_FALSE(seen.contains(s.keys)) << "one action per key";
        seen.append(s.keys);
    }
    EXPECT_EQ(w.form->Load1->actions().last(), w.form->Quit1);
    EXPECT_EQ(w.form->Quit1->text(), "Quit");

    // The keys themselves, in the shown window.
    w.app->Show();
    w.form->activateWindow();
    // Shortcuts are only matched in an active window, so the key clicks below would do nothing
    // without this wait.
    ASSERT_TRUE(QTest::qWaitForWindowActive(w.form));
    w.addBolt();
    // The deck has no file yet, so Ctrl+S opens the file dialog, which takes this answer.
    w.prompts.FileAnswers = {w.temp.path() + "Decks/Keys"};
    QTest::keyClick(w.form, Qt::Key_S, Qt::ControlModifier);
    EXPECT_EQ(w.temp.read("Decks/Keys.deck"), "MD,1,\"Lightning Bolt\",M10\n");

    // Quit asks about unsaved changes as closing does: Cancel stays.
    w.addBolt();
    // Cancel answers the Ctrl+Q below, No the later trigger of Quit1, which drops the second Bolt;
    // the file keeps its count of 1.
    w.prompts.YesNoAnswers = {A::Cancel, A::No};
    QTest::keyClick(w.form, Qt::Key_Q, Qt::ControlModifier);
    EXPECT_TRUE(w.form->isVisible());
    EXPECT_EQ(w.prompts.Questions, QStringList({"Unsaved Changes"}));
    w.form->Quit1->trigger();
    EXPECT_FALSE(w.form->isVisible());
    EXPECT_EQ(w.temp.read("Decks/Keys.deck"), "MD,1,\"Lightning Bolt\",M10\n") << "discarded";
}

TEST(DeckWindow, SizeAndPlaceAreKept) {
    DeckWindow w;
    w.app->Show();
    SettleEvents();
    // What the window needs above the central widget's height. Adding it to 520 leaves the central
    // widget exactly 520 high.
    const int menu = w.form->height() - w.form->centralWidget()->height();
    w.form->move(40, 30);
    w.form->resize(700, 520 + menu);
    SettleEvents();
    ASSERT_EQ(w.form->centralWidget()->size(), QSize(700, 520));
    // pos() counts the window frame and size() does not, matching what move() and resize() take.
    const QRect kept(w.form->pos(), w.form->size());
    ASSERT_TRUE(w.form->close());
    EXPECT_EQ(ReadWindowPlace(TIniFile(w.form->SettingsFile())), kept);

    // The new program is constructed before the old one is destroyed; the place is already on disk
    // because the window was closed above.
    w.app = std::make_unique<TQuillmarch>(w.temp.path(), &w.prompts);
    TForm1 *again = w.app->Form1();
    w.app->Show();
    SettleEvents();
    EXPECT_EQ(again->pos(), kept.topLeft());
    EXPECT_EQ(again->size(), kept.size());
    EXPECT_EQ(again->centralWidget()->size(), QSize(700, 520));
    EXPECT_EQ(again->DatabaseGrid->height(), 520 - 205) << "laid out for the kept height";
}

// A kept place is used where it is still on a screen: shrunk to the screen,
// moved onto it, never below the least size; none kept, none used.
TEST(DeckWindow, KeptPlaceStaysOnTheScreens) {
    const QList<QRect> two = {QRect(0, 0, 1920, 1080), QRect(1920, 0, 1280, 1024)};
    const QSize least(634, 400);
    // Worked through: x 1800 to 2500 has 120 pixels on the first screen and 580 on the second, so
    // it moves to x 1920. A place off both screens goes to the first one's bottom right corner:
    // 1920 - 700 = 1220 and 1080 - 500 = 580.
    const struct {
        const char *what;
        QRect stored;
        QRect placed;
    } cases[] = {
        {"as kept", {100, 80, 800, 600}, {100, 80, 800, 600}},
        {"on the second screen", {2000, 100, 700, 500}, {2000, 100, 700, 500}},
        {"across both: the one it covers most", {1800, 50, 700, 500}, {1920, 50, 700, 500}},
        {"larger than its screen", {2000, 0, 1500, 1200}, {1920, 0, 1280, 1024}},
        {"below the least size", {10, 10, 300, 200}, {10, 10, 634, 400}},
        {"off every screen", {5000, 5000, 700, 500}, {1220, 580, 700, 500}},
        {"above and left of the screen", {-300, -50, 700, 500}, {0, 0, 700, 500}},
        {"nothing kept", {}, {}},
    };
    for (const auto &c : cases)
        EXPECT_EQ(PlaceKeptWindow(c.stored, two, least), c.placed) << c.what;
    // With no screens even a usable place gives the null rectangle, the same result as when
    // nothing was kept.
    EXPECT_EQ(PlaceKeptWindow({100, 80, 800, 600}, {}, least), QRect());
}
