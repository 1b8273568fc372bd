#pragma once
// The "Create a Token" dialog.
#include "core/ui/Form.h"

class TForm6 : public TForm {
    Q_OBJECT
public:
    explicit TForm6(TInstance &app);
};
