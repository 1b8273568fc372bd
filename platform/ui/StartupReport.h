#pragma once
// Start-up measurement: when the environment variable TESS_STARTUP_REPORT_FD
// names an open file descriptor, the first window writes
// one line to it, "shown <CPU microseconds> <resident kB>", so that a
// benchmark learns the moment without polling. Without the variable it does
// nothing. The start-up benchmark's own minimal window uses the same code.
class QWidget;

void ReportFirstShow(QWidget *window);
