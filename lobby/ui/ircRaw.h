#pragma once
// The chat client's raw traffic.
#include "core/ui/Form.h"

class QPlainTextEdit;

class TxmppRawForm : public TForm {
    Q_OBJECT
public:
    explicit TxmppRawForm(TInstance &app);

    QPlainTextEdit *DebugMemo;
};
