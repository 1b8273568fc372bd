// Until the turn flow lands: the phase buttons are built and bound, and a
// click on one changes nothing yet.
#include "core/ui/MainUnit.h"

void TForm1::PhaseItemClick(TImageControl *, Qt::MouseButton, Qt::KeyboardModifiers, int, int) {}
