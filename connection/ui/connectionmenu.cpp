// The main window's connection commands: "Direct Connect...", "Ping", "Disconnect",
// and the replies to the other table's ping and disconnection.
#include "core/CentralLink.h"
#include "core/Protocol.h"
#include "core/ui/Instance.h"
#include "core/ui/MainUnit.h"
#include "gamesetup/ui/NewGameDialog.h"
#include "platform/ui/Prompts.h"
#include "session/ui/GameLinkWatch.h"
#include "session/ui/GameSockets.h"

#include <QAction>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>

void TForm1::ConnectConnectionMenu() {
    connect(Connection1, &QMenu::aboutToShow, this, [this] { UpdateConnectionMenu(); });
}

void TForm1::UpdateConnectionMenu() {
    if (!LinkWatch || !Connection1)
        return;
    const bool inGame = LinkWatch->InGame();
    // The other table answers now: a link is up, and the session is not
    // waiting for it to say where it got to.
    const bool linkUp =
        (ServerBasedGame ? CentralServerSocket && CentralServerSocket->Connected() : ClientConnected()) &&
        !LinkWatch->Down() && !LinkWatch->Holding();
    // Someone is at the other end: the relay's partner, the host a dial
    // reached, or a player who joined this program's hub (not only its own
    // client).
    const bool otherTable =
        linkUp && (ServerBasedGame || !ServerSocket->FCon.Listening() || ServerSocket->FCon.Connections().size() > 1);
    miPing->setEnabled(otherTable);
    miCompareTables->setEnabled(otherTable);
    miResynchronise->setEnabled(otherTable);
    // Disconnect closes a link, or stops the tries to get a lost one back.
    Disconnect1->setEnabled(linkUp || LinkWatch->Trying());
    miReconnect->setEnabled(inGame);
    miLeaveGame->setEnabled(inGame);
}

void TForm1::miNewGameClick() {
    TForm2 &dialog = *App.Form2;
    // Hosting or dialling from the dialog ends the game being played: the
    // player says so first.
    const bool playing = (LinkWatch && LinkWatch->InGame()) || (ServerBasedGame && PlayerList.size() >= 2);
    if (playing && !dialog.isVisible() &&
        App.Prompts.AskYesNo(this, "Direct Connect",
                             "You are playing a game with " + PeerName() +
                                 ".  Hosting or dialling another game from Direct Connect ends this one on both "
                                 "tables.\n\nOpen Direct Connect anyway?") != TPrompts::Answer::Yes)
        return;
    dialog.move(frameGeometry().center() - dialog.rect().center());
    dialog.show();
    dialog.raise();
    const QString name = Player.value(PlayerNumber).Name;
    SendAndShowLine(name + " is starting a new game.", "Status");
}

void TForm1::miPingClick() {
    PlaySoundFile(DataPath("Sounds\\Ping.wav"));
    SendData(PeerCommand({"Ping", "Gravlune Rocks"}));
    StartPing = QDateTime::currentDateTime();
    AwaitingPong = true;
}

void TForm1::SendDisconnect() {
    const QString name = Player.value(PlayerNumber).Name;
    SendAndShowLine(name + " disconnects.", "Status");
    SendData(PeerCommand({"TerminateConnection", name}));
}

void TForm1::Disconnect1Click() {
    // While a lost link is being got back, Disconnect stops the tries: the
    // game stays, for Reconnect or Leave Game.
    if (LinkWatch->StopTrying())
        return;
    // Hosting a game nobody has joined yet: Disconnect stops the hosting.
    if (ServerSocket->FCon.Listening() && PlayerList.size() < 2 && !LinkWatch->InGame()) {
        App.Form2->StopHostingAlone();
        if (!ServerSocket->FCon.Listening())
            return;
    }
    // The other table is told and closes its end: the player says so first.
    if (GameLinkUp(*this) && PlayerList.size() >= 2 &&
        App.Prompts.AskYesNo(this, "Disconnect",
                             "Disconnect from " + PeerName() + "?  " + PeerName() +
                                 "'s table is told and closes the game's link; both tables stay as they are.") !=
            TPrompts::Answer::Yes)
        return;
    SendDisconnect();
    GameLeftOnPurpose();
    App.Form2->rbHost->setEnabled(true);
    App.Form2->rbDial->setEnabled(true);
    App.Form2->bHost->setEnabled(true);
    PlayerList.clear();
    App.Form2->ShowPlayers();
}

void TForm1::miLeaveGameClick() {
    if (LinkWatch->InGame() &&
        App.Prompts.AskYesNo(this, "Leave Game",
                             "Leave the game with " + PeerName() +
                                 "?  The game's link closes for good; your table stays as it is.") !=
            TPrompts::Answer::Yes)
        return;
    LinkWatch->LeaveGame();
}

void TForm1::ReceivePing(const QStringList &) {
    SendData(PeerCommand({"Pong"}));
}

// The round trip in whole seconds, said as a person would say it.
static QString lagLine(qint64 milliseconds) {
    const qint64 seconds = milliseconds / 1000;
    if (seconds < 1)
        return QStringLiteral("There is currently less than a second of lag.");
    if (seconds == 1)
        return QStringLiteral("There is currently 1 second of lag.");
    return "There are currently " + QString::number(seconds) + " seconds of lag.";
}

void TForm1::ReceivePong(const QStringList &) {
    if (!AwaitingPong) {
        RefusedCommand("Ignored \"Pong\" from " + PeerName() + ": this table sent no ping.");
        return;
    }
    AwaitingPong = false;
    AddChatLine(lagLine(StartPing.msecsTo(QDateTime::currentDateTime())), "Game");
}

void TForm1::ReceiveTerminateConnection(const QStringList &) {
    // Ended on purpose: nothing to reconnect, and the player who left is no
    // longer listed.
    const QString other = Player.value(OpponentNumber).Name;
    LinkWatch->Ended();
    FreshGameOffered = false;
    // What the other player asked no longer applies.
    ClearPeerQuestions();
    PlayerList.clear();
    App.Form2->HostingClock->stop();
    App.Form2->ShowPlayers();
    const bool wasUp = ClientConnected();
    ClientSocket->FCon.Disconnect(true);
    ServerSocket->FCon.Disconnect(true);
    // A forced close reports nothing by itself: the user hears who left and
    // what it means, and the connection controls are free again.
    AddChatLine((other.isEmpty() ? QString("The other player") : other) +
                    " left the game.  Your table stays as it is; the game's link is closed.",
                "Status");
    if (wasUp)
        ClientSocket->ControlsUsableAgain();
}
