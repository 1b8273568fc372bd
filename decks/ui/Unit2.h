#pragma once
// The "New Game" dialog: deck panel on the left, connection panel on the right.
#include "core/ui/Form.h"

class TForm2 : public TForm {
    Q_OBJECT
public:
    explicit TForm2(TInstance &app);
};
