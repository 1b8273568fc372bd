/*
 * Builds and reads the enciphered frames that carry lobby commands, and converts the password
 * proof and host address fields sent inside them. On the way out, LobbyCommandFrame puts the check
 * number before the command and enciphers both under a key made from the prefix and the sender's
 * name. On the way in, ReadAccountFrames settles who the sender is, then hands the text to
 * ReadLobbyFrames under one candidate key after another until a key yields something. No state is
 * kept between calls, so both ends must agree on prefix, name spelling and check number.
 */
#include "LobbyCommands.h"

#include "core/Protocol.h"
#include "platform/AccountNames.h"
#include "platform/Cipher.h"

#include <QHostAddress>
#include <QMessageAuthenticationCode>
#include <algorithm>

QByteArray LobbyCheckNumber(bool debugMenuVisible, qint32 buildNumber) {
    return debugMenuVisible ? QByteArray("424242") : QByteArray::number(buildNumber);
}

QString LobbySenderName(const QString &senderAccount, const QString &ownAccount) {
    // A bare account: a resource after "/" is no part of who sent it.
    const QString sender = senderAccount.section('/', 0, 0);
    // A position of 0 is refused too, since it would leave an empty name. With own account
    // "bert@d", the sender "anna@d/pc" gives "anna", while "anna@e" gives an empty string.
    const qsizetype at = sender.indexOf('@'), ownAt = ownAccount.indexOf('@');
    if (at <= 0 || ownAt < 0)
        return QString();
    const QString domain = sender.mid(at + 1), ownDomain = ownAccount.section('/', 0, 0).mid(ownAt + 1);
    if (domain.isEmpty() || !SameChatName(domain, ownDomain))
        return QString();
    return sender.left(at);
}

QByteArray LobbyCommandKey(const QByteArray &prefix, const QString &sender) {
    return prefix + sender.toUtf8();
}

QByteArray LobbyCommandFrame(const QByteArray &command, const QByteArray &prefix, const QString &sender,
                             const QByteArray &check) {
    // The check number goes inside the cipher text because the reader uses it to tell whether its
    // key was the right one.
    return FrameBegin + Encrypt(check + '&' + command, LobbyCommandKey(prefix, sender)) + FrameEnd;
}

TLobbyRead ReadLobbyFrames(const QByteArray &text, const QByteArray &prefix, const QString &sender,
                           const QByteArray &check) {
    TLobbyRead out;
    QByteArray buffer = text;
    const QByteArray key = LobbyCommandKey(prefix, sender);
    for (qsizetype end; (end = buffer.indexOf(FrameEnd)) >= 0;) {
        // An end mark this early leaves no room for cipher text. The test also keeps a negative
        // length away from mid(), which takes -1 as "to the end".
        const QByteArray cipherText =
            end > FrameBegin.size() ? buffer.mid(FrameBegin.size(), end - FrameBegin.size()) : QByteArray();
        // The frame leaves the buffer before it is judged, so the "continue" below moves on to the
        // next frame and the loop ends.
        buffer.remove(0, end + FrameEnd.size());
        const QByteArray plain = Decrypt(cipherText, key);
        // Only the first "&" divides: with check "1207", "1207&a&b" yields the command "a&b".
        const qsizetype amp = plain.indexOf('&');
        if (amp < 0 || plain.left(amp) != check)
            continue;
        const QByteArray command = plain.mid(amp + 1);
        if (command.contains("BeginCommand")) {
            // Commands already read from earlier frames stay in the result beside the peer
            // command.
            out.PeerCommand = command;
            break;
        }
        if (!command.isEmpty())
            out.Commands.append(SplitFields(command));
    }
    return out;
}

TLobbyRead ReadAccountFrames(const QByteArray &text, const QByteArray &prefix, const QString &senderAccount,
                             const QString &ownAccount, const QStringList &spellings, const QByteArray &check,
                             QString &senderName) {
    senderName.clear();
    const QString account = LobbySenderName(senderAccount, ownAccount);
    if (account.isEmpty())
        return {};
    QStringList keys;
    // SameChatName decides who is meant, but the duplicate test is exact: spellings that differ in
    // case make different keys, so each is worth a try.
    for (const QString &name : spellings)
        if (!name.isEmpty() && SameChatName(name, account) && !keys.contains(name))
            keys << name;
    if (!keys.contains(account))
        keys << account;
    for (const QString &key : keys) {
        TLobbyRead read = ReadLobbyFrames(text, prefix, key, check);
        // The first key that yields anything settles the name, and frames of the same text under
        // another key are not gathered.
        if (!read.Commands.isEmpty() || !read.PeerCommand.isEmpty()) {
            senderName = key;
            return read;
        }
    }
    return {};
}

QByteArray GamePasswordProof(const QString &password, const QString &host, const QString &joiner,
                             const QByteArray &nonce) {
    // Both sides must join the same parts in the same order. The names go in exactly as given, so
    // another letter case gives another proof. Base64 makes the digest plain text.
    return QMessageAuthenticationCode::hash("BeginPlayRequest|" + host.toUtf8() + "|" + joiner.toUtf8() + "|" + nonce +
                                                "|",
                                            password.toUtf8(), QCryptographicHash::Sha256)
        .toBase64();
}

QString HostEndpointText(const QString &address, quint16 port) {
    if (port == DefaultGamePort || address.isEmpty())
        return address;
    return (address.contains(':') ? "[" + address + "]" : address) + ":" + QString::number(port);
}

bool ReadHostEndpoint(const QString &text, QString &address, quint16 &port) {
    address.clear();
    port = DefaultGamePort;
    // The whole text is tried first, so that a bare "::1" is taken as an address and not cut at
    // its last colon. On failure further down, address stays empty and port keeps the default.
    if (!QHostAddress(text).isNull()) {
        address = text;
        return true;
    }
    const qsizetype colon = text.lastIndexOf(':');
    if (colon <= 0)
        return false;
    QString head = text.left(colon);
    const bool bracketed = head.startsWith('[') && head.endsWith(']');
    if (bracketed)
        head = head.mid(1, head.size() - 2);
    const QString tail = text.mid(colon + 1);
    bool ok = false;
    const uint number = tail.toUInt(&ok);
    // toUInt() alone would also take a sign or surrounding blanks, as in "+80". "[::1]:4000"
    // passes with head "::1" and number 4000.
    const bool digits = !tail.isEmpty() && std::all_of(tail.begin(), tail.end(), [](QChar c) { return c.isDigit(); });
    // An IPv6 address with a port is written in brackets, so its own colons
    // are not read as the port's.
    if (!ok || !digits || number == 0 || number > 65535 || bracketed != head.contains(':') ||
        QHostAddress(head).isNull())
        return false;
    address = head;
    port = quint16(number);
    return true;
}
