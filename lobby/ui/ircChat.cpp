#include "ircChat.h"

#include "core/ui/GameSockets.h"
#include "core/ui/Instance.h"
#include "core/ui/MainUnit.h"
#include "decks/ui/Unit2.h"

#include <QTimer>

TxmppChatForm::TxmppChatForm(TInstance &app) : TForm(app, "xmppChatForm", "Lobby", 802, 600) {
    setWindowFlag(Qt::WindowStaysOnTopHint);
    DirectConnectTimer = new QTimer(this);
    DirectConnectTimer->setObjectName("DirectConnectTimer");
    DirectConnectTimer->setInterval(2000);
    connect(DirectConnectTimer, &QTimer::timeout, this,
            [this] { App.Form1->Guarded([this] { DirectConnectTimerTimer(); }); });
    TLTCPClient &client = *App.Form1->ClientSocket;
    client.OnHandshake = [this] { DirectConnectTimerTimer(); };
    client.OnDirectConnectTimerRunning = [this] { return DirectConnectTimer->isActive(); };
}

void TxmppChatForm::DirectConnectTimerTimer() {
    DirectConnectTimer->stop();
    TForm1 &f = *App.Form1;
    if (f.DirectConnect) {
        f.ServerBasedGame = false;
        f.SendData("ServerBasedGame|0|");
    } else {
        f.ServerBasedGame = true;
        f.SendData("ServerBasedGame|-1|");
    }
    f.SendData("DontSendMeLoadedGamePls|");
    App.Form2->bPlayClick();
}
