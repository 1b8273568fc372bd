#pragma once
// Work that waits for a window's first frame: it runs once, from the event
// loop, right after the window has first been painted, so it does not hold
// the window back (the lobby opening beside the table at start, the start-up
// report).
#include <functional>

class QWidget;

void AfterFirstFrame(QWidget *window, std::function<void()> then);
