#pragma once
// Zone window "Opponent's Sideboard".
#include "ZoneForm.h"

TESS_ZONE_FORM(TformoSideboard, ttoSideboard)
