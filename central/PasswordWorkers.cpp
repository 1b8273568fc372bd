#include "PasswordWorkers.h"

#include <QMetaObject>
#include <QPointer>

TPasswordWorkers::TPasswordWorkers(QObject *owner, int threads, int queueLimit, int makeQueueLimit)
    : owner_(owner), limit_(size_t(qMax(1, queueLimit))), makeLimit_(size_t(qMax(1, makeQueueLimit))),
      count_(size_t(qMax(1, threads))) {
    for (size_t i = 0; i < count_; ++i)
        threads_.emplace_back([this] { work(); });
}

TPasswordWorkers::~TPasswordWorkers() {
    {
        std::lock_guard<std::mutex> hold(lock_);
        stopping_ = true;
        queue_.clear();
        makes_.clear();
    }
    wake_.notify_all();
    for (std::thread &t : threads_)
        t.join();
}

bool TPasswordWorkers::Submit(TJob job) {
    {
        std::lock_guard<std::mutex> hold(lock_);
        std::deque<TJob> &queue = job.Make ? makes_ : queue_;
        if (stopping_ || queue.size() >= (job.Make ? makeLimit_ : limit_))
            return false;
        queue.push_back(std::move(job));
    }
    wake_.notify_all();
    return true;
}

int TPasswordWorkers::Queued() const {
    std::lock_guard<std::mutex> hold(lock_);
    return int(queue_.size());
}

int TPasswordWorkers::QueuedMakes() const {
    std::lock_guard<std::mutex> hold(lock_);
    return int(makes_.size());
}

// Under the lock: a check first; a new hash only while another thread
// stays free for checks (or there is only one thread).
bool TPasswordWorkers::next(TJob &job) {
    if (!queue_.empty()) {
        job = std::move(queue_.front());
        queue_.pop_front();
        return true;
    }
    if (!makes_.empty() && (idle_ > 1 || count_ == 1)) {
        job = std::move(makes_.front());
        makes_.pop_front();
        return true;
    }
    return false;
}

void TPasswordWorkers::work() {
    for (;;) {
        TJob job;
        {
            std::unique_lock<std::mutex> hold(lock_);
            ++idle_;
            wake_.wait(hold, [&] { return stopping_ || next(job); });
            --idle_;
            if (stopping_)
                return;
        }
        bool ok = false;
        QByteArray hash;
        if (job.Make) {
            hash = TAccountStore::MakeHash(job.Password, job.Cost);
            ok = !hash.isEmpty();
        } else {
            ok = TAccountStore::Verify(job.Password, job.Hash);
        }
        // A thread is free again: a waiting new hash may take it.
        wake_.notify_one();
        // The owner's event loop runs the answer; a destroyed owner drops it.
        QMetaObject::invokeMethod(
            owner_, [done = std::move(job.Done), ok, hash] { done(ok, hash); }, Qt::QueuedConnection);
    }
}
