#pragma once
// Start-up measurement: when the environment variable TESS_STARTUP_REPORT_FD
// names an open file descriptor, right after the window's first frame one
// line goes to it, "shown <CPU microseconds> <resident kB> <page faults>", so
// that a benchmark learns the moment without polling. Without the variable it
// does nothing. The start-up benchmark's own minimal window uses the same code.
class QWidget;

void ReportFirstShow(QWidget *window);
