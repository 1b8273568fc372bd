#pragma once
// "Communications": echoes received commands while "Debug Mode" is checked,
// and keeps the technical detail of files that could not be loaded.
#include "Form.h"

#include <QStringList>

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

    // Adds a line to the echo. While the window is hidden the lines wait and
    // go into reDebug when it is shown: laying out every received line as it
    // came cost more than dispatching it.
    void Echo(const QString &line);
    // The whole echo, waiting lines included (they go into reDebug now).
    QString EchoedText();
    // Empties the echo.
    void ClearEcho();

protected:
    void showEvent(QShowEvent *event) override;

private:
    void flush();
    QStringList waiting_;
};
