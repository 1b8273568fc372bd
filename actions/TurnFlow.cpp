/*
 * Answers questions about the phase bar from plain texts and tags, and leaves acting on the
 * answers to the caller.
 */
#include "TurnFlow.h"

bool IsDrawOnlyClick(const QString &currentPhase, bool rightButton, bool shift, const QString &draw) {
    return (currentPhase != QLatin1String("Upkeep") || rightButton) && !shift && draw != QLatin1String("false");
}

QString PhaseSoundFile(const QString &turn) {
    if (turn == QLatin1String("start"))
        return QStringLiteral("TakeTurn.wav");
    if (turn == QLatin1String("end"))
        return QStringLiteral("EndTurn.wav");
    return QStringLiteral("Phase.wav");
}

int AdvancePhaseTarget(const QList<qint32> &tags) {
    if (tags.isEmpty())
        return -1;
    // Tags 0, 1, 0 give button 2; tags 0, 0, 1 wrap round to button 0.
    const int marked = int(tags.indexOf(1));
    if (marked < 0 || marked + 1 >= tags.size())
        return 0;
    return marked + 1;
}
