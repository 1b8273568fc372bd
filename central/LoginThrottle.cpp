/*
 * Keeps one entry per key with its failures, its attempts under way and the time its wait ends.
 * Callers ask WaitMs first, then pair Begin with Failure or Finished. Times come in as now, so all
 * calls must use one millisecond clock.
 */
#include "LoginThrottle.h"

#include <QtGlobal>

qint64 TLoginThrottle::DelayAfter(int failures) const {
    if (failures <= FreeFailures)
        return 0;
    qint64 delay = FirstDelayMs;
    // With the defaults, 6 failures give 1000 ms, 7 give 2000, 14 give 256000, and 15 reach
    // 512000, cut to 300000. Stopping at the cap keeps the doubling from overflowing.
    for (int i = FreeFailures + 1; i < failures && delay < MaxDelayMs; ++i)
        delay *= 2;
    return qMin(delay, MaxDelayMs);
}

qint64 TLoginThrottle::WaitMs(const QByteArray &key, qint64 now) const {
    const auto it = entries_.constFind(key);
    if (it == entries_.constEnd())
        return 0;
    const qint64 wait = qMax<qint64>(0, it->Until - now);
    // Were the attempts under way all to fail, this one would wait.
    return PendingWaits && it->Pending > 0 ? qMax(wait, DelayAfter(it->Failures + it->Pending)) : wait;
}

TLoginThrottle::TEntry &TLoginThrottle::entry(const QByteArray &key, qint64 now) {
    if (entries_.size() >= MaxKeys && !entries_.contains(key))
        Forget(now);
    return entries_[key];
}

void TLoginThrottle::Begin(const QByteArray &key, qint64 now) {
    TEntry &e = entry(key, now);
    ++e.Pending;
}

qint64 TLoginThrottle::Failure(const QByteArray &key, qint64 now) {
    TEntry &e = entry(key, now);
    if (e.Pending > 0)
        --e.Pending;
    if (e.Failures < 1000000)
        ++e.Failures;
    e.Last = now;
    const qint64 delay = DelayAfter(e.Failures);
    e.Until = now + delay;
    return delay;
}

void TLoginThrottle::Finished(const QByteArray &key) {
    const auto it = entries_.find(key);
    if (it != entries_.end() && it->Pending > 0)
        --it->Pending;
}

void TLoginThrottle::Success(const QByteArray &key) {
    // Pending goes too, so a later Failure or Finished may find it at zero.
    entries_.remove(key);
}

// Pending or waiting keys survive both passes, so the table can outgrow MaxKeys.
void TLoginThrottle::Forget(qint64 now) {
    for (auto it = entries_.begin(); it != entries_.end();)
        if (it->Pending == 0 && it->Until <= now && now - it->Last >= ForgetAfterMs)
            it = entries_.erase(it);
        else
            ++it;
    // Still full (a flood of fresh keys): keep those that wait longest.
    if (entries_.size() >= MaxKeys)
        for (auto it = entries_.begin(); it != entries_.end();)
            it = it->Pending == 0 && it->Until <= now ? entries_.erase(it) : std::next(it);
}
