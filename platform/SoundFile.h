#pragma once
// The table's sounds are WAVE files that a sound pack from others may
// replace. One is checked before the player program gets it: its head read,
// never the whole file, so that a damaged or endless one is refused with the
// reason and no sound keeps a player running for long.
#include <QString>

// Larger than any table sound: a second or two of sound takes tens of KB.
inline constexpr qint64 MaxSoundFileBytes = 16 * 1024 * 1024;
// The longest a table sound plays; a player still running after it (and a
// few seconds more) is ended.
inline constexpr int MaxSoundSeconds = 30;

// Why the file cannot be played as a table sound, or "" when it can: no
// regular file or larger than MaxSoundFileBytes, no RIFF WAVE file, no sound
// format a player knows (PCM or floating point, 1 to 8 channels, 1 to 384000
// samples a second), sound data missing or cut short, or longer than
// MaxSoundSeconds. A missing file is said as such too.
QString SoundFileProblem(const QString &path);
