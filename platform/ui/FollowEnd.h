#pragma once
// A text pane that keeps its newest line in view while the reader follows
// the end: a pane lays a line out (and may be made smaller) after the line
// was added, so the end is kept whenever the scroll range changes, not only
// when a line comes. Once the reader scrolls up, the pane stays where it is.
class QScrollBar;

void FollowEnd(QScrollBar *bar);
