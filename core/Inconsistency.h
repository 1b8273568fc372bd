#pragma once
#include <QString>

// The chat line ("Turn", local only) posted when an operation does not find
// a card it names by identifier. Two wordings exist; routines keep theirs.
enum class TInconsistencyWording { Semicolon, Comma };
QString InconsistencyLine(const QString &routine, TInconsistencyWording wording);
