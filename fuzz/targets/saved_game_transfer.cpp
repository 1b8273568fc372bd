// The saved-game transfer as a peer sends it, after the user accepted: the
// begin command, one transmission command per stored line, the end command
// that checks and loads the game on the real table.
//
// Input: plain-text lines (LF between them), enciphered line by line as the
// sender's file holds them ("Tabletop" and "END" stay plain); first byte odd:
// the lines are sent as they are.
#include "FuzzApp.h"
#include "FuzzTable.h"
#include "core/Protocol.h"
#include "core/ui/Instance.h"
#include "core/ui/MainUnit.h"
#include "platform/Cipher.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    if (size < 1)
        return 0;
    TForm1 &f = *fuzz::freshTable().Form1;
    const QByteArray key = f.Passphrases.SaveLinePassphrase;
    const bool raw = data[0] & 1;
    QByteArray wire;
    qint32 packet = 1;
    const auto send = [&](const QByteArray &command) {
        wire += CommandFrame(packet++, command, f.Passphrases.PeerCommandPassphrase);
    };
    send("BeginSaveFileTrasmission|");
    for (const QByteArray &line : fuzz::bytes(data + 1, size - 1).split('\n'))
        send("SaveFileTransmission|" + (raw || line == "Tabletop" || line == "END" ? line : Encrypt(line, key)) + "|");
    send("EndSaveFileTransmission|");
    f.ReceivingLoadedGame = true;
    f.TessaroldeCommand(wire);
    fuzz::settle();
    return 0;
}
