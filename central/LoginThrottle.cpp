#include "LoginThrottle.h"

#include <QtGlobal>

qint64 TLoginThrottle::DelayAfter(int failures) const {
    if (failures <= FreeFailures)
        return 0;
    qint64 delay = FirstDelayMs;
    for (int i = FreeFailures + 1; i < failures && delay < MaxDelayMs; ++i)
        delay *= 2;
    return qMin(delay, MaxDelayMs);
}

qint64 TLoginThrottle::WaitMs(const QByteArray &key, qint64 now) const {
    const auto it = entries_.constFind(key);
    return it == entries_.constEnd() ? 0 : qMax<qint64>(0, it->Until - now);
}

qint64 TLoginThrottle::Failure(const QByteArray &key, qint64 now) {
    if (entries_.size() >= MaxKeys && !entries_.contains(key))
        Forget(now);
    TEntry &e = entries_[key];
    if (e.Failures < 1000000)
        ++e.Failures;
    e.Last = now;
    const qint64 delay = DelayAfter(e.Failures);
    e.Until = now + delay;
    return delay;
}

void TLoginThrottle::Forget(qint64 now) {
    for (auto it = entries_.begin(); it != entries_.end();)
        if (it->Until <= now && now - it->Last >= ForgetAfterMs)
            it = entries_.erase(it);
        else
            ++it;
    // Still full (a flood of fresh keys): keep those that wait longest.
    if (entries_.size() >= MaxKeys)
        for (auto it = entries_.begin(); it != entries_.end();)
            it = it->Until <= now ? entries_.erase(it) : std::next(it);
}
