// The self-calibration window's stage reports as they reach the beacon bench; before the
// bench's window is made they reach nothing.
#pragma once

#include <cstdint>

#include "diagnostics/selfcal/selfcal_links.h"

namespace vz {

class selfcal_bench_on_beacon_bench final : public selfcal_bench {
 public:
  void stage_result(int32_t stage, bool passed, bool result_present) override;
};

}  // namespace vz
