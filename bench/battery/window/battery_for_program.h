// The battery test window among the program's windows: what the device code asks of it
// (running, group and mode for the modem's router block; the state answers' voltages; the
// router write that confirms the test; the hold while a device changes) and what the
// device checks ask of the windows. The window is looked up at every call: none before
// start-up made it.
#pragma once

#include <functional>
#include <string>

#include "devices/checks/check_links.h"
#include "devices/links/device_events.h"

namespace vz {

class Tbattery_test_form;

using battery_window_getter = Tbattery_test_form* (*)();

// The window's share of the device events.
class battery_bench_link final {
 public:
  explicit battery_bench_link(battery_window_getter window) : window_(window) {}
  // Registers the window for the device events it follows.
  void listen(device_event_lists& events);
  bool battery_test_running();
  // None without the window.
  std::optional<int32_t> battery_test_group();
  std::optional<bool> battery_test_discharge();
  void battery_sample(int32_t radio_address, int32_t millivolts);
  void battery_modem_settings_written();
  void battery_device_changed();

 private:
  battery_window_getter window_;
};

// The device checks' view of the windows and the build: they keep quiet about submaps and
// unplaced devices while the battery test, the map-build assistant or the device test
// database shows, warn of equal frequencies only while the database is hidden, and an idle
// map keeps its tracks while the IMU log window or the multi player replays or rebuilds one.
// The robot demonstration's context is the map window's, so that its Start button and the
// check see one state; before the window exists the checks keep one of their own. The
// duplicate-address look and the windows above the benches are the program's (given; one
// not given answers as a program without it).
struct check_windows_of_program {
  bool (*map_build_assistant_visible)() = nullptr;
  bool (*test_database_exists)() = nullptr;
  bool (*test_database_shown)() = nullptr;
  tdemo_robot_context* (*map_window_demo)() = nullptr;
};

class check_environment_of_windows final : public check_environment {
 public:
  using shown_by_name = std::function<bool(const std::string& window_name)>;
  // shown: whether the window of that class name exists and shows (the window registry's
  // answer unless a test gives its own).
  check_environment_of_windows(battery_window_getter window, std::function<void()> duplicate_address_check,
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
