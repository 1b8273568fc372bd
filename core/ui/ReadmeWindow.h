#pragma once
// "View Readme": the README that ships with the program, shown in a window of
// its own, so it reads the same without a browser or a network.
#include <QString>

class QWidget;

// Shows the Markdown file at path in the owner's read-me window (made on
// first use, then reused, a window of its own) and returns that window;
// nullptr and the reason when the file cannot be read.
QWidget *ShowReadme(QWidget *owner, const QString &path, QString &error);
