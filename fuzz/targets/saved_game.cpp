// The saved-game loader: file bytes through the stream cipher, the line
// list checked in full, the other seat's view, and a table rebuilt from it.
//
// Input: first byte even: the rest are the lines in plain text (LF between
// them), enciphered line by line as a save writes them ("Tabletop" and "END"
// stay plain), so the fuzzer works on the content; odd: the rest are the
// file's raw bytes.
#include "FuzzApp.h"
#include "FuzzTable.h"
#include "core/ui/Instance.h"
#include "core/ui/MainUnit.h"
#include "platform/Cipher.h"
#include "saves/SavedGame.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    if (size < 1)
        return 0;
    TForm1 &f = *fuzz::freshTable().Form1;
    const TPassphrases &keys = f.Passphrases;
    const QByteArray body = fuzz::bytes(data + 1, size - 1);
    QList<QByteArray> lines;
    TSavedGame game;
    QString error;
    bool parsed = false;
    if (data[0] & 1) {
        const QString path = fuzz::writeScratch("fuzz.sav", data + 1, size - 1);
        parsed = ReadSavedGameFile(path, keys.SaveStreamPassphrase, keys.SaveLinePassphrase, lines, game, error);
    } else {
        for (const QByteArray &line : body.split('\n'))
            lines.append(line == "Tabletop" || line == "END" ? line : Encrypt(line, keys.SaveLinePassphrase));
        parsed = ParseSavedGame(lines, keys.SaveLinePassphrase, game, error);
    }
    if (!parsed)
        return 0;
    TSavedGame other = game;
    TakeOtherSeat(other);
    if (data[0] & 2) {
        f.RebuildFromSavedGame(game);
        fuzz::settle();
    }
    return 0;
}
