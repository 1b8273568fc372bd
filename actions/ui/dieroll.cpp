// The chance commands of the Action menu: a coin flip and the die roll dialog.
#include "actions/ui/DieRollDialog.h"
#include "core/ui/Instance.h"
#include "core/ui/MainUnit.h"

#include <QAction>

void TForm1::SetUpChance() {
    connect(miFlip, &QAction::triggered, this, [this] { Guarded([this] { miFlipClick(); }); });
    connect(miRoll, &QAction::triggered, this, [this] { Guarded([this] { miRollClick(); }); });
}

void TForm1::miFlipClick() {
    BetterRandomize();
    const QString line = Player[PlayerNumber].Name + " flips a coin: " + (Random(2) == 0 ? "Heads" : "Tails") + ".";
    SendAndShowLine(line, "Status");
}

void TForm1::miRollClick() {
    App.Form4->show();
    App.Form4->raise();
    App.Form4->activateWindow();
}
