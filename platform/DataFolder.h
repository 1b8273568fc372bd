#pragma once
#include <QString>

// "The folder of the running executable": every data path of a program
// instance starts here. Each instance holds its own copy (tests give every
// instance a temporary folder); this is the default, with a trailing "/".
QString ExecutableFolder();

// A folder path with exactly one trailing "/".
QString WithTrailingSlash(const QString &folder);
