// The lobby's deck buttons act on the deck the New Game dialog shows.
#include "core/ui/Instance.h"
#include "core/ui/MainUnit.h"
#include "decks/DeckRowsModel.h"
#include "gamesetup/ui/NewGameDialog.h"
#include "lobby/ui/ircChat.h"
#include "support/DeckFileWriters.h"
#include "support/TwoTables.h"

#include <QItemSelectionModel>
#include <QLabel>
#include <QPushButton>
#include <QTableView>
#include <gtest/gtest.h>

namespace {

// Puts three cards and their expansion into the game's database folder, so that the names in the
// sample deck are known cards of set M10.
struct LobbyDeck : OneTableTest {
    void SetUp() override {
        OneTableTest::SetUp();
        for (const char *name : {"Lightning Bolt", "Mountain", "Pyroblast"})
            folder.write(QString("Games/Magic/Database/") + name + ".card",
                         QByteArray("Name: ") + name + "\nSets: M10\nType: Instant\n");
        folder.write("Games/Magic/Expansions/Expansions.txt", "M10 a\n");
    }
    // Joins the count and name columns into text such as "4 Lightning Bolt", so a whole grid can
    // be compared as one list.
    static QStringList shown(QTableView *view) {
        QStringList out;
        for (int r = 0; r < view->model()->rowCount(); ++r) {
            const QString row =
                view->model()->index(r, 1).data().toString() + " " + view->model()->index(r, 2).data().toString();
            if (!row.startsWith("//")) // the file's comment lines
                out.append(row);
        }
        return out;
    }
    // Gives the row in the model, comment lines included, so it can differ from the place in
    // shown(). A name that is missing gives -1, which makes an invalid index.
    static int rowOf(QTableView *view, const QString &name) {
        for (int r = 0; r < view->model()->rowCount(); ++r)
            if (view->model()->index(r, 2).data().toString() == name)
                return r;
        return -1;
    }
};

} // namespace

TEST_F(LobbyDeck, LoadButtonsAndSwapWorkOnTheSharedDeck) {
    TxmppChatForm &l = *app->xmppChatForm;
    const QString path = folder.write("Games/Magic/Decks/red.mwDeck",
                                      SampleMagicWorkstationDeck("Red Burn", {{4, "Lightning Bolt", "M10", false, 1},
                                                                              {1, "Mountain", "M10", false, 1},
                                                                              {2, "Pyroblast", "M10", true, 1}}));
    // Both "Load Deck" buttons load; a cancelled dialog keeps the deck.
    for (QPushButton *button : {l.bLoadDeck, l.bGamesLoadDeck}) {
        // The answer has to be in place before the click, as the button asks for the file at once.
        // It is set anew for each button.
        prompts.FileAnswers = QStringList{path};
        button->click();
        EXPECT_EQ(shown(l.DeckGrid), (QStringList{"4 Lightning Bolt", "1 Mountain"}));
        // The New Game dialog's grid must show the same cards: loading in the lobby changes the
        // one deck behind both.
        EXPECT_EQ(shown(app->Form2->DeckGrid), shown(l.DeckGrid));
        // The true flag in the sample deck puts Pyroblast in the sideboard and keeps it out of the
        // main grid.
        EXPECT_EQ(shown(l.SBGrid), QStringList{"2 Pyroblast"});
        EXPECT_FALSE(l.lbDeckName->text().contains("not currently loaded")) << l.lbDeckName->text().toStdString();
    }
    // A null string stands for a file dialog that was cancelled.
    prompts.FileAnswers = QStringList{QString()};
    l.bLoadDeck->click();
    EXPECT_EQ(shown(l.DeckGrid), (QStringList{"4 Lightning Bolt", "1 Mountain"}));

    // Swap Card trades the lobby's selected rows.
    l.DeckGrid->selectionModel()->select(l.DeckGrid->model()->index(rowOf(l.DeckGrid, "Mountain"), 0),
                                         QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    // The swap takes one selected row from each grid, so both selections must be made before the
    // click.
    l.SBGrid->selectionModel()->select(l.SBGrid->model()->index(rowOf(l.SBGrid, "Pyroblast"), 0),
                                       QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    l.bSwap->click();
    // One copy changes sides, not the whole row: of "2 Pyroblast" one goes to the deck, and the
    // single Mountain takes its place in the sideboard.
    EXPECT_TRUE(shown(l.DeckGrid).contains("1 Pyroblast")) << shown(l.DeckGrid).join(',').toStdString();
    EXPECT_TRUE(shown(l.SBGrid).contains("1 Mountain")) << shown(l.SBGrid).join(',').toStdString();
}
