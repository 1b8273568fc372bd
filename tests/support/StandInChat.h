#pragma once
// Stands in for the chat service between lobbies in one process: a room
// message reaches every lobby (the sender's too), a personal message its
// addressee, each a moment later, as a server hands them on.
#include <QList>

class TLobbyGames;

void WireStandInChat(const QList<TLobbyGames *> &lobbies);
