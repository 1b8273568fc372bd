#pragma once
// "Communications": echoes received commands while "Debug Mode" is checked,
// and keeps the technical detail of files that could not be loaded.
#include "Form.h"

class QPlainTextEdit;

// The echo keeps the newest lines only: a long game (or a flooding peer)
// must not grow it without end.
constexpr int DebugEchoLines = 10000;

class TForm8 : public TForm {
    Q_OBJECT
public:
    explicit TForm8(TInstance &app);

    QPlainTextEdit *reDebug;

    // One line of detail behind a message the player was shown.
    void AddDetail(const QString &line);
};
