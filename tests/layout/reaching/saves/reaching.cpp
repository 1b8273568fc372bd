// Plain logic of a room that reaches into window code: the layer check must name it.
#include "decks/CardDatabase.h"
#include "gamesetup/ui/NewGameDialog.h"
#include "session/GameSession.h"
