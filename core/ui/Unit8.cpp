/*
 * Fills a form with one read-only text pane; lines are appended at its end, and past
 * DebugEchoLines blocks the oldest drop out.
 */
#include "Unit8.h"

#include <QPlainTextEdit>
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

void TForm8::AddDetail(const QString &line) {
    // Line breaks inside line start further blocks, which count towards the limit too.
    reDebug->appendPlainText(line);
}
