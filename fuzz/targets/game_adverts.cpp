// Game adverts as the games list takes them: from a lobby command's fields
// (LF between fields) and from an IRC advert row, then a cancel.
#include "FuzzApp.h"
#include "lobby/GamesList.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    fuzz::ensureApp();
    static TGamesList *games = new TGamesList();
    const QList<QByteArray> fields = fuzz::bytes(data, size).split('\n');
    games->Advertize(fields, "Red");
    QStringList row;
    for (const QByteArray &f : fields)
        row.append(QString::fromUtf8(f));
    games->AdvertizeRow(row, row.value(7), row.value(8), "Red");
    // A repeat of the same advert, then its withdrawal.
    games->Advertize(fields, "Red");
    for (const QStringList &r : games->Rows())
        games->Entry(r.value(0));
    const QString creator = QString::fromUtf8(fields.value(0));
    games->TimeOut(creator);
    games->Cancel(creator);
    games->Cancel(row.value(0));
    games->ClearEntries();
    return 0;
}
