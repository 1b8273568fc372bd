// A core file that reaches up: the layer check must name it.
#include "MainUnit.h"
#include "core/TableState.h"
#include "gamesetup/ui/NewGameDialog.h"
#include "platform/IniFile.h"
