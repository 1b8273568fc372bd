#pragma once
// Zone window "Opponent's Hand".
#include "ZoneForm.h"

TESS_ZONE_FORM(TformoHand, ttoHand)
