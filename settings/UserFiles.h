#pragma once
// Each user's own files: the folders made on a program's first start, and
// the modes that keep settings, saved games, logs and tokens to their user.
#include "platform/DataFolder.h"

// Makes the user's folders when they are missing: below an installed copy's
// XDG folders the settings, cache and data folders, and for every bundled
// game its Saves, Decks and Pictures folders; a Decks folder made here starts
// with copies of the game's bundled decks, which the user may then change.
// Files and folders an earlier copy left readable to others are tightened.
void PrepareUserFiles(const TDataPlaces &places);
