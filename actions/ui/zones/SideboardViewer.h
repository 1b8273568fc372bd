#pragma once
// Zone window "Your Sideboard".
#include "ZoneForm.h"

TESS_ZONE_FORM(TformSideboard, ttSideboard)
