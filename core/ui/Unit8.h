#pragma once
// "Communications": echoes received commands while "Debug Mode" is checked.
#include "Form.h"

class QPlainTextEdit;

class TForm8 : public TForm {
    Q_OBJECT
public:
    explicit TForm8(TInstance &app);

    QPlainTextEdit *reDebug;
};
