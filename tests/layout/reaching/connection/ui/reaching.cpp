// A room's window code that reaches into the program's assembly: the layer check must name it.
#include "app/ui/Assembly.h"
#include "gamesetup/ui/NewGameDialog.h"
#include "lobby/ui/ircChat.h"
