#pragma once
// Request handlers of the simulated unit, one group per feature. Each reads the unit's
// values from its configuration and its settings image and builds its answer with the
// codec; the destination address of the answers is set by the caller beforehand.
#include "simunitconfig.h"
#include "simunitdispatcher.h"

// TP_DISCOVER: the offer.
void addDiscoveryHandlers(SimUnitDispatcher &dispatcher, const SimUnitConfig &config);
// TP_SETTINGS GET_FIXED: the fixed settings of the image. (The system settings belong to
// the login, simunitlogin.h.)
void addSettingsReadHandlers(SimUnitDispatcher &dispatcher);
