#include "StandInChat.h"

#include "lobby/ui/LobbyGames.h"

#include <QPointer>
#include <QTimer>

namespace {

// A lobby closing with its table may still say something to the room, whose
// other lobbies may be gone already: only those still there hear it.
using TLobbies = QList<QPointer<TLobbyGames>>;

void Deliver(TLobbyGames *to, const QByteArray &body, const QString &from) {
    QTimer::singleShot(0, to, [to, body, from] { to->ServerCommand(body, from); });
}

} // namespace

void WireStandInChat(const QList<TLobbyGames *> &lobbies) {
    const TLobbies room(lobbies.begin(), lobbies.end());
    for (TLobbyGames *l : lobbies) {
        l->SendRoom = [room, l](const QByteArray &body) {
            for (const QPointer<TLobbyGames> &to : room)
                if (to)
                    Deliver(to, body, l->Account());
        };
        l->SendPersonal = [room, l](const QString &user, const QByteArray &body) {
            for (const QPointer<TLobbyGames> &to : room)
                if (to && to->OwnName == user)
                    Deliver(to, body, l->Account());
        };
    }
}
