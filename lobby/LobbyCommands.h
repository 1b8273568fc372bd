#pragma once
// Lobby commands (adverts, cancellations, join requests and answers) and the
// frame they travel in as chat-message bodies.
#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

// Builds of different numbers, and debug copies ("424242"), ignore each
// other's lobby commands.
QByteArray LobbyCheckNumber(bool debugMenuVisible, qint32 buildNumber);

// The key of one sender's frames: the shared prefix and the sender's name.
QByteArray LobbyCommandKey(const QByteArray &prefix, const QString &sender);

// The user a lobby command's sender is, by its full chat account: the name
// before "@" when the account lives on the own account's chat domain, else
// empty. Lobby commands name users by that name on the shared chat domain,
// so a same-named account elsewhere is nobody they name. The server hands
// the name over in its own (lower) case; compare it with SameChatName.
QString LobbySenderName(const QString &senderAccount, const QString &ownAccount);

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

// Reads the frames of one chat message sent by the chat account
// senderAccount. Senders encipher under their name as they typed it, which
// the server's account name may not show in the same case: each of
// spellings (the sender's own, as its room nicknames keep it) that names
// the same user is tried, then the account's name. senderName is the name
// whose key read the frames (the sender's lobby name), empty when none did
// or the account lives on another chat domain.
TLobbyRead ReadAccountFrames(const QByteArray &text, const QByteArray &prefix, const QString &senderAccount,
                             const QString &ownAccount, const QStringList &spellings, const QByteArray &check,
                             QString &senderName);

// How many fields each lobby command needs (keyword included); shorter
// commands are ignored.
inline constexpr int AdvertizeGameFields = 10;
inline constexpr int CancelGameFields = 2;
inline constexpr int BeginPlayRequestFields = 2;
// A newer host adds the one-time join token its game port asks for.
inline constexpr int BeginPlayAcceptFields = 3;
// The joiner could reach the host by no route: the join stops on both sides.
// A copy that does not know it ignores it, as any unknown keyword.
inline constexpr int BeginPlayCancelFields = 2;
// The host turns a join request down: host name, reason ("Password": the
// request carried no matching game password). Only copies that send a
// password get it; others ignore it as an unknown keyword.
inline constexpr int BeginPlayRefuseFields = 3;

// Game passwords. The advert's password field says only that one is needed
// (older copies read any text there as "the game has a password"), and a
// field after the host's address carries the host's nonce for this game
// (older copies pass over it); the joiner sends its proof of the password
// as a third "BeginPlayRequest" field, which older hosts ignore, and the
// host compares it with its own.
inline constexpr char GamePasswordNeeded[] = "Y";
// The proof of password for a join of host's game by joiner: keyed by the
// password and bound to both names and the game's nonce, so the chat
// service never carries the password and a proof is good for no other join
// and no other game.
QByteArray GamePasswordProof(const QString &password, const QString &host, const QString &joiner,
                             const QByteArray &nonce);

// The host address field of an advert and of a join answer. A host on the
// usual game port sends the bare address; on another port it adds ":" and
// the port ("[address]:port" for an IPv6 address).
QString HostEndpointText(const QString &address, quint16 port);
// Reads that field: the address and the port (the usual one when none is
// given). False when the address part is not an address.
bool ReadHostEndpoint(const QString &text, QString &address, quint16 &port);
