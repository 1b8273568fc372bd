#pragma once
// The autosave, paced and written off the window's thread. Every phase
// change asks for one; the table is taken at once (a cheap copy that shares
// its texts), but at most one write starts per interval, however many
// requests come, and each write runs on the writer's own thread. A request
// that waits is replaced by a newer one: only the newest table is written.
#include "SavedGame.h"

#include <QElapsedTimer>
#include <QObject>
#include <QString>
#include <QThreadPool>

#include <atomic>
#include <optional>

class QTimer;

class TAutosaveWriter : public QObject {
    Q_OBJECT
public:
    explicit TAutosaveWriter(QObject *parent = nullptr);
    // Waits for the write under way; a waiting request is dropped (Finish
    // first to keep it).
    ~TAutosaveWriter() override;

    // The shortest time between the starts of two writes.
    int IntervalMs = 3000;

    // The table of the job is to be saved: written once the interval since
    // the last write has passed (at once when it has).
    void Request(TSaveJob job);
    // A waiting request starts its write now, without waiting for the
    // interval (the table is about to be replaced).
    void Flush();
    // As Request, but written as soon as no write is under way, without
    // waiting for the interval; requests meanwhile replace it, so no more
    // than one write waits however many come.
    void RequestSoon(TSaveJob job);
    // Flush, then wait until every write has ended and been reported. True
    // when the last write succeeded (or there was none).
    bool Finish();

    bool Waiting() const { return waiting_.has_value(); }
    bool Writing() const { return running_ > 0; }
    // What was written since the start: files and bytes.
    qint64 Writes() const { return writes_.load(); }
    qint64 BytesWritten() const { return bytes_.load(); }

signals:
    // A write failed: the file and the reason. Delivered on the window's
    // thread, once per failed write.
    void Failed(const QString &path, const QString &error);
    // A write ended well: the journal mark of the table it wrote. Delivered
    // on the window's thread.
    void Written(const QString &path, const QByteArray &journalMark);

private:
    void start();
    void due();
    void ended(bool ok, const QString &path, const QByteArray &mark, const QString &error);
    void arm();

    QTimer *timer_;
    QThreadPool pool_;
    std::optional<TSaveJob> waiting_;
    QElapsedTimer sinceStart_;
    int running_ = 0;
    bool soon_ = false;
    bool lastOk_ = true;
    std::atomic<qint64> writes_{0}, bytes_{0};
};
