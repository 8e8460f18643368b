// The receive oscilloscope's stage reports as they reach the two benches: the beacon bench
// when it shows, else the robot bench; its pictures go to the beacon bench's run folder
// while it tests, else to the tests folder while the robot bench tests, else nowhere.
#pragma once

#include <cstdint>
#include <string>

#include "diagnostics/rxosc/rxosc_links.h"

namespace vz {

class rxosc_benches_on_bench_windows final : public rxosc_benches {
 public:
  bool device_bench_visible() override;
  bool robot_bench_visible() override;
  void stage_result(int32_t test_kind, bool passed, bool finished) override;
  void configure_test_devices(trobot_vodudoduz_parameters& device,
                              trobot_vodudoduz_parameters* beacon) override;
  void mark_test_done(int32_t test_kind) override;
  std::string result_folder() override;
};

}  // namespace vz
