#pragma once
// How long the event loop went without answering: a timer beats every few
// milliseconds and the longest pause between two beats is kept, less the
// time the thread stood ready while other programs had the processors (on a
// busy machine that is the machine's delay, not the program's).
#include <QElapsedTimer>
#include <QFile>
#include <QTimer>

class EventLoopGap {
public:
    explicit EventLoopGap(int beatMs = 5) {
        beat_.setInterval(beatMs);
        QObject::connect(&beat_, &QTimer::timeout, [this] { tick(); });
    }
    void Start() {
        readyWait_ = threadReadyWaitMs();
        clock_.start();
        beat_.start();
    }
    void Stop() { beat_.stop(); }
    // The longest pause, less the processor wait; and as measured.
    double WorstMs() const { return worst_; }
    qint64 WorstRawMs() const { return worstRaw_; }

    // How long this thread has stood ready while other programs had the
    // processors, in all.
    static double threadReadyWaitMs() {
        QFile stat("/proc/thread-self/schedstat");
        if (!stat.open(QIODevice::ReadOnly))
            return 0;
        return stat.readAll().split(' ').value(1).toDouble() / 1e6;
    }

private:
    void tick() {
        const qint64 gap = clock_.restart();
        const double waited = threadReadyWaitMs();
        worst_ = qMax(worst_, double(gap) - (waited - readyWait_));
        worstRaw_ = qMax(worstRaw_, gap);
        readyWait_ = waited;
    }
    QTimer beat_;
    QElapsedTimer clock_;
    double readyWait_ = 0, worst_ = 0;
    qint64 worstRaw_ = 0;
};
