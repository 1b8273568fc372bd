/*
 * Keeps the newest save job and hands it to a pool of one thread, pacing the starts with a
 * single-shot timer. A request goes into waiting_ and arm sets the timer; when it fires, start
 * moves the job to the pool, and a queued call to ended reports the result on this object's thread
 * and arms again. The writing task itself changes only the two atomic counters.
 */
#include "AutosaveWriter.h"

#include <QCoreApplication>
#include <QTimer>

#include <exception>
#include <utility>

TAutosaveWriter::TAutosaveWriter(QObject *parent) : QObject(parent), timer_(new QTimer(this)) {
    timer_->setSingleShot(true);
    connect(timer_, &QTimer::timeout, this, &TAutosaveWriter::due);
    // One writer thread: writes land in the order they were asked for.
    pool_.setMaxThreadCount(1);
    pool_.setExpiryTimeout(-1);
}

TAutosaveWriter::~TAutosaveWriter() {
    pool_.waitForDone();
}

void TAutosaveWriter::Request(TSaveJob job) {
    waiting_ = std::move(job);
    arm();
}

void TAutosaveWriter::arm() {
    if (!waiting_ || timer_->isActive() || running_ > 0)
        return;
    // Before the first write the whole interval counts as passed, so the wait is 0; with 1000 of
    // 3000 ms gone it is 2000.
    const qint64 since = sinceStart_.isValid() ? sinceStart_.elapsed() : IntervalMs;
    timer_->start(int(qBound<qint64>(0, qint64(IntervalMs) - since, qint64(IntervalMs))));
}

void TAutosaveWriter::due() {
    // A write still under way: the next starts when it has ended.
    if (running_ == 0)
        start();
}

void TAutosaveWriter::Flush() {
    timer_->stop();
    start();
}

void TAutosaveWriter::RequestSoon(TSaveJob job) {
    waiting_ = std::move(job);
    if (running_ == 0) {
        timer_->stop();
        start();
        return;
    }
    soon_ = true;
}

bool TAutosaveWriter::Finish() {
    Flush();
    pool_.waitForDone();
    // Their reports are waiting in the queue: taken now, in order.
    QCoreApplication::sendPostedEvents(this, QEvent::MetaCall);
    return lastOk_;
}

void TAutosaveWriter::start() {
    if (!waiting_)
        return;
    TSaveJob job = std::move(*waiting_);
    waiting_.reset();
    sinceStart_.start();
    // A count, not a flag: Flush can queue a second write behind the one under way.
    ++running_;
    pool_.start([this, job = std::move(job)] {
        QString error;
        qint64 bytes = 0;
        bool ok = false;
        try {
            ok = WriteSaveJob(job, error, &bytes);
        } catch (const std::exception &e) {
            error = QString::fromUtf8(e.what());
        }
        if (ok) {
            ++writes_;
            bytes_ += bytes;
        }
        QMetaObject::invokeMethod(
            this, [this, ok, path = job.Path, mark = job.Game.JournalMark, error] { ended(ok, path, mark, error); },
            Qt::QueuedConnection);
    });
}

void TAutosaveWriter::ended(bool ok, const QString &path, const QByteArray &mark, const QString &error) {
    --running_;
    lastOk_ = ok;
    if (ok)
        emit Written(path, mark);
    else
        emit Failed(path, error);
    // A RequestSoon made during the write starts here, past the interval; any other waiting job
    // goes through arm.
    if (std::exchange(soon_, false) && running_ == 0 && waiting_) {
        timer_->stop();
        start();
        return;
    }
    arm();
}
