// The self-calibration, self-test and receive oscilloscope windows as the beacon bench's
// stages open and read them, at the right edge of the screen. The oscilloscope is looked
// up at every call, the other two by their names in the window registry: a window not made
// opens nothing and reads nothing.
#pragma once

#include <cstdint>

#include "bench/multitest/devices_bench_links.h"
#include "bench/window/benches_for_program.h"

namespace vz {

class devices_bench_windows_on_diagnostics_windows final : public devices_bench_windows {
 public:
  explicit devices_bench_windows_on_diagnostics_windows(oscilloscope_window_getter oscilloscope)
      : oscilloscope_(oscilloscope) {}
  void open_self_calibration() override;
  void open_self_test() override;
  selftest_reading self_test() override;
  void open_oscilloscope(int32_t kind, int32_t stage, int32_t direction, bool start_channel_test) override;
  oscilloscope_reading oscilloscope() override;
  void oscilloscope_setup_again() override;

 private:
  oscilloscope_window_getter oscilloscope_;
};

}  // namespace vz
