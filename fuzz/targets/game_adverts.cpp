// Game adverts as the games list takes them: from a lobby command's fields
// and from an IRC advert row, repeated, timed out and withdrawn.
//
// Input: the first byte's low half scales the repeat interval (so that a few
// repeats reach the limits a long-lived advert would), its high half gives
// the number of repeats; the rest are the fields (LF between them).
#include "FuzzApp.h"
#include "lobby/GamesList.h"
#include <QCoreApplication>
#include <QEvent>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    if (size < 1)
        return 0;
    fuzz::ensureApp();
    static TGamesList *games = new TGamesList();
    games->AdvertRepeatMs = 20000 << (data[0] & 15);
    const int repeats = (data[0] >> 4) + 1;
    const QList<QByteArray> fields = fuzz::bytes(data + 1, size - 1).split('\n');
    QStringList row;
    for (const QByteArray &f : fields)
        row.append(QString::fromUtf8(f));
    for (int i = 0; i < repeats; ++i) {
        games->Advertize(fields, "Red");
        games->AdvertizeRow(row, row.value(7), row.value(8), "Red");
        // The same advert under the IRC row's creator, as a second user.
        QStringList other = row;
        other[0] += "_";
        games->AdvertizeRow(other, row.value(7), row.value(8), "Red");
    }
    for (const QStringList &r : games->Rows())
        games->Entry(r.value(0));
    const QString creator = QString::fromUtf8(fields.value(0));
    games->TimeOut(creator);
    games->Advertize(fields, "Red");
    games->Cancel(creator);
    games->Cancel(creator + "_");
    games->ClearEntries();
    // The timers the list let go of are deleted as the event loop would.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    return 0;
}
