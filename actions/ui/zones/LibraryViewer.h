#pragma once
// Zone window "Your Library".
#include "ZoneForm.h"

TESS_ZONE_FORM(TformLibrary, ttLibrary)
