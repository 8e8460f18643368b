// The side windows the main window looks after: the request monitor's once-a-second
// time-out check, whether the map-build assistant shows (its state save stores nothing),
// and the test benches. The IMU windows are answered by their own area over this one.
#pragma once

#include "app/shell/shell_stand_ins.h"

namespace vz {

class side_windows_for_shell final : public side_windows_stand_in {
 public:
  side_windows_for_shell() : side_windows_stand_in("main window -> side windows: IMU windows") {}
  void request_monitor_check() override;
  bool beacon_bench_shown() override;
  void beacon_bench_check() override;
  bool robot_bench_shown() override;
  void robot_bench_check() override;
  void open_test_bench(bool selected_is_robot) override;
  bool auto_map_build_shown() override;
};

}  // namespace vz
