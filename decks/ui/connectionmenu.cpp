// The main window's connection commands that work the New Game dialog:
// "Direct Connect..." and "Disconnect".
#include "NewGameDialog.h"
#include "core/ui/Instance.h"
#include "core/ui/MainUnit.h"

#include <QAction>
#include <QPushButton>
#include <QRadioButton>

void TForm1::miNewGameClick() {
    TForm2 &dialog = *App.Form2;
    dialog.move(frameGeometry().center() - dialog.rect().center());
    dialog.show();
    dialog.raise();
    const QString name = Player.value(PlayerNumber).Name;
    SendData("Chat|Status|" + name + " is starting a new game." + "|");
    AddChatLine(name + " is starting a new game.", "Status");
}

void TForm1::Disconnect1Click() {
    const QString name = Player.value(PlayerNumber).Name;
    SendData("Chat|Status|" + name + " disconnects." + "|");
    AddChatLine(name + " disconnects.", "Status");
    SendData("TerminateConnection|" + name + "|");
    App.Form2->rbHost->setEnabled(true);
    App.Form2->rbDial->setEnabled(true);
    App.Form2->bHost->setEnabled(true);
    PlayerList.clear();
}
