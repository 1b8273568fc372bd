#pragma once
// A program's icon, drawn by the data generator at the usual sizes: the same
// pictures the desktop shows for the program serve as its windows' icon.
#include <QIcon>
#include <QString>

// The sizes the generator draws, in pixels.
inline constexpr int ProgramIconSizes[] = {16, 22, 24, 32, 48, 64, 128, 256};

// "AppIcons/hicolor/<n>x<n>/apps/<name>.png" below the data folder, or, for
// an installed copy, the same below share/icons beside share/tessarolde.
QIcon ProgramIcon(const QString &dataFolder, const QString &name);
