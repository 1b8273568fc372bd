// The connection and control commands: their receivers, and "Ping" beside its reply.
#include "GameLinkWatch.h"
#include "GameSockets.h"
#include "MainUnit.h"
#include "core/Protocol.h"
#include "platform/Compat.h"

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

namespace {
void setName(TForm1 &f, const QStringList &F, bool announce) {
    const qint32 player = f.FieldPlayer(F, 1);
    const QString name = TForm1::Field(F, 2);
    if (F[1] == "1") {
        if (f.PlayerList.size() < 2)
            throw EConvertError("List index (1) out of bounds");
        // In a relayed game the list holds the central server's addresses,
        // which a new display name must not replace.
        if (!f.ServerBasedGame)
            f.PlayerList[1] = name;
    }
    if (announce)
        f.AddChatLine(name + " has connected" + ".", "Game");
    f.Player[player].Name = name;
}
} // namespace

void TForm1::ReceiveSetName(const QStringList &F) {
    setName(*this, F, true);
}

void TForm1::ReceiveSetNameSilent(const QStringList &F) {
    setName(*this, F, false);
}

void TForm1::ReceiveServerBasedGame(const QStringList &F) {
    const bool relayed = StrToBool(Field(F, 1));
    if (OnPartnerArrived) {
        const std::function<void()> arrived = std::move(OnPartnerArrived);
        OnPartnerArrived = nullptr;
        arrived();
    }
    ServerBasedGame = relayed;
}

void TForm1::miPingClick() {
    PlaySoundFile(DataPath("Sounds\\Ping.wav"));
    SendData("Ping|Gravlune Rocks|");
    StartPing = QDateTime::currentDateTime();
}

void TForm1::ReceivePing(const QStringList &) {
    SendData("Pong|");
}

void TForm1::ReceivePong(const QStringList &) {
    const qint64 lag = QDateTime::currentDateTime().toSecsSinceEpoch() - StartPing.toSecsSinceEpoch();
    AddChatLine("There is currently " + QString::number(lag) + " seconds of lag.", "Game");
}

void TForm1::ReceiveTurn(const QStringList &F) {
    const QString who = Field(F, 1);
    const QString what = Field(F, 2);
    if (what == "takes") {
        ++Turn;
        Passed = false;
        Player[PlayerNumber].Turn = false;
        Player[OpponentNumber].Turn = true;
        AddChatLine(":::::::::::::: Turn " + QString::number(Turn) + " ::::::::::::::", "Turn");
        AddChatLine(who + " takes the turn.", "Game");
    } else if (what == "passes") {
        Passed = true;
        Player[PlayerNumber].Turn = true;
        Player[OpponentNumber].Turn = false;
        AddChatLine(who + " passes the turn.", "Game");
        AddChatLine("::::::::::::Turn Pass ::::::::::::", "Turn");
    }
}

void TForm1::ReceiveChat(const QStringList &F) {
    const QString kind = Field(F, 1);
    AddChatLine(UnescapeChat(Field(F, 2)), kind);
}
