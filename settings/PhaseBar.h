#pragma once
// The phase-bar definition of a game (Games/<game>/<game>.ini) and the
// placement of its buttons on the bar. Plain logic: the main window builds
// the picture buttons from it.
#include <QList>
#include <QRect>
#include <QSize>
#include <QString>

struct TPhaseButtonDef {
    QString Name;     // the phase; its button is the component "bi" + Name
    QString Hint;     // tooltip
    QString Announce; // follows the player's name in the phase-change chat line
    QString Turn;     // "start", "end" or anything else (an ordinary phase)
    QString Draw;     // "true": a draw step
    QString Rotate;   // "true": a local click untaps the own cards
};

struct TPhaseBarDefinition {
    QList<TPhaseButtonDef> Buttons;
    // Empty when the definition can be built; otherwise why not.
    QString Error;
};

// Reads the definition with the key defaults. A missing file, a count that is
// no number or below one, and names that are not distinct identifiers are
// reported in Error (the old bar is then kept).
TPhaseBarDefinition ReadPhaseBarDefinition(const QString &fileName);

// Letters, digits and underscores, not starting with a digit.
bool IsValidPhaseName(const QString &name);

struct TPhaseBarLayout {
    QList<int> Lefts; // one per button, in bar order
    QRect Shape;      // the turn marker over the whole row
};

// Centres the buttons side by side on a bar of the given width, all at `top`.
TPhaseBarLayout LayoutPhaseBar(int barWidth, const QList<QSize> &buttonSizes, int top);
