#include "bench/battery/window/battery_for_program.h"

#include <utility>

#include "app/shell/window_registry.h"
#include "base/state/build_profile.h"
#include "bench/battery/window/battery_test_form.h"

namespace vz {

void battery_bench_link::listen(device_event_lists& events) {
  const std::string name = "battery test window";
  events.battery_test_running.add(name, [this] { return battery_test_running(); });
  events.battery_test_group.add(name, [this] { return battery_test_group(); });
  events.battery_test_discharge.add(name, [this] { return battery_test_discharge(); });
  events.battery_sample.add(
      name, [this](int32_t address, int32_t millivolts) { battery_sample(address, millivolts); });
  events.battery_modem_settings_written.add(name, [this] { battery_modem_settings_written(); });
  events.battery_device_changed.add(name, [this] { battery_device_changed(); });
}

bool battery_bench_link::battery_test_running() {
  Tbattery_test_form* w = window_();
  return w && w->test_running();
}

std::optional<int32_t> battery_bench_link::battery_test_group() {
  Tbattery_test_form* w = window_();
  if (!w) return std::nullopt;
  return w->running_group();
}

// Without the window the router block says discharge, the test's first mode.
std::optional<bool> battery_bench_link::battery_test_discharge() {
  Tbattery_test_form* w = window_();
  if (!w) return std::nullopt;
  return w->discharge_mode();
}

void battery_bench_link::battery_sample(int32_t radio_address, int32_t millivolts) {
  Tbattery_test_form* w = window_();
  // A radio address is one byte: anything else would land on another unit's row.
  if (w && radio_address >= 0 && radio_address <= 255) w->add_sample(uint8_t(radio_address), millivolts);
}

void battery_bench_link::battery_modem_settings_written() {
  if (Tbattery_test_form* w = window_()) w->modem_settings_written();
}

void battery_bench_link::battery_device_changed() {
  Tbattery_test_form* w = window_();
  if (w && w->isVisible()) w->hold_sampling();
}

check_environment_of_windows::check_environment_of_windows(battery_window_getter window,
                                                           std::function<void()> duplicate_address_check,
                                                           check_windows_of_program windows, shown_by_name shown)
    : window_(window),
      duplicate_address_check_(std::move(duplicate_address_check)),
      windows_(windows),
      shown_(std::move(shown)) {
  if (!shown_) shown_ = [](const std::string& name) { return window_shown(name); };
}

bool check_environment_of_windows::battery_test_shown() {
  Tbattery_test_form* w = window_();
  return w && w->isVisible();
}

bool check_environment_of_windows::map_build_assistant_visible() {
  return windows_.map_build_assistant_visible && windows_.map_build_assistant_visible();
}

bool check_environment_of_windows::test_database_shown() {
  return windows_.test_database_shown && windows_.test_database_shown();
}

bool check_environment_of_windows::test_database_exists_hidden() {
  return windows_.test_database_exists && windows_.test_database_exists() && !test_database_shown();
}

bool check_environment_of_windows::factory_test_profile() { return current_profile().is_factory_test(); }

bool check_environment_of_windows::freeze_reminder() { return current_profile().freeze_reminder; }

bool check_environment_of_windows::imu_log_or_player_shown() {
  return shown_("Timu_log_form") || shown_("Tplayer_multi_form");
}

void check_environment_of_windows::duplicate_address_supervisor() {
  if (duplicate_address_check_) duplicate_address_check_();
}

tdemo_robot_context& check_environment_of_windows::demo_context() {
  tdemo_robot_context* map_window_context = windows_.map_window_demo ? windows_.map_window_demo() : nullptr;
  return map_window_context ? *map_window_context : own_demo_;
}

}  // namespace vz
