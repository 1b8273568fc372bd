#pragma once
// Lobby commands (adverts, cancellations, join requests and answers) and the
// frame they travel in as chat-message bodies.
#include <QByteArray>
#include <QList>
#include <QString>

// Builds of different numbers, and debug copies ("424242"), ignore each
// other's lobby commands.
QByteArray LobbyCheckNumber(bool debugMenuVisible, qint32 buildNumber);

// The key of one sender's frames: the shared prefix and the sender's name.
QByteArray LobbyCommandKey(const QByteArray &prefix, const QString &sender);

// "BeginCommand " + text cipher of "<check>&<command>" + " EndCommand".
QByteArray LobbyCommandFrame(const QByteArray &command, const QByteArray &prefix, const QString &sender,
                             const QByteArray &check);

struct TLobbyRead {
    // The lobby commands read, each split into fields (keyword first).
    QList<QList<QByteArray>> Commands;
    // A peer command frame carried inside a lobby command; reading stops there.
    QByteArray PeerCommand;
};

// Reads the frames at the front of text, sent by sender. Frames with another
// check number (another build, or a key other than the sender's) are dropped
// silently; a frame cut by the transport is dropped.
TLobbyRead ReadLobbyFrames(const QByteArray &text, const QByteArray &prefix, const QString &sender,
                           const QByteArray &check);

// How many fields each lobby command needs (keyword included); shorter
// commands are ignored.
inline constexpr int AdvertizeGameFields = 10;
inline constexpr int CancelGameFields = 2;
inline constexpr int BeginPlayRequestFields = 2;
inline constexpr int BeginPlayAcceptFields = 3;
// The joiner could reach the host by no route: the join stops on both sides.
// A copy that does not know it ignores it, as any unknown keyword.
inline constexpr int BeginPlayCancelFields = 2;

// The host address field of an advert and of a join answer. A host on the
// usual game port sends the bare address; on another port it adds ":" and
// the port ("[address]:port" for an IPv6 address).
QString HostEndpointText(const QString &address, quint16 port);
// Reads that field: the address and the port (the usual one when none is
// given). False when the address part is not an address.
bool ReadHostEndpoint(const QString &text, QString &address, quint16 &port);
