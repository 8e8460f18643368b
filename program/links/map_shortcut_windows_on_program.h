// The map window's shortcut keys reach the program's windows: the oscilloscopes' freeze and
// zoom steps, the self-test window, the map-build assistant's cluster restart, the battery
// test and the accelerometer calibration's pause.
#pragma once

#include "map/window/map_window_links.h"

namespace vz {

class map_shortcut_windows_on_program final : public map_shortcut_windows {
 public:
  void oscilloscope_freeze() override;
  bool oscilloscope_zoom_step(bool back) override;
  void open_selftest_window() override;
  void reactivate_current_cluster() override;
  void open_battery_test() override;
  void toggle_accel_calibration_pause() override;
};

}  // namespace vz
