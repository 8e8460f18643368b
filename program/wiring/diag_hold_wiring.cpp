// The oscilloscope hold of the diagnostics: the live data asks it whether RHU fused
// records are drawn and whether the modem stream reads paused.
#include "diagnostics/hold/oscill_hold.h"
#include "live/live_links.h"
#include "program/wiring/wiring.h"

namespace vz {

namespace {

class oscill_hold_for_live : public live_oscilloscope_hold {
 public:
  bool oscill_hold_active() override { return oscill_hold().oscill_hold_active; }
};

}  // namespace

void wire_diag_hold() {
  static oscill_hold_for_live hold;
  live_links().oscilloscope_hold = &hold;
}

}  // namespace vz
