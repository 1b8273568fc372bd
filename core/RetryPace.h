#pragma once
// The pauses between tries to get a lost link back: short at first, doubling
// to a cap while the link stays away, and once the quick tries have gone on
// long enough, a slow steady pace for as long as the link is wanted. Never a
// last try: a link that is wanted is never given up by itself.
#include <QElapsedTimer>
#include <QtGlobal>

class TRetryPace {
public:
    int FirstMs = 2000;
    int MaxMs = 30000;
    // The quick tries go on this long; then one try every SlowMs.
    int QuickForMs = 600000;
    int SlowMs = 60000;

    // A new outage: the first try after FirstMs (a link that has just
    // dropped is seldom back at once), or at once.
    void Start(bool now = false) {
        pause_ = now ? 0 : FirstMs;
        since_.start();
        last_.start();
    }
    // The next try may start.
    bool Due() const { return last_.isValid() && last_.elapsed() >= pause_; }
    // A try ended without the link: the pause before the next one grows.
    void Failed() {
        last_.restart();
        pause_ = Slow() ? SlowMs : qBound(FirstMs, pause_ * 2, qMax(FirstMs, MaxMs));
    }
    // The next try at once (the user asked for one, or the route is back).
    void Now() { pause_ = 0; }
    // The quick tries are over.
    bool Slow() const { return since_.isValid() && since_.elapsed() >= QuickForMs; }
    qint64 Elapsed() const { return since_.isValid() ? since_.elapsed() : 0; }
    bool Running() const { return since_.isValid(); }
    void Stop() {
        since_.invalidate();
        last_.invalidate();
    }

private:
    int pause_ = 0;
    QElapsedTimer since_, last_;
};
