#pragma once
// Zone window "Your Exile".
#include "ZoneForm.h"

TESS_ZONE_FORM(TformExile, ttExile)
