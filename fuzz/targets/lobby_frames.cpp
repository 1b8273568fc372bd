// Lobby command frames as chat-message bodies from another user, read by a
// real lobby: adverts, cancellations, join requests and answers, and a peer
// frame carried inside.
//
// Input: first byte even: the rest are lobby commands (LF between them),
// each framed under the sender's key as another copy of the program would;
// odd: the rest is the raw message body.
#include "FuzzApp.h"
#include "FuzzTable.h"
#include "core/ui/Instance.h"
#include "core/ui/MainUnit.h"
#include "lobby/LobbyCommands.h"
#include "lobby/ui/LobbyGames.h"
#include <QAction>
#include <QMenu>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    if (size < 1)
        return 0;
    TInstance &app = fuzz::freshTable();
    TLobbyGames *lobby = &fuzz::lobby();
    lobby->SetAccount("Red@chat.example");
    const QString sender = "Blue";
    const QByteArray body = fuzz::bytes(data + 1, size - 1);
    QByteArray message;
    if (data[0] & 1) {
        message = body;
    } else {
        const TForm1 &f = *app.Form1;
        const QByteArray check = LobbyCheckNumber(f.miDebugMenu->menuAction()->isVisible(), f.BuildNumber);
        for (const QByteArray &line : body.split('\n'))
            message += LobbyCommandFrame(line, f.Passphrases.LobbyCommandPrefix, sender, check);
    }
    lobby->Partner = (data[0] & 2) ? sender : QString();
    lobby->ServerCommand(message, sender);
    fuzz::settle();
    return 0;
}
