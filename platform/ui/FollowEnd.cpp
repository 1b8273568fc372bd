/*
 * Keeps a scroll bar at its end as its range grows, pausing while it is scrolled away from the end
 * and resuming once it is back.
 */
#include "FollowEnd.h"

#include <QScrollBar>
#include <memory>

void FollowEnd(QScrollBar *bar) {
    auto following = std::make_shared<bool>(true);
    QObject::connect(bar, &QScrollBar::valueChanged, bar,
                     [bar, following](int value) { *following = value >= bar->maximum(); });
    // If the maximum grows from 100 to 120 while the value is 100, the flag is still true from
    // before, so the bar moves to 120.
    QObject::connect(bar, &QScrollBar::rangeChanged, bar, [bar, following](int, int maximum) {
        if (*following)
            bar->setValue(maximum);
    });
}
