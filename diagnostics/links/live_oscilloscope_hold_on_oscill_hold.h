// The live data asks the oscilloscope hold whether an open ultrasound oscilloscope holds the
// RHU fused records and the modem stream reads back.
#pragma once

#include "live/live_links.h"

namespace vz {

class live_oscilloscope_hold_on_oscill_hold final : public live_oscilloscope_hold {
 public:
  bool oscill_hold_active() override;
};

}  // namespace vz
