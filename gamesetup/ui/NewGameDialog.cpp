#include "NewGameDialog.h"

#include "decks/DeckRowsModel.h"

#include "core/Strings.h"
#include "core/ui/Instance.h"
#include "core/ui/MainUnit.h"
#include "platform/IniFile.h"

#include <QFileInfo>
#include <QLineEdit>
#include <QShowEvent>
#include <QTimer>

TForm2::TForm2(TInstance &app) : TForm(app, "Form2", "New Game", 640, 480) {
    // Stays above the table window it belongs to.
    setWindowFlag(Qt::WindowStaysOnTopHint);
    LoadedDeck = new TLoadedDeck(this);
    BuildDeckPanel();
    BuildConnectionPanel();
}

void TForm2::showEvent(QShowEvent *event) {
    TForm::showEvent(event);
    if (!event->spontaneous())
        App.Form1->Guarded([this] { FormShow(); });
    ShowPlayers();
    PlayersClock->start();
}

void TForm2::hideEvent(QHideEvent *event) {
    PlayersClock->stop();
    TForm::hideEvent(event);
}

void TForm2::FormShow() {
    TForm1 &f = *App.Form1;
    TempSBVar = false;
    ReadRememberedDeck(this);
    if (!f.IsDeveloperMachine() && ebIP->text() == "127.0.0.1")
        ebIP->clear();
}

void TForm2::ReadRememberedDeck(QWidget *parent) {
    TForm1 &f = *App.Form1;
    TIniFile ini(f.SettingsFileName());
    const QString last = ini.ReadString(f.GameName, "LastDeck", "");
    // A remembered deck that is gone is passed over without a word; one that
    // cannot be loaded is said once and forgotten, so that no later showing
    // or start reads it again. It is forgotten while it is read: a program
    // ended meanwhile, or while the refusal is said, does not read it again
    // at its next start either.
    if (last.isEmpty() || !QFileInfo::exists(LinSafe(last)))
        return;
    ini.DeleteKey(f.GameName, "LastDeck");
    if (ReadDeckIntoGrids(LinSafe(last), parent))
        ini.WriteString(f.GameName, "LastDeck", last);
}
