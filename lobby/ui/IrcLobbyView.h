/*
 * Hands each callback of the IRC client straight on to the chat form and keeps no state of its
 * own. The form is held by reference, so it has to outlive the view and a client still using it.
 */
#pragma once
// How the IRC client reaches the lobby window.
#include "lobby/irc/lircbot.h"

class TxmppChatForm;

class TLobbyIrcView : public TLIrcView {
public:
    explicit TLobbyIrcView(TxmppChatForm &form) : Form(form) {}
    void AddLine(const QString &line) override;
    void SetCaption(const QString &caption) override;
    void SetNickList(const QStringList &names) override;
    void StartJoinTimer() override;
    void StartTopicTimer() override;
    bool DebugShown() const override;
    void RawTraffic(const QString &text) override;
    void LobbyCommand(const QList<QByteArray> &fields, const QString &nickname) override;
    void Connected() override;
    void ConnectFailed() override;
    void ConnectionLost() override;

private:
    TxmppChatForm &Form;
};
