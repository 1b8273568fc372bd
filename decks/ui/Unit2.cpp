/*
 * Builds the New Game dialog, empties a loopback address when the dialog is shown, and on Play
 * reveals the table's menus, clears leftovers of the previous view and hides itself. Only the
 * solitaire choice also runs InitializeAll, and does so before the rest.
 */
#include "Unit2.h"

#include "decks/DeckRowsModel.h"

#include "core/ui/Instance.h"
#include "core/ui/MainUnit.h"

#include <QAction>
#include <QLineEdit>
#include <QMenu>
#include <QRadioButton>
#include <QShowEvent>

TForm2::TForm2(TInstance &app) : TForm(app, "Form2", "New Game", 640, 480) {
    // Stays above the table window it belongs to.
    setWindowFlag(Qt::WindowStaysOnTopHint);
    LoadedDeck = new TLoadedDeck(this);
    BuildConnectionPanel();
}

void TForm2::showEvent(QShowEvent *event) {
    TForm::showEvent(event);
    // Spontaneous show events come from the window system, for example on restoring a minimised
    // window, and must not run FormShow again.
    if (!event->spontaneous())
        App.Form1->Guarded([this] { FormShow(); });
}

void TForm2::FormShow() {
    if (ebIP->text() == "127.0.0.1")
        ebIP->clear();
}

void TForm2::bPlayClick() {
    TForm1 &f = *App.Form1;
    // Playing alone starts from an empty table.
    if (rbSolitaire->isChecked())
        f.InitializeAll();
    f.Action1->menuAction()->setVisible(true);
    f.View1->menuAction()->setVisible(true);
    f.Show1->menuAction()->setVisible(true);
    f.Connection1->menuAction()->setVisible(true);
    f.ViewingLoadedGame = false;
    f.TurnShape->hide();
    f.MorphList.clear();
    hide();
}
