// What the central game server sends: the stream cut into envelopes and
// frames, envelopes deciphered, and each message read by a real lobby.
//
// Input: first byte even: the rest are messages (LF between them, "|"
// between fields), each enveloped under the default pass phrase; odd: the
// rest is a raw received chunk.
#include "FuzzApp.h"
#include "core/Protocol.h"
#include "core/ui/Instance.h"
#include "core/ui/MainUnit.h"
#include "lobby/CentralServer.h"
#include "lobby/ui/LobbyGames.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    if (size < 1)
        return 0;
    TInstance &app = fuzz::instance();
    static TLobbyGames *lobby = new TLobbyGames(app);
    const QByteArray key = app.Form1->Passphrases.ServerEnvelopePassphrase;
    const QByteArray body = fuzz::bytes(data + 1, size - 1);
    QByteArray chunk;
    if (data[0] & 1) {
        chunk = body;
    } else {
        for (const QByteArray &line : body.split('\n'))
            chunk += ServerEnvelope(line.split('|'), key);
    }
    // Fed in two pieces, as a cut anywhere must read the same.
    TServerStream stream;
    bool overflow = false;
    QList<TServerStream::TItem> items = stream.Feed(chunk.left(chunk.size() / 2), overflow);
    items += stream.Feed(chunk.mid(chunk.size() / 2), overflow);
    for (const TServerStream::TItem &item : items) {
        if (item.PeerFrame)
            continue;
        const QList<QByteArray> m = ReadServerEnvelope(item.Text, key);
        if (m.isEmpty())
            continue;
        ServerReplyOk(m, 1);
        ServerField(m, 2);
        lobby->CentralServerCommand(m);
    }
    fuzz::resetTable();
    return 0;
}
