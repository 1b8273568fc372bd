// The peer command path as a peer reaches it: the receive buffer, the frame
// cut, the text decipher under the default pass phrase, the field split and
// the keyword dispatch on a real (offscreen) table.
//
// Input: the first byte chooses the form. Even: the rest are command lines
// (LF between them), each sent as its own enciphered frame, so the fuzzer
// works on plain commands. Odd: the rest is raw received bytes. The byte's
// upper bits set the chunk length the transport cuts at. A prompt that opens
// while the commands are handled ends the run.
#include "FuzzApp.h"
#include "FuzzTable.h"
#include "core/Protocol.h"
#include "core/ui/Instance.h"
#include "core/ui/MainUnit.h"
#include "platform/ui/Prompts.h"

#include <QPointer>
#include <cstdio>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    if (size < 1)
        return 0;
    // Each input starts from a fresh table, as a new game would.
    TForm1 &f = *fuzz::freshTable().Form1;
    // No prompt may open while received commands are being handled: a
    // hostile peer would stack one box per command.
    fuzz::prompts().OnPrompt = [form = QPointer<TForm1>(&f)](const QString &what) {
        if (form && form->Dispatching()) {
            std::fprintf(stderr, "A prompt opened while a received command was handled: %s\n", qPrintable(what));
            std::abort();
        }
    };
    const bool raw = data[0] & 1;
    const qsizetype chunk = qsizetype(data[0] >> 1) * 7 + 1;
    const QByteArray body = fuzz::bytes(data + 1, size - 1);
    QByteArray wire;
    if (raw) {
        wire = body;
    } else {
        qint32 packet = 1;
        for (const QByteArray &line : body.split('\n'))
            wire += CommandFrame(packet++, line, f.Passphrases.PeerCommandPassphrase);
    }
    for (qsizetype at = 0; at < wire.size(); at += chunk)
        f.TessaroldeCommand(wire.mid(at, chunk));
    fuzz::settle();
    return 0;
}
