#pragma once
// Zone window "Opponent's Exile".
#include "ZoneForm.h"

TESS_ZONE_FORM(TformoExile, ttoExile)
