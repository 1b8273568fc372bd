// The player list: host first, kept in step on both sides.
#include "core/PlayerList.h"
#include "Instance.h"
#include "MainUnit.h"
#include "decks/ui/NewGameDialog.h"

#include <QListWidget>

void TForm1::SendPlayerList() {
    SendData("SetPlayers|" + PlayerListWire(PlayerList) + "|");
}

bool TForm1::SetPlayerList(const QString &PlayerList1) {
    const QStringList names = ParsePlayerList(PlayerList1);
    // A list longer than the table seats comes from a broken or hostile peer.
    if (names.size() > PlayerLimit) {
        AddChatLine("Ignored a list of " + QString::number(names.size()) +
                        " players from the other player: this table seats " + QString::number(PlayerLimit) + ".",
                    "Status");
        return false;
    }
    PlayerList.clear();
    for (const QString &name : names)
        PlayerList.append(name == "Unnamed" ? Player[PlayerNumber].Name : name);
    SetPlayerNumber();
    TForm2 &dialog = *App.Form2;
    if (dialog.isVisible())
        dialog.lbPlayers->clear();
    RenameDuplicates(PlayerList);
    if (dialog.isVisible())
        dialog.lbPlayers->addItems(PlayerList);
    return true;
}

void TForm1::SetPlayerNumber() {
    const QString own = Player[PlayerNumber].Name;
    for (qsizetype i = 0; i < PlayerList.size(); ++i)
        if (PlayerList[i] == own && i < PlayerLimit) // a longer list never moves us off the table
            PlayerNumber = qint32(i);
}
