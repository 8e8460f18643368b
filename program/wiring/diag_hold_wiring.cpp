// The oscilloscope hold of the diagnostics: the live data asks it whether RHU fused
// records are drawn and whether the modem stream reads paused.
#include "diagnostics/links/live_oscilloscope_hold_on_oscill_hold.h"
#include "live/live_links.h"
#include "program/wiring/wiring.h"

namespace vz {

void wire_diag_hold() {
  static live_oscilloscope_hold_on_oscill_hold hold;
  live_links().oscilloscope_hold = &hold;
}

}  // namespace vz
