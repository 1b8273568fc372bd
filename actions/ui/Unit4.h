#pragma once
// The "Die Roll" dialog.
#include "core/ui/Form.h"

class TForm4 : public TForm {
    Q_OBJECT
public:
    explicit TForm4(TInstance &app);
};
