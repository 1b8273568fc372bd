#pragma once
// The developer's view of the table records.
#include "core/ui/Form.h"

class TForm10 : public TForm {
    Q_OBJECT
public:
    explicit TForm10(TInstance &app);
};
