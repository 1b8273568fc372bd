#pragma once
// What the peer protocol needs of the lobby's link to the central game server:
// a relayed game's envelopes leave through it, addressed from the lobby
// account. The lobby implements it.
#include <QByteArray>
#include <QString>

class TCentralLink {
public:
    virtual ~TCentralLink() = default;
    // Writes one message; a message written while the link is down is lost.
    virtual void SendMessage(const QByteArray &text) = 0;
    // The chat account identifier: user name, "@", chat domain.
    virtual QString AccountIdentifier() const = 0;
    // The link is up, so a relayed game can send.
    virtual bool Connected() const { return true; }
};
