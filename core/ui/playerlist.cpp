// The player list: host first, kept in step on both sides.
#include "core/PlayerList.h"
#include "Instance.h"
#include "MainUnit.h"
#include "decks/ui/Unit2.h"

#include <QListWidget>

void TForm1::SendPlayerList() {
    SendData("SetPlayers|" + PlayerListWire(PlayerList) + "|");
}

void TForm1::SetPlayerList(const QString &PlayerList1) {
    PlayerList.clear();
    for (const QString &name : ParsePlayerList(PlayerList1))
        PlayerList.append(name == "Unnamed" ? Player[PlayerNumber].Name : name);
    SetPlayerNumber();
    TForm2 &dialog = *App.Form2;
    if (dialog.isVisible())
        dialog.lbPlayers->clear();
    RenameDuplicates(PlayerList);
    if (dialog.isVisible())
        dialog.lbPlayers->addItems(PlayerList);
}

void TForm1::SetPlayerNumber() {
    const QString own = Player[PlayerNumber].Name;
    for (qsizetype i = 0; i < PlayerList.size(); ++i)
        if (PlayerList[i] == own && i < PlayerLimit) // a longer list never moves us off the table
            PlayerNumber = qint32(i);
}
