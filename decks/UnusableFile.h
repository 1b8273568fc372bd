#pragma once
// What a player is told when a file chosen to load cannot be used: which
// file, why in words the player can act on, and that nothing changed. The
// reader's own detail belongs in the Communications window, not here.
#include <QString>

// kind names what the file should have been, with its article: "a deck",
// "a saved game". refusal: the reason a limit refused the file, in words
// fit to show ("it is 16.0 MB, larger than any deck file (at most 4.0 MB)"),
// said in place of the general words.
QString UnusableFileMessage(const QString &path, const QString &kind, const QString &refusal = QString());
