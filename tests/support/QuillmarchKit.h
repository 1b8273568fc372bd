#pragma once
// A deck-builder game's editor and picture files, small and drawn here: the
// GUI pictures (logo, borders, gloss, frames for Black, Red, Blue and
// White), the
// field list and the pick lists of the colour, set and format fields.
#include "TempFolder.h"

void WriteQuillmarchKit(const TempFolder &t, const QString &game);
