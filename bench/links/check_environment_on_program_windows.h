// The device checks' view of the windows and the build: they keep quiet about submaps and
// unplaced devices while the battery test, the map-build assistant or the device test
// database shows, warn of equal frequencies only while the database is hidden, and an idle
// map keeps its tracks while the IMU log window or the multi player replays or rebuilds one.
// The robot demonstration's context is the map window's, so that its Start button and the
// check see one state; before the window exists the checks keep one of their own. The
// duplicate-address look and the windows above the benches are the program's (given; one
// not given answers as a program without it).
#pragma once

#include <functional>
#include <string>

#include "bench/battery/window/battery_for_program.h"
#include "devices/checks/check_links.h"

namespace vz {

struct check_windows_of_program {
  bool (*map_build_assistant_visible)() = nullptr;
  bool (*test_database_exists)() = nullptr;
  bool (*test_database_shown)() = nullptr;
  tdemo_robot_context* (*map_window_demo)() = nullptr;
};

class check_environment_on_program_windows final : public check_environment {
 public:
  using shown_by_name = std::function<bool(const std::string& window_name)>;
  // shown: whether the window of that class name exists and shows (the window registry's
  // answer unless a test gives its own).
  check_environment_on_program_windows(battery_window_getter window,
                                       std::function<void()> duplicate_address_check,
                                       check_windows_of_program windows, shown_by_name shown = {});
  bool battery_test_shown() override;
  bool map_build_assistant_visible() override;
  bool test_database_shown() override;
  bool test_database_exists_hidden() override;
  bool factory_test_profile() override;
  bool freeze_reminder() override;
  bool imu_log_or_player_shown() override;
  void duplicate_address_supervisor() override;
  tdemo_robot_context& demo_context() override;

 private:
  battery_window_getter window_;
  std::function<void()> duplicate_address_check_;
  check_windows_of_program windows_;
  shown_by_name shown_;
  tdemo_robot_context own_demo_;
};

}  // namespace vz
