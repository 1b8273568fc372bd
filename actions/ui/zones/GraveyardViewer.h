#pragma once
// Zone window "Your Graveyard".
#include "ZoneForm.h"

TESS_ZONE_FORM(TformGrave, ttGrave)
