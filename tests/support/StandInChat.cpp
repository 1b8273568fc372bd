#include "StandInChat.h"

#include "lobby/ui/LobbyGames.h"

#include <QTimer>

namespace {

void Deliver(TLobbyGames *to, const QByteArray &body, const QString &from) {
    QTimer::singleShot(0, to, [to, body, from] { to->ServerCommand(body, from); });
}

} // namespace

void WireStandInChat(const QList<TLobbyGames *> &lobbies) {
    for (TLobbyGames *l : lobbies) {
        l->SendRoom = [lobbies, l](const QByteArray &body) {
            for (TLobbyGames *to : lobbies)
                Deliver(to, body, l->Account());
        };
        l->SendPersonal = [lobbies, l](const QString &user, const QByteArray &body) {
            for (TLobbyGames *to : lobbies)
                if (to->OwnName == user)
                    Deliver(to, body, l->Account());
        };
    }
}
