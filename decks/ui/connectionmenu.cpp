// The main window's connection commands: "Direct Connect...", "Ping", "Disconnect",
// and the replies to the other table's ping and disconnection.
#include "NewGameDialog.h"
#include "core/Protocol.h"
#include "core/ui/GameLinkWatch.h"
#include "core/ui/GameSockets.h"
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
    SendAndShowLine(name + " is starting a new game.", "Status");
}

void TForm1::miPingClick() {
    PlaySoundFile(DataPath("Sounds\\Ping.wav"));
    SendData(PeerCommand({"Ping", "Gravlune Rocks"}));
    StartPing = QDateTime::currentDateTime();
}

void TForm1::SendDisconnect() {
    const QString name = Player.value(PlayerNumber).Name;
    SendAndShowLine(name + " disconnects.", "Status");
    SendData(PeerCommand({"TerminateConnection", name}));
}

void TForm1::Disconnect1Click() {
    SendDisconnect();
    App.Form2->rbHost->setEnabled(true);
    App.Form2->rbDial->setEnabled(true);
    App.Form2->bHost->setEnabled(true);
    PlayerList.clear();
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
    AddChatLine(lagLine(StartPing.msecsTo(QDateTime::currentDateTime())), "Game");
}

void TForm1::ReceiveTerminateConnection(const QStringList &) {
    // Ended on purpose: nothing to reconnect.
    LinkWatch->Ended();
    const bool wasUp = ClientConnected();
    ClientSocket->FCon.Disconnect(true);
    ServerSocket->FCon.Disconnect(true);
    // A forced close reports nothing by itself; tell the user and free the
    // connection controls as a lost connection would.
    if (wasUp)
        ClientSocket->OnDs();
}
