#pragma once
// The "Macros" dialog.
#include "core/ui/Form.h"

class TMacroForm : public TForm {
    Q_OBJECT
public:
    explicit TMacroForm(TInstance &app);
};
