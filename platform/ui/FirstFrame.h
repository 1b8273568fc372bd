#pragma once
// Work that waits for a window's first frame: it runs once, from the event
// loop, right after the window has first been painted, so it does not hold
// the window back (the lobby opening beside the table at start, the start-up
// report).
#include <functional>

class QWidget;

void AfterFirstFrame(QWidget *window, std::function<void()> then);

// From its making until a window's first frame, Qt's image work (smooth
// scaling, large fills) runs on one helper thread instead of one per core:
// starting them all costs a start more than the parallel work saves. Then
// there are as many as usual again.
class TOneHelperThread {
public:
    TOneHelperThread();
    void UntilFirstFrame(QWidget *window) const;

private:
    int usual_;
};
