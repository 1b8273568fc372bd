// A session file that reaches up into the saved games: the layer check must name it.
#include "core/Protocol.h"
#include "saves/SavedGame.h"
#include "session/ui/GameLinkWatch.h"
