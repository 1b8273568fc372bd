#pragma once
// The lobby window.
#include "core/ui/Form.h"

class QTimer;

class TxmppChatForm : public TForm {
    Q_OBJECT
public:
    explicit TxmppChatForm(TInstance &app);

    // Armed by a join from the lobby: the game falls back to relaying through
    // the central server when no direct connection comes up within 2 s.
    QTimer *DirectConnectTimer;
    // The direct-connect completion: tells the peer the route, asks for a
    // fresh game and sets the game up.
    void DirectConnectTimerTimer();
};
