// A deck file that reaches up into the settings: the layer check must name it.
#include "core/Strings.h"
#include "decks/CardDatabase.h"
#include "settings/GameSettings.h"
