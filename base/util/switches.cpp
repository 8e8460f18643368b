/*
 * Keeps one process-wide state object behind free functions and passes mode changes on to the
 * shell, the panels and the refresh hooks. A mode change is either applied at once through
 * apply_interface_mode or marked and picked up by the next interface_mode_monitor call. The triple
 * switch and the panel visibility store their value first and then call out, each under a flag
 * that drops calls made from inside the callbacks.
 */
#include "base/util/switches.h"

#include <vector>

#include "base/queue/async_queue_db.h"
#include "base/settings/global_params.h"
#include "base/settings/settings_writer.h"
#include "base/state/global_state.h"

namespace vz {

namespace {

struct switches_state {
  bool mode_changed = false;
  selected_device_snapshot selected;
  modem_snapshot modem;
  bool triple = false;
  bool triple_notifying = false;
  std::vector<triple_cases_listener> triple_listeners;
  bool panel_visible = true;
  bool panel_setting = false;
  std::function<void(bool)> panel_hook;
  int robot_test_state = 0;
};

switches_state& state() {
  static switches_state s;
  return s;
}

}  // namespace

switch_links& switches_links() {
  static switch_links links;
  return links;
}

void interface_mode_changed() { state().mode_changed = true; }

void apply_interface_mode(int mode) {
  const auto& l = switches_links();
  l.shell->main_window_mode(mode);
  run_mode_refresh_hook(mode_refresh_slot::devices);
  // The panels follow the stored mode, not the argument, so the mode must be set before this call,
  // as advanced_mode_toggle does.
  l.panels->above_user(get_interface_mode() > 0);
  refresh_mode_dependents();
}

void advanced_mode_toggle(bool checked) {
  const auto& l = switches_links();
  int mode;
  if (l.shell->ctrl_pressed()) {
    // Ctrl switches between admin and advanced.
    l.panels->release_ctrl_emulation();
    // Mode 2 goes to 1, and 0 or 1 goes to 2; checked plays no part here.
    mode = get_interface_mode() == 2 ? 1 : 2;
  } else {
    mode = checked ? 1 : 0;
  }
  set_interface_mode_value(mode);
  apply_interface_mode(mode);
}

void refresh_mode_dependents() {
  switches_links().shell->menu_refresh();
  for (auto slot : {mode_refresh_slot::ultrasound_selftest, mode_refresh_slot::test_database,
                    mode_refresh_slot::ultrasound_receive, mode_refresh_slot::gyroscope, mode_refresh_slot::map,
                    mode_refresh_slot::imu_log})
    run_mode_refresh_hook(slot);
}

void interface_mode_monitor() {
  if (!state().mode_changed) return;
  // Cleared before the refresh, so a change marked while the hooks run is kept for the next call.
  state().mode_changed = false;
  refresh_mode_dependents();
}

void store_selected_device_snapshot(const selected_device_snapshot& s) { state().selected = s; }
selected_device_snapshot read_selected_device_snapshot() { return state().selected; }
void store_modem_snapshot(const modem_snapshot& s) { state().modem = s; }
modem_snapshot read_modem_snapshot() { return state().modem; }

void add_triple_cases_listener(triple_cases_listener l) { state().triple_listeners.push_back(std::move(l)); }

void set_triple_cases(bool value, bool user_change) {
  auto& s = state();
  // A nested call returns before the value is stored, so the listeners of one pass all get the
  // same value.
  if (s.triple_notifying) return;
  s.triple_notifying = true;
  s.triple = value;
  // By index: a listener may register another one.
  for (size_t i = 0; i < s.triple_listeners.size(); ++i) {
    // Copied because a registration inside the call can reallocate the vector and destroy the
    // function that is running. The size is read afresh each round, so a listener added here is
    // called in this same pass.
    auto listener = s.triple_listeners[i];
    listener(value, user_change);
  }
  s.triple_notifying = false;
}

bool triple_cases() { return state().triple; }

void set_parameter_panel_hook(std::function<void(bool)> hook) { state().panel_hook = std::move(hook); }

void set_parameter_panel_visible(bool visible) {
  auto& s = state();
  if (s.panel_setting) return;
  s.panel_setting = true;
  s.panel_visible = visible;
  if (s.panel_hook) {
    // The copy keeps the running hook alive if it installs another one.
    auto hook = s.panel_hook;
    hook(visible);
  }
  s.panel_setting = false;
}

bool parameter_panel_visible() { return state().panel_visible; }

void init_robot_first_start_test() { state().robot_test_state = gparams().robot_first_start_test ? 2 : 0; }

void set_robot_first_start_test_state(int s) { state().robot_test_state = s; }
int get_robot_first_start_test_state() { return state().robot_test_state; }

void end_robot_first_start_test() {
  state().robot_test_state = 0;
  gparams().robot_first_start_test = false;
  write_settings_file();
}

// Listeners and the panel hook go too, while switches_links() keeps its pointers.
void reset_switches() { state() = switches_state{}; }

}  // namespace vz
