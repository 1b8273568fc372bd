// Deck files past a deck's limits, in the deck builder: every crafted file
// refused by its reader with the table program's own reason, having read
// little of the file; Load Deck says why and keeps the deck being edited.
#include "deckbuilder/DeckFiles.h"
#include "deckbuilder/QuillmarchSettings.h"
#include "deckbuilder/ui/DeckBuilderWindow.h"
#include "deckbuilder/ui/Quillmarch.h"
#include "decks/DeckLimits.h"
#include "platform/IniFile.h"
#include "platform/ui/Prompts.h"
#include "support/CraftedDecks.h"
#include "support/QuillmarchKit.h"
#include "tests/support/CardFolder.h"

#include <QAction>
#include <gtest/gtest.h>

using namespace quillmarch;

TEST(DeckFileLimits, EveryCraftedDeckIsRefusedWithTheTablesReason) {
    CardFolder db;
    db.cardWithSets("Forest", "BAS");
    db.cardWithSets("Island", "BAS");
    for (const CraftedDeck &c : CraftedDeckFiles(db.temp)) {
        SCOPED_TRACE(c.Path.toStdString());
        TGridDeck deck;
        // A marker value: it is still there after the refusal only if the reader leaves the
        // caller's deck name alone.
        deck.DeckName = "kept";
        QString error;
        // The read runs inside the helper, which checks the refusal; deck and error are captured
        // by reference so that the lines below can inspect what it left in them.
        ExpectCheapRefusal(c, [&] { return ReadGridDeck(db.game, c.Path, deck, error); });
        EXPECT_TRUE(error.startsWith("The deck \"" + c.Path + "\" was not loaded: ")) << error.toStdString();
        EXPECT_TRUE(error.contains(c.Reason)) << error.toStdString();
        EXPECT_EQ(deck.DeckName, "kept");
    }
}

TEST(DeckFileLimits, LoadDeckSaysWhyAndKeepsTheDeckInHand) {
    CardFolder db;
    db.cardWithSets("Forest", "BAS");
    // Written before the program is constructed on the same folder.
    WriteQuillmarchKit(db.temp, "Magic");
    TScriptedPrompts prompts;
    TQuillmarch app{db.temp.path(), &prompts};
    TForm1 *form = app.Form1();
    form->GameName = "Magic";
    const QString good = db.write("Decks/good.deck", "MD,20,Forest,BAS\n");
    prompts.FileAnswers = {good};
    form->LoadDeck1->trigger();
    const QList<TDeckRow> rows = form->DeckRows->Rows();
    // Makes sure the good deck really loaded, since these rows are what each refusal is compared
    // with.
    ASSERT_EQ(rows.first().Name, "Forest");

    for (const CraftedDeck &c : CraftedDeckFiles(db.temp)) {
        SCOPED_TRACE(c.Path.toStdString());
        // Without this the errors would pile up over the loop and the count of one would fail at
        // the second file.
        prompts.Errors.clear();
        prompts.FileAnswers = {c.Path};
        form->LoadDeck1->trigger();
        ASSERT_EQ(prompts.Errors.size(), 1);
        EXPECT_TRUE(prompts.Errors[0].contains(c.Reason)) << prompts.Errors[0].toStdString();
        EXPECT_EQ(form->DeckRows->Rows(), rows);
        // The settings are read anew from their file for each deck, which shows that a refused
        // path does not replace the last deck loaded.
        EXPECT_EQ(ReadLastDeck(TIniFile(form->SettingsFile())), good);
    }
}
