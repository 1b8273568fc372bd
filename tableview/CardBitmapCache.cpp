/*
 * Remembers finished card bitmaps so that the same input is worked on once. Masked and WithOverlay
 * share one table: each builds a key, looks it up, and on a miss makes the image, calls makeRoom
 * and inserts it. Their keys start with a different letter, which keeps the two kinds of result
 * apart. Default pictures have a table of their own, keyed by path.
 */
#include "CardBitmapCache.h"

#include "CardBitmap.h"
#include "decks/CardPictures.h"

#include <QDataStream>
#include <QIODevice>

namespace {

// Enough for every distinct card of two full tables; beyond it the cache
// starts afresh rather than grow with a long game.
constexpr qsizetype MaxEntries = 512;

QByteArray imageKey(char kind, const QImage &a, const QImage &b) {
    QByteArray key;
    QDataStream out(&key, QIODevice::WriteOnly);
    out << qint8(kind) << a.cacheKey() << b.cacheKey();
    return key;
}

} // namespace

void TCardBitmapCache::makeRoom() {
    // Empties the whole table, not just its oldest entries. Callers hold their result in a local
    // QImage, which keeps its pixels alive through this.
    if (made_.size() >= MaxEntries)
        made_.clear();
}

QImage TCardBitmapCache::Masked(const QImage &bitmap, const QImage &mask) {
    const QByteArray key = imageKey('m', bitmap, mask);
    const auto found = made_.constFind(key);
    if (found != made_.cend())
        return found->result;
    QImage result = ToCardFormat(bitmap);
    IntensityToAlpha(result, mask);
    makeRoom();
    made_.insert(key, {bitmap, mask, result});
    return result;
}

QImage TCardBitmapCache::WithOverlay(const QImage &bitmap, const QList<TTextDraw> &plan) {
    if (plan.isEmpty() || bitmap.isNull())
        return bitmap;
    QByteArray key;
    {
        QDataStream out(&key, QIODevice::WriteOnly);
        out << qint8('o') << bitmap.cacheKey();
        for (const TTextDraw &d : plan)
            out << d.Text << d.Pos << d.Family << d.Bold << qint32(d.Size) << quint32(d.Color) << d.Outline
                << qint32(d.Antialias) << d.Across;
    }
    const auto found = made_.constFind(key);
    if (found != made_.cend())
        return found->result;
    // Shares the pixels of bitmap until the painter in DrawOverlay detaches the copy.
    QImage result = bitmap;
    DrawOverlay(result, plan, Texts);
    makeRoom();
    made_.insert(key, {bitmap, QImage(), result});
    return result;
}

QImage TCardBitmapCache::DefaultPicture(const QString &path) {
    const auto found = defaults_.constFind(path);
    if (found != defaults_.cend())
        return *found;
    if (defaults_.size() >= MaxEntries)
        defaults_.clear();
    const QImage picture = LoadDefaultPicture(path);
    // A null picture is stored too, so its path is not tried again until the table is emptied.
    defaults_.insert(path, picture);
    return picture;
}

void TCardBitmapCache::Clear() {
    made_.clear();
    defaults_.clear();
}
