#pragma once
// The lobby window.
#include "core/ui/Form.h"

class TxmppChatForm : public TForm {
    Q_OBJECT
public:
    explicit TxmppChatForm(TInstance &app);
};
