#include "CommunicationsWindow.h"

#include <QPlainTextEdit>
#include <QTextDocument>
#include <QVBoxLayout>

TForm8::TForm8(TInstance &app) : TForm(app, "Form8", "Communications", 480, 360) {
    reDebug = new QPlainTextEdit(this);
    reDebug->setObjectName("reDebug");
    reDebug->setReadOnly(true);
    reDebug->setUndoRedoEnabled(false);
    reDebug->setMaximumBlockCount(DebugEchoLines);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(reDebug);
}

void TForm8::Echo(const QString &line) {
    if (isVisible()) {
        reDebug->appendPlainText(line);
        return;
    }
    waiting_.append(line);
    // The pane keeps DebugEchoLines; so do the waiting lines, cut back in
    // batches.
    if (waiting_.size() >= 2 * DebugEchoLines)
        waiting_.remove(0, waiting_.size() - DebugEchoLines);
}

void TForm8::flush() {
    if (waiting_.isEmpty())
        return;
    if (waiting_.size() > DebugEchoLines)
        waiting_.remove(0, waiting_.size() - DebugEchoLines);
    // One append of many lines: the pane lays them out when it shows them.
    reDebug->appendPlainText(waiting_.join(QLatin1Char('\n')));
    waiting_.clear();
}

QString TForm8::EchoedText() {
    flush();
    return reDebug->toPlainText();
}

void TForm8::ClearEcho() {
    waiting_.clear();
    if (!reDebug->document()->isEmpty())
        reDebug->clear();
}

void TForm8::showEvent(QShowEvent *event) {
    flush();
    TForm::showEvent(event);
}

void TForm8::AddDetail(const QString &line) {
    // In line with the echo, so that the window shows both in the order they came.
    Echo(line);
}
