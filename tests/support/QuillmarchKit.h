#pragma once
// A deck-builder game's editor and picture files, small and drawn here: the
// GUI pictures (logo, borders, gloss, frames for Black, Red, Blue and
// White), the
// field list and the pick lists of the colour, set and format fields.
#include "TempFolder.h"

#include <QCoreApplication>

void WriteQuillmarchKit(const TempFolder &t, const QString &game);

// Lets the window's queued work (delayed displays, deferred layouts) run.
inline void SettleEvents() {
    for (int i = 0; i < 3; ++i)
        QCoreApplication::processEvents();
}
