// Sending commands and chat lines, the game log and the socket timers.
#include "GameLinkWatch.h"
#include "GameSockets.h"
#include "core/CentralLink.h"
#include "core/Protocol.h"
#include "core/ui/MainUnit.h"
#include "platform/IniFile.h"
#include "session/GameSession.h"

#include <QAction>
#include <QTimer>

void TForm1::OpenGameLog() {
    Passphrases = TPassphrases::Read(SettingsFileName());
    // The log and its older part together, in MB: at least one.
    const qint32 megabytes =
        TIniFile(SettingsFileName()).ReadInteger("Settings", "GameLogMaxMB", qint32(TGameLog::DefaultMaxBytes >> 20));
    LogFile.MaxBytes = qint64(qMax(1, megabytes)) << 20;
    // Without a log the program still plays; only the record is missing.
    LogFile.Open(UserFolder, Passphrases.GameLogPassphrase);
}

void TForm1::CloseGameLog() {
    LogFile.Close();
}

void TForm1::SendData(const QString &data) {
    // A table putting back its own moves answers nobody: the other table
    // had these answers long ago.
    if (ReplayingJournal)
        return;
    const QByteArray command = data.toUtf8();
    LogFile.WriteLine(LoggedCommand(command));
    const qint32 before = PacketCount;
    if (LinkWatch)
        LinkWatch->SendGameCommand(command);
    // Chat lines and digests leave the table as it is.
    if (PacketCount != before && !command.startsWith("Chat|") && !command.startsWith("StateDigest|"))
        LastStatePacketSent = PacketCount;
}

void TForm1::WriteFrame(qint32 number, const QByteArray &command) {
    const QByteArray frame = CommandFrame(number, command, Passphrases.PeerCommandPassphrase);
    if (ServerBasedGame) {
        if (!CentralServerSocket)
            return;
        const QString own = CentralServerSocket->AccountIdentifier().section('@', 0, 0);
        QStringList to;
        for (const QString &name : PlayerList)
            if (name != own)
                to.append(name);
        // Before the seats are taken, the one the server would relay to.
        if (to.isEmpty() && !CentralServerSocket->Partner().isEmpty())
            to.append(CentralServerSocket->Partner());
        for (const QString &name : std::as_const(to))
            CentralServerSocket->SendRelayed(
                ServerEnvelope({"ForwardPacket", name.toUtf8(), frame}, Passphrases.ServerEnvelopePassphrase));
    } else if (ClientConnected()) {
        ClientSocket->SendFrame(frame);
    }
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
    connect(miLeaveGame, &QAction::triggered, this, [this] { Guarded([this] { miLeaveGameClick(); }); });
}

bool TForm1::ClientConnected() const {
    return ClientSocket && ClientSocket->FCon.Connected();
}

bool GameLinkUp(const TForm1 &f) {
    // A game whose link was lost is still played over it: what is sent
    // now waits for the link (or is said not to reach the other table).
    if (f.LinkWatch && (f.LinkWatch->Down() || f.LinkWatch->Holding()) && f.PlayerList.size() >= 2)
        return true;
    if (f.ServerBasedGame)
        return f.CentralServerSocket && f.CentralServerSocket->Connected();
    return f.ClientConnected();
}

void TForm1::ServerTimerTimer() {
    ServerSocket->FCon.CallAction();
    ServerSocket->Tick();
}

void TForm1::ClientTimerTimer() {
    ClientSocket->FCon.CallAction();
}
