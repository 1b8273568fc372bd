// IRC lines as a server sends them: chunks cut anywhere, reassembled into
// lines, each split and its names and text made fit for the pane.
#include "FuzzApp.h"
#include "lobby/irc/IrcLine.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    if (size < 1)
        return 0;
    // The first byte sets the chunk length the transport cuts at.
    const size_t chunk = size_t(data[0] % 64) + 1;
    const QByteArray text = fuzz::bytes(data + 1, size - 1);
    TIrcLineBuffer buffer;
    for (qsizetype at = 0; at < text.size(); at += qsizetype(chunk)) {
        for (const QByteArray &line : buffer.Feed(text.mid(at, qsizetype(chunk)))) {
            const TIrcMessage m = ParseIrcMessage(line);
            m.Nick();
            m.IsNumeric();
            for (const QByteArray &p : m.AllParams()) {
                DisplayedName(QString::fromUtf8(p));
                ValidNick(QString::fromUtf8(p), 16);
                NumberedNick(QString::fromUtf8(p), int(p.size()), 9);
            }
            PaneText(m.Trailing);
        }
    }
    QByteArray rest = text;
    SeparateByEnding(rest);
    CleanEnding(rest);
    return 0;
}
