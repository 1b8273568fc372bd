#include "ircChat.h"

TxmppChatForm::TxmppChatForm(TInstance &app) : TForm(app, "xmppChatForm", "Lobby", 802, 600) {
    setWindowFlag(Qt::WindowStaysOnTopHint);
}
