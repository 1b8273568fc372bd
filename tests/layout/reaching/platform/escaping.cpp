// A platform file that climbs out of its folder and into core.
#include "../core/TableState.h"
#include "core/Protocol.h"
#include "platform/Compat.h"
