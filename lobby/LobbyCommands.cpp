#include "LobbyCommands.h"

#include "core/Protocol.h"
#include "platform/Cipher.h"

QByteArray LobbyCheckNumber(bool debugMenuVisible, qint32 buildNumber) {
    return debugMenuVisible ? QByteArray("424242") : QByteArray::number(buildNumber);
}

QByteArray LobbyCommandKey(const QByteArray &prefix, const QString &sender) {
    return prefix + sender.toUtf8();
}

QByteArray LobbyCommandFrame(const QByteArray &command, const QByteArray &prefix, const QString &sender,
                             const QByteArray &check) {
    return FrameBegin + Encrypt(check + '&' + command, LobbyCommandKey(prefix, sender)) + FrameEnd;
}

TLobbyRead ReadLobbyFrames(const QByteArray &text, const QByteArray &prefix, const QString &sender,
                           const QByteArray &check) {
    TLobbyRead out;
    QByteArray buffer = text;
    const QByteArray key = LobbyCommandKey(prefix, sender);
    for (qsizetype end; (end = buffer.indexOf(FrameEnd)) >= 0;) {
        const QByteArray cipherText =
            end > FrameBegin.size() ? buffer.mid(FrameBegin.size(), end - FrameBegin.size()) : QByteArray();
        buffer.remove(0, end + FrameEnd.size());
        const QByteArray plain = Decrypt(cipherText, key);
        const qsizetype amp = plain.indexOf('&');
        if (amp < 0 || plain.left(amp) != check)
            continue;
        const QByteArray command = plain.mid(amp + 1);
        if (command.contains("BeginCommand")) {
            out.PeerCommand = command;
            break;
        }
        if (!command.isEmpty())
            out.Commands.append(SplitFields(command));
    }
    return out;
}
