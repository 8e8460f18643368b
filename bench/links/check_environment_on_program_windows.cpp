/*
 * Answers the device checks' questions by asking the windows and the build profile afresh on each
 * call, so no answer goes stale. The functions for the upper windows may be null, which counts as
 * "no" or, for the demonstration, as no map window.
 */
#include "bench/links/check_environment_on_program_windows.h"

#include <utility>

#include "app/shell/window_registry.h"
#include "base/state/build_profile.h"
#include "bench/battery/window/battery_test_form.h"

namespace vz {

check_environment_on_program_windows::check_environment_on_program_windows(
    battery_window_getter window, std::function<void()> duplicate_address_check,
    check_windows_of_program windows, shown_by_name shown)
    : window_(window),
      duplicate_address_check_(std::move(duplicate_address_check)),
      windows_(windows),
      shown_(std::move(shown)) {
  if (!shown_) shown_ = [](const std::string& name) { return window_shown(name); };
}

bool check_environment_on_program_windows::battery_test_shown() {
  // The getter is called without a null test, so the constructor must be given one; the window it
  // returns may be null.
  Tbattery_test_form* w = window_();
  return w && w->isVisible();
}

bool check_environment_on_program_windows::map_build_assistant_visible() {
  return windows_.map_build_assistant_visible && windows_.map_build_assistant_visible();
}

bool check_environment_on_program_windows::test_database_shown() {
  return windows_.test_database_shown && windows_.test_database_shown();
}

bool check_environment_on_program_windows::test_database_exists_hidden() {
  // False also when there is no database window, so a false answer here does not mean that it is
  // showing.
  return windows_.test_database_exists && windows_.test_database_exists() && !test_database_shown();
}

bool check_environment_on_program_windows::factory_test_profile() {
  return current_profile().is_factory_test();
}

bool check_environment_on_program_windows::freeze_reminder() { return current_profile().freeze_reminder; }

bool check_environment_on_program_windows::imu_log_or_player_shown() {
  return shown_("Timu_log_form") || shown_("Tplayer_multi_form");
}

void check_environment_on_program_windows::duplicate_address_supervisor() {
  if (duplicate_address_check_) duplicate_address_check_();
}

tdemo_robot_context& check_environment_on_program_windows::demo_context() {
  // Nothing is copied from own_demo_ once the map window's context appears, so a reference kept
  // from an earlier call may point to the wrong state.
  tdemo_robot_context* map_window_context = windows_.map_window_demo ? windows_.map_window_demo() : nullptr;
  return map_window_context ? *map_window_context : own_demo_;
}

}  // namespace vz
