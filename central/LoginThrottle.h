#pragma once
// Failed log-ins counted per key (an account name, a source address). After
// a few free failures every further one makes the key wait before its next
// attempt, twice as long each time up to a cap. An attempt counts from the
// moment it is received (Begin) until its outcome is known, so attempts made
// at once are held to what the same attempts one after another would get.
// Kept in memory only.
#include <QByteArray>
#include <QHash>

class TLoginThrottle {
public:
    int FreeFailures = 5;
    qint64 FirstDelayMs = 1000;
    qint64 MaxDelayMs = 300000;
    // A key with no failure for this long is forgotten.
    qint64 ForgetAfterMs = 3600000;
    // Beyond this many keys the forgettable ones are dropped.
    int MaxKeys = 100000;
    // Attempts under way make a further one wait as if they had all failed.
    // Off where attempts of many people meet (an address behind a shared
    // router logs in many accounts at once).
    bool PendingWaits = true;

    // How long the key must still wait at time now before another attempt
    // (0: it may try).
    qint64 WaitMs(const QByteArray &key, qint64 now) const;
    // An attempt is under way; Failure or Finished ends it.
    void Begin(const QByteArray &key, qint64 now);
    // Records a failure (ending an attempt under way, if any); returns the
    // wait it now imposes (0 while free).
    qint64 Failure(const QByteArray &key, qint64 now);
    // An attempt under way succeeded: the count stays.
    void Finished(const QByteArray &key);
    // Clears the key's count.
    void Success(const QByteArray &key);
    int Failures(const QByteArray &key) const { return entries_.value(key).Failures; }
    int Pending(const QByteArray &key) const { return entries_.value(key).Pending; }
    // The wait that follows the given number of failures.
    qint64 DelayAfter(int failures) const;
    void Forget(qint64 now);
    int Size() const { return int(entries_.size()); }

private:
    struct TEntry {
        int Failures = 0;
        int Pending = 0;
        qint64 Until = 0;
        qint64 Last = 0;
    };
    TEntry &entry(const QByteArray &key, qint64 now);
    QHash<QByteArray, TEntry> entries_;
};
