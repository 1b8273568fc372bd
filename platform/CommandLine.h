#pragma once
// The programs' one version (set in CMake) and the command-line options that
// answer without starting the program.
#include <QString>

// "2.0.0": the project's version.
QString ProgramVersion();

// Answers --help and --version (and -h, --help-all, -v) before the program
// needs a display: when one was asked for, prints the answer to standard
// output and ends the process with exit code 0; otherwise returns, touching
// nothing. Other options are left to the program (Qt's own among them).
void AnswerInfoOptions(int argc, char **argv, const QString &name, const QString &description);
