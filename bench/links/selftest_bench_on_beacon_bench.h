// The self-test window's stage reports as they reach the beacon bench, and what it asks of
// the bench: the run's folder, whether the bench tests and whether it shows. Before the
// bench's window is made the reports reach nothing and the bench neither tests nor shows.
#pragma once

#include <cstdint>
#include <string>

#include "diagnostics/selftest/selftest_window_links.h"

namespace vz {

class selftest_bench_on_beacon_bench final : public selftest_bench {
 public:
  void stage_result(int32_t stage, bool passed, bool result_present) override;
  std::string session_folder() override;
  bool test_mode_active() override;
  bool bench_visible() override;
};

}  // namespace vz
