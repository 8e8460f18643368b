// The receive oscilloscope as the robot bench's stages open and read it, at the right edge
// of the screen, and the map window's real-time player the bench turns off. The windows are
// looked up at every call: a window not made opens nothing and reads nothing.
#pragma once

#include <cstdint>

#include "bench/robot/robot_bench_links.h"
#include "bench/window/benches_for_program.h"

namespace vz {

class robot_bench_windows_on_diagnostics_windows final : public robot_bench_windows {
 public:
  robot_bench_windows_on_diagnostics_windows(oscilloscope_window_getter oscilloscope, map_window_getter map)
      : oscilloscope_(oscilloscope), map_(map) {}
  void open_oscilloscope(const robot_oscilloscope_stage& s) override;
  robot_oscilloscope_reading oscilloscope() override;
  void set_single_tx(bool on) override;
  int32_t reference_address() override;
  void set_reference_address(int32_t address) override;
  void realtime_player_off() override;

 private:
  oscilloscope_window_getter oscilloscope_;
  map_window_getter map_;
};

}  // namespace vz
