#pragma once
#include <QString>
#include <QStringList>

// Returns once a file written in probeFolder gets a later time than any
// of paths has now (modification and change time alike). File times move in
// steps of a few milliseconds: a change made within the step of an earlier
// one leaves the times as they were.
void WaitForLaterFileTimes(const QString &probeFolder, const QStringList &paths);
