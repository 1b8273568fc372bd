#pragma once
// Rules of the token dialog that need no window.
#include <QString>
#include <QStringList>

// More copies than this in one go would freeze the table and flood the peer.
inline constexpr qint32 MaxTokenCopies = 100;

// The colour items of the dialog, in order.
const QStringList &TokenColorItems();

// One of the eight colour names in the case typed, otherwise "Colorless".
QString TokenColor(const QString &typed);

// Why a token cannot carry this name (its card file would be written outside
// the card database), or empty when it can.
QString TokenNameProblem(const QString &name);
