/*
 * Builds a form filled edge to edge by one read-only text pane, which other code reaches through
 * the public DebugMemo.
 */
#include "ircRaw.h"

#include <QPlainTextEdit>
#include <QVBoxLayout>

TxmppRawForm::TxmppRawForm(TInstance &app) : TForm(app, "xmppRawForm", "Raw Traffic", 688, 432) {
    DebugMemo = new QPlainTextEdit(this);
    DebugMemo->setObjectName("DebugMemo");
    DebugMemo->setReadOnly(true);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(DebugMemo);
}
