#pragma once
// A few threads that run the slow password hashing away from the server's
// event loop. Jobs wait in bounded queues; each result is handed back on the
// thread of the owner object through its event loop. Checks of existing
// accounts go first: new accounts' hashes wait in a queue of their own and
// never take the last free thread, so a log-in never waits behind them.
#include "AccountStore.h"

#include <QByteArray>
#include <QObject>
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

class TPasswordWorkers {
public:
    // Verify: true when password matches hash. Make: hash is the new hash.
    struct TJob {
        bool Make = false;
        QByteArray Password;
        QByteArray Hash;
        TAccountStore::TCost Cost;
        // Runs on the owner's thread with the outcome.
        std::function<void(bool ok, const QByteArray &hash)> Done;
    };

    TPasswordWorkers(QObject *owner, int threads, int queueLimit, int makeQueueLimit);
    // Waits for the running jobs; queued ones are dropped unanswered.
    ~TPasswordWorkers();
    TPasswordWorkers(const TPasswordWorkers &) = delete;
    TPasswordWorkers &operator=(const TPasswordWorkers &) = delete;

    // False when its queue is full: the job is not taken.
    bool Submit(TJob job);
    int Queued() const;
    int QueuedMakes() const;

private:
    void work();
    bool next(TJob &job);

    QObject *owner_;
    const size_t limit_, makeLimit_, count_;
    mutable std::mutex lock_;
    std::condition_variable wake_;
    std::deque<TJob> queue_, makes_;
    int idle_ = 0;
    bool stopping_ = false;
    std::vector<std::thread> threads_;
};
