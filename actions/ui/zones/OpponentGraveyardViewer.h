#pragma once
// Zone window "Opponent's Graveyard".
#include "ZoneForm.h"

TESS_ZONE_FORM(TformoGrave, ttoGrave)
