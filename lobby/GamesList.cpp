/*
 * Keeps the table of advertised games: rows_ holds the cells to show, entries_ a timer and join
 * details for adverts that can expire. The two lists are tied only by the creator's name, the
 * first cell of a row. An advert that runs out loses its row but keeps its entry with a stopped
 * timer, which holds back further adverts from that creator until Cancel or ClearEntries removes
 * it.
 */
#include "GamesList.h"

#include <QTimer>
#include <limits>

TGamesList::TGamesList(QObject *parent) : QObject(parent) {}

TGamesList::~TGamesList() = default;

// The pointer leads into entries_, so use it before the list next changes. Timed-out adverts are
// still found.
const TGamesList::TTimeOutEntry *TGamesList::Entry(const QString &name) const {
    for (const TTimeOutEntry &e : entries_)
        if (e.TimeOutName == name)
            return &e;
    return nullptr;
}

void TGamesList::changed() {
    if (OnChanged)
        OnChanged();
}

void TGamesList::AddOwnRow(const QString &own, const QString &game, const QString &format, const QString &type,
                           const QString &description, const QString &password) {
    // This row gets no entry and so never times out; Cancel with the own name takes it away. The
    // password itself is not shown, only "Y" when there is one.
    rows_.append({own, game, format, type, description, password.isEmpty() ? "" : "Y", "1/2", "0"});
    changed();
}

void TGamesList::Advertize(const QList<QByteArray> &fields, const QString &own) {
    // Indexes up to 8 are read below without a check; a tenth field is optional.
    if (fields.size() < 9)
        return;
    QStringList f;
    for (const QByteArray &b : fields)
        f.append(QString::fromUtf8(b));
    const QString creator = f[0];
    for (const TTimeOutEntry &e : entries_)
        if (e.TimeOutName == creator) {
            // A running timer counts afresh; a stopped one stays stopped, so a
            // timed-out advert does not come back until it is cancelled.
            // Summed in 64 bits: endless repeats stop at the longest interval a timer takes.
            const qint64 longer = qint64(e.TimeOutTimer->interval()) + AdvertRepeatMs;
            // Each repeat lengthens the interval: after three it is AdvertTimeoutMs plus three
            // times AdvertRepeatMs.
            e.TimeOutTimer->setInterval(int(qMin<qint64>(longer, std::numeric_limits<int>::max())));
            return;
        }
    if (creator == own || creator.isEmpty())
        return;
    rows_.append({creator, f[1], f[2], f[3], f[4], f[5].isEmpty() ? "" : "Y", "1/2", "0"});
    auto *timer = new QTimer(this);
    timer->setInterval(AdvertTimeoutMs);
    // The name is captured by value and looked up again on expiry, so no pointer into entries_ is
    // held.
    connect(timer, &QTimer::timeout, this, [this, creator] { TimeOut(creator); });
    entries_.append({creator, f[5], f[8], timer, fields.value(9)});
    timer->start();
    changed();
}

void TGamesList::removeRow(const QString &creator) {
    for (qsizetype i = 0; i < rows_.size(); ++i)
        if (rows_[i].value(0) == creator) {
            // Removal shifts the later rows, so the loop ends here, at the first match.
            rows_.removeAt(i);
            changed();
            return;
        }
}

void TGamesList::Cancel(const QString &creator) {
    for (qsizetype i = 0; i < entries_.size(); ++i)
        if (entries_[i].TimeOutName == creator) {
            entries_[i].TimeOutTimer->stop();
            entries_[i].TimeOutTimer->deleteLater();
            entries_.removeAt(i);
            break;
        }
    // Runs even when no entry was found, because the own row has none.
    removeRow(creator);
}

void TGamesList::TimeOut(const QString &name) {
    for (const TTimeOutEntry &e : entries_)
        if (e.TimeOutName == name)
            e.TimeOutTimer->stop();
    // A QTimer repeats unless stopped, hence the stop above; the entry stays.
    removeRow(name);
}

void TGamesList::AdvertizeRow(const QStringList &row, const QString &password, const QString &address,
                              const QString &own) {
    const QString creator = row.value(0);
    for (const TTimeOutEntry &e : entries_)
        if (e.TimeOutName == creator) {
            const qint64 longer = qint64(e.TimeOutTimer->interval()) + AdvertRepeatMs;
            e.TimeOutTimer->setInterval(int(qMin<qint64>(longer, std::numeric_limits<int>::max())));
            return;
        }
    if (creator.isEmpty())
        return;
    rows_.append(row);
    // Unlike in Advertize, the own game gets its row here too, but without a timer.
    if (creator != own) {
        auto *timer = new QTimer(this);
        timer->setInterval(AdvertTimeoutMs);
        connect(timer, &QTimer::timeout, this, [this, creator] { TimeOut(creator); });
        entries_.append({creator, password, address, timer});
        timer->start();
    }
    changed();
}

void TGamesList::ClearEntries() {
    for (const TTimeOutEntry &e : entries_) {
        e.TimeOutTimer->stop();
        e.TimeOutTimer->deleteLater();
    }
    // Only entries go; rows_ is untouched and OnChanged is not called.
    entries_.clear();
}
