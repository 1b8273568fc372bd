#include "PasswordWorkers.h"

#include <QMetaObject>
#include <QPointer>

TPasswordWorkers::TPasswordWorkers(QObject *owner, int threads, int queueLimit)
    : owner_(owner), limit_(size_t(qMax(1, queueLimit))) {
    for (int i = 0; i < qMax(1, threads); ++i)
        threads_.emplace_back([this] { work(); });
}

TPasswordWorkers::~TPasswordWorkers() {
    {
        std::lock_guard<std::mutex> hold(lock_);
        stopping_ = true;
        queue_.clear();
    }
    wake_.notify_all();
    for (std::thread &t : threads_)
        t.join();
}

bool TPasswordWorkers::Submit(TJob job) {
    {
        std::lock_guard<std::mutex> hold(lock_);
        if (stopping_ || queue_.size() >= limit_)
            return false;
        queue_.push_back(std::move(job));
    }
    wake_.notify_one();
    return true;
}

int TPasswordWorkers::Queued() const {
    std::lock_guard<std::mutex> hold(lock_);
    return int(queue_.size());
}

void TPasswordWorkers::work() {
    for (;;) {
        TJob job;
        {
            std::unique_lock<std::mutex> hold(lock_);
            wake_.wait(hold, [this] { return stopping_ || !queue_.empty(); });
            if (stopping_)
                return;
            job = std::move(queue_.front());
            queue_.pop_front();
        }
        bool ok = false;
        QByteArray hash;
        if (job.Make) {
            hash = TAccountStore::MakeHash(job.Password, job.Cost);
            ok = !hash.isEmpty();
        } else {
            ok = TAccountStore::Verify(job.Password, job.Hash);
        }
        // The owner's event loop runs the answer; a destroyed owner drops it.
        QMetaObject::invokeMethod(
            owner_, [done = std::move(job.Done), ok, hash] { done(ok, hash); }, Qt::QueuedConnection);
    }
}
