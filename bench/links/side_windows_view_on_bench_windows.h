// The side windows the main window looks after: the request monitor's once-a-second
// time-out check, whether the map-build assistant shows (its state save stores nothing),
// and the test benches.
#pragma once

#include <string>

#include "app/shell/main_window_links.h"

namespace vz {

class side_windows_view_on_bench_windows final : public side_windows_view {
 public:
  void request_monitor_check() override;
  bool auto_map_build_shown() override;
  void auto_map_build_save_state(const std::string& name) override;
  bool beacon_bench_shown() override;
  void beacon_bench_check() override;
  bool robot_bench_shown() override;
  void robot_bench_check() override;
  void open_test_bench(bool selected_is_robot) override;
};

}  // namespace vz
