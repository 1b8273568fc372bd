#pragma once
// Zone window "Opponent's Library".
#include "ZoneForm.h"

TESS_ZONE_FORM(TformoLibrary, ttoLibrary)
