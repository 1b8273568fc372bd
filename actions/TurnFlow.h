#pragma once
// The rules of the phase bar that need no window: which click changes the
// phase, which sound a phase plays, where the menu's "Advance Phase" goes.
#include <QList>
#include <QString>

// A click on a draw step draws without changing the phase unless the game is
// in the upkeep and the click is not a right click, or Shift is held. `draw`
// is the button's draw entry; "false" never makes a click draw-only.
bool IsDrawOnlyClick(const QString &currentPhase, bool rightButton, bool shift, const QString &draw);

// "TakeTurn.wav" for a "start" button, "EndTurn.wav" for an "end" button,
// "Phase.wav" for the others.
QString PhaseSoundFile(const QString &turn);

// The button "Advance Phase" clicks: the one after the button marked 1, the
// first after the last or when none is marked; -1 on an empty bar.
int AdvancePhaseTarget(const QList<qint32> &tags);
