// The battery test window among the program's windows: what the device code asks of it
// (running, group and mode for the modem's router block; the state answers' voltages; the
// router write that confirms the test; the hold while a device changes) and what the
// device checks ask of the windows. The window is looked up at every call: none before
// start-up made it.
#pragma once

#include <functional>
#include <string>

#include "devices/checks/check_links.h"
#include "devices/links/bench_link.h"

namespace vz {

class Tbattery_test_form;

using battery_window_getter = Tbattery_test_form* (*)();

// The window's share of the bench link, laid over the link plugged before.
class battery_bench_link final : public bench_pass_on {
 public:
  battery_bench_link(bench_link& next, battery_window_getter window) : bench_pass_on(next), window_(window) {}
  bool battery_test_running() override;
  int32_t battery_test_group() override;
  bool battery_test_discharge() override;
  void battery_sample(int32_t radio_address, int32_t millivolts) override;
  void battery_modem_settings_written() override;
  void battery_device_changed() override;

 private:
  battery_window_getter window_;
};

// The device checks' view of the windows: they keep quiet about submaps and unplaced
// devices while the battery test shows, and an idle map keeps its tracks while the IMU log
// window or the multi player replays or rebuilds one. The duplicate-address look is the
// program's (given); what it leaves out answers as a program without those windows.
class check_environment_of_windows final : public check_environment_stand_in {
 public:
  using shown_by_name = std::function<bool(const std::string& window_name)>;
  // shown: whether the window of that class name exists and shows (the window registry's
  // answer unless a test gives its own).
  check_environment_of_windows(battery_window_getter window, std::function<void()> duplicate_address_check,
                               shown_by_name shown = {});
  bool battery_test_shown() override;
  bool imu_log_or_player_shown() override;
  void duplicate_address_supervisor() override;

 private:
  battery_window_getter window_;
  std::function<void()> duplicate_address_check_;
  shown_by_name shown_;
};

}  // namespace vz
