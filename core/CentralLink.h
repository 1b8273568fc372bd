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
    // The link is connected and checked in.
    virtual bool Up() const { return true; }
    // A connection attempt is under way.
    virtual bool Connecting() const { return false; }
    // The link has been checked in before, so it knows where and as whom to
    // connect again.
    virtual bool CanReconnect() const { return false; }
    // Dials again and checks in with the account it had; returns at once.
    virtual void Reconnect() {}
    // A relayed game's frame: every one gets the server's answer in turn.
    virtual void SendRelayed(const QByteArray &text) { SendMessage(text); }
    // The partner named to the server for this side's game (empty: none):
    // the one player the server relays to.
    virtual QString Partner() const { return QString(); }
};
