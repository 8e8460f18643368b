/*
 * One set of listener lists serves the whole program: windows add themselves to it and the device
 * code calls through it. The same set can be emptied or walked to report who listens to what, and
 * that walk relies on a hand-written table of names and lists.
 */
#include "devices/links/device_events.h"

#include "devices/blocks/debug_block.h"

namespace vz {

namespace {

// Each list with the name its listeners are reported under.
template <class Visit>
void each_list(device_event_lists& e, Visit visit) {
  // A list added to device_event_lists needs a line here as well; without it the event still
  // works, but its listeners are absent from the report.
  visit("selected", e.selected);
  visit("uwb_beacon_selected", e.uwb_beacon_selected);
  visit("mobile_beacon_selected", e.mobile_beacon_selected);
  visit("turn", e.turn);
  visit("selected_turn", e.selected_turn);
  visit("selected_robot_turn", e.selected_robot_turn);
  visit("selected_robot_imu", e.selected_robot_imu);
  visit("not_found", e.not_found);
  visit("selfcal_poll_wanted", e.selfcal_poll_wanted);
  visit("supply_voltage", e.supply_voltage);
  visit("identity_taken", e.identity_taken);
  visit("sensor_window_shown", e.sensor_window_shown);
  visit("sensor_sample", e.sensor_sample);
  visit("gyroscope_turbo", e.gyroscope_turbo);
  visit("accel_calibration_shown", e.accel_calibration_shown);
  visit("accel_calibration_sample", e.accel_calibration_sample);
  visit("accel_calibration_averaging", e.accel_calibration_averaging);
  visit("accel_calibration_value", e.accel_calibration_value);
  visit("receive_windows_shown", e.receive_windows_shown);
  visit("receive_window_counts_frames", e.receive_window_counts_frames);
  visit("receive_frames_lost", e.receive_frames_lost);
  visit("selftest_window", e.selftest_window);
  visit("oscilloscope_router", e.oscilloscope_router);
  visit("router_params_written", e.router_params_written);
  visit("radio_scan_started", e.radio_scan_started);
  visit("radio_scan_sample", e.radio_scan_sample);
  visit("selfcal_window_asked", e.selfcal_window_asked);
  visit("battery_test_running", e.battery_test_running);
  visit("battery_test_group", e.battery_test_group);
  visit("battery_test_discharge", e.battery_test_discharge);
  visit("battery_sample", e.battery_sample);
  visit("battery_modem_settings_written", e.battery_modem_settings_written);
  visit("battery_device_changed", e.battery_device_changed);
  visit("interfaces_test_result", e.interfaces_test_result);
  visit("refresh_test_benches", e.refresh_test_benches);
  visit("state_answer", e.state_answer);
  visit("state_data_block", e.state_data_block);
  visit("radio_registers_read", e.radio_registers_read);
}

}  // namespace

// Built on the first call, so a window may register during static initialisation without depending
// on the order of source files.
device_event_lists& device_events() {
  static device_event_lists events;
  return events;
}

// Assigns into the existing object, so references from device_events() stay valid while every
// registration is dropped. The block window listeners are a separate list and keep theirs.
void reset_device_events() { device_events() = device_event_lists{}; }

// Gives one entry per listener, in the order of the table above; an event nobody follows gives no
// entry.
std::vector<std::string> device_event_listeners() {
  std::vector<std::string> all;
  // The lambda takes auto because each list's type depends on its event's signature.
  each_list(device_events(), [&](const char* event, const auto& list) {
    for (const std::string& name : list.names()) all.push_back(std::string(event) + ": " + name);
  });
  for (const std::string& name : block_window_listeners().names()) all.push_back("block_answers: " + name);
  return all;
}

}  // namespace vz
