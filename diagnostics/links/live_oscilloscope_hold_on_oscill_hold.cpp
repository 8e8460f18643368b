/*
 * Reads the flag afresh from the shared hold at each call, keeping no copy.
 */
#include "diagnostics/links/live_oscilloscope_hold_on_oscill_hold.h"

#include "diagnostics/hold/oscill_hold.h"

namespace vz {

bool live_oscilloscope_hold_on_oscill_hold::oscill_hold_active() { return oscill_hold().oscill_hold_active; }

}  // namespace vz
