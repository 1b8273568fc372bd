// Sending commands and chat lines, the game log and the socket timers.
#include "GameLinkWatch.h"
#include "GameSockets.h"
#include "MainUnit.h"
#include "core/CentralLink.h"
#include "core/Protocol.h"

#include <QAction>
#include <QTimer>

void TForm1::OpenGameLog() {
    Passphrases = TPassphrases::Read(SettingsFileName());
    // Without a log the program still plays; only the record is missing.
    LogFile.Open(UserFolder, Passphrases.GameLogPassphrase);
}

void TForm1::CloseGameLog() {
    LogFile.Close();
}

void TForm1::SendData(const QString &data) {
    const QByteArray command = data.toUtf8();
    LogFile.WriteLine(command);
    // Nothing goes into a link that is known to be down as if it went.
    if (LinkWatch && LinkWatch->Down()) {
        LinkWatch->NotSent();
        return;
    }
    const qint32 before = PacketCount;
    if (ServerBasedGame) {
        ++PacketCount;
        const QString account = CentralServerSocket ? CentralServerSocket->AccountIdentifier() : QString();
        const QString own = account.section('@', 0, 0);
        const QByteArray frame = CommandFrame(PacketCount, command, Passphrases.PeerCommandPassphrase);
        for (const QString &name : PlayerList) {
            if (name == own || !CentralServerSocket)
                continue;
            CentralServerSocket->SendMessage(
                ServerEnvelope({"ForwardPacket", name.toUtf8(), frame}, Passphrases.ServerEnvelopePassphrase));
        }
    } else if (ClientConnected()) {
        ++PacketCount;
        ClientSocket->FCon.SendMessage(CommandFrame(PacketCount, command, Passphrases.PeerCommandPassphrase));
    }
    // Chat lines and digests leave the table as it is.
    if (PacketCount != before && !command.startsWith("Chat|") && !command.startsWith("StateDigest|"))
        LastStatePacketSent = PacketCount;
}

void TForm1::SendAndShowLine(const QString &line, const QString &kind) {
    SendData(ChatCommand(kind, line));
    AddChatLine(line, kind);
}

void TForm1::CreateSockets() {
    ServerSocket = new TLTCPServer(*this);
    ClientSocket = new TLTCPClient(*this);
    LinkWatch = new TGameLinkWatch(*this);
    connect(ServerTimer, &QTimer::timeout, this, [this] { Guarded([this] { ServerTimerTimer(); }); });
    connect(ClientTimer, &QTimer::timeout, this, [this] { Guarded([this] { ClientTimerTimer(); }); });
    // A command is read as it arrives rather than on the next tick; the
    // timers stay, and a socket nobody has started polling stays quiet.
    ServerSocket->FCon.OnArrival = [this] {
        if (ServerTimer->isActive())
            Guarded([this] { ServerTimerTimer(); });
    };
    ClientSocket->FCon.OnArrival = [this] {
        if (ClientTimer->isActive())
            Guarded([this] { ClientTimerTimer(); });
    };
    // The commands that start, test and end a connection.
    connect(miNewGame, &QAction::triggered, this, [this] { Guarded([this] { miNewGameClick(); }); });
    connect(miPing, &QAction::triggered, this, [this] { Guarded([this] { miPingClick(); }); });
    connect(Disconnect1, &QAction::triggered, this, [this] { Guarded([this] { Disconnect1Click(); }); });
    connect(miReconnect, &QAction::triggered, this, [this] { Guarded([this] { LinkWatch->ReconnectByHand(); }); });
    connect(miLeaveGame, &QAction::triggered, this, [this] { Guarded([this] { LinkWatch->LeaveGame(); }); });
}

bool TForm1::ClientConnected() const {
    return ClientSocket && ClientSocket->FCon.Connected();
}

bool GameLinkUp(const TForm1 &f) {
    if (f.ServerBasedGame)
        return f.CentralServerSocket && f.CentralServerSocket->Connected();
    return f.ClientConnected();
}

void TForm1::ServerTimerTimer() {
    ServerSocket->FCon.CallAction();
}

void TForm1::ClientTimerTimer() {
    ClientSocket->FCon.CallAction();
}
