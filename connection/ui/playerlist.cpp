// The player list: host first, kept in step on both sides and shown in the
// New Game dialog. "AddPlayer|" comes from the dialog's dial
// (connection/ui/connectionpanel.cpp); "SetPlayers|" is sent and received here.
#include "connection/PlayerList.h"
#include "core/CardRules.h"
#include "core/Protocol.h"
#include "core/ui/Instance.h"
#include "core/ui/MainUnit.h"
#include "gamesetup/ui/NewGameDialog.h"
#include "session/ui/GameLinkWatch.h"

#include <QListWidget>
#include <QPushButton>

void TForm1::SendPlayerList() {
    SendData(PeerCommand({"SetPlayers", PlayerListWire(PlayerList)}));
}

bool TForm1::SetPlayerList(const QString &PlayerList1) {
    const QStringList names = ParsePlayerList(PlayerList1);
    // A list longer than the table seats comes from a broken or hostile peer.
    if (names.size() > PlayerLimit) {
        RefusedCommand("Ignored a list of " + QString::number(names.size()) +
                       " players from the other player: this table seats " + QString::number(PlayerLimit) + ".");
        return false;
    }
    for (const QString &name : names)
        if (const QString problem = PlayerNameProblem(name); !problem.isEmpty()) {
            RefusedCommand("Ignored a list of players from the other player: " + problem + ".");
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

void TForm1::ReceiveAddPlayer(const QStringList &F) {
    // The table that hosts a direct game keeps its list; the joiner names
    // only itself, in the seat after the host's.
    if (PlayerNumber != 0 || ServerBasedGame)
        throw EDroppedCommand("Ignored \"AddPlayer\" from the other player: this table does not host the game.");
    const QString name = Field(F, 1);
    if (const QString problem = PlayerNameProblem(name); !problem.isEmpty())
        throw EDroppedCommand(QString("Ignored \"AddPlayer\" from the other player: %1.").arg(problem).toStdString());
    // The newcomer takes the last seat; the list never outgrows the table.
    while (PlayerList.size() >= PlayerLimit && !PlayerList.isEmpty())
        PlayerList.removeLast();
    PlayerList.append(name);
    Player[1].Name = name;
    SendPlayerList();
}

void TForm1::ReceiveSetPlayers(const QStringList &F) {
    // The host's answer to this table's "AddPlayer", once: neither the
    // hosting table nor one whose seats are taken takes a list from the peer.
    if (!AwaitingPlayerList) {
        RefusedCommand("Ignored a list of players from " + PeerName() + ": this table did not ask for one.");
        return;
    }
    // Nor one that moves this table off the seat it dialled into: its seat
    // is where SetPlayerList finds its own name last.
    const QString own = Player[PlayerNumber].Name;
    const QStringList names = ParsePlayerList(Field(F, 1));
    qsizetype seat = -1;
    for (qsizetype i = 0; i < names.size(); ++i)
        if (names[i] == own || names[i] == "Unnamed")
            seat = i;
    // (SetPlayerList refuses a list longer than the table.)
    if (seat != PlayerNumber && names.size() <= PlayerLimit) {
        RefusedCommand("Ignored a list of players from " + PeerName() + ": it does not seat you where you sit.");
        return;
    }
    if (!SetPlayerList(Field(F, 1)))
        return;
    AwaitingPlayerList = false;
    // A table that came back to its last game waits for it to be offered,
    // and one that lost it together with the other table for the players.
    const auto play = [this] {
        if (App.Form2->isVisible() && App.Form2->bPlay->isEnabled() && !LinkWatch->Rejoining())
            App.Form2->bPlay->click();
    };
    if (!LinkWatch->DealHeld(play))
        play();
}
