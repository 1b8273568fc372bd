/*
 * Builds the fixed chat text telling the player that a routine met a bug and corrected it; the
 * wording argument changes only the punctuation of the middle sentence.
 */
#include "Inconsistency.h"

QString InconsistencyLine(const QString &routine, TInconsistencyWording wording) {
    const QString middle = wording == TInconsistencyWording::Semicolon
                               ? QStringLiteral("Don't worry; we corrected it for you, so you're fine.")
                               : QStringLiteral("Don't worry, we corrected it for you so you're fine.");
    return "Tessarolde encountered a small bug in " + routine + ".  " + middle +
           "  However, if you can recreate this bug and make this message appear again, let us know what you did to "
           "cause it so we can fix it.  Thanks!";
}
