// What the device code tells the windows that follow the devices, and what it asks them,
// as one listener list per event: each window registers for the events it follows in its
// own area's wiring (device_events().selected.add("self-test window", ...)), and the
// device code calls every listener of an event, or asks whether any says yes. No window
// hands a call on to another, and who hears an event does not depend on the order in
// which the windows were wired.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "base/state/listener_list.h"

namespace vz {

class trobot_vodudoduz_parameters;
struct tradio_settings_set;

// What the ultrasound self-test window has chosen for its next dump.
struct selftest_window_options {
  uint8_t mode = 0;
  bool a_selector_at_first = false;  // one of its selectors is at its first entry
  uint8_t second = 0;
  uint8_t third = 0;  // the value of its third control
};

// The receive oscilloscope's window settings that travel in the modem's router blocks.
struct oscilloscope_router_values {
  int32_t shift_cm = 0;
  int32_t scale = 1;
  int32_t display_mode = 0;  // 0 … 4
  int32_t skip_count = 1;
};

// The sensor chart windows of the selected device.
enum class sensor_window : uint8_t { gyroscope, compass, accelerometer };

struct device_event_lists {
  // The device list's selection changed (null: none).
  listener_list<void(const trobot_vodudoduz_parameters* device)> selected;
  // A newly selected UWB beacon (followed selections only).
  listener_list<void(const trobot_vodudoduz_parameters& device)> uwb_beacon_selected;
  // A newly selected mobile beacon.
  listener_list<void(const trobot_vodudoduz_parameters& device)> mobile_beacon_selected;

  // A polling beat reached this device, selected or not.
  listener_list<void(trobot_vodudoduz_parameters& device)> turn;
  // A polling beat reached the selected device, which is not a robot (asleep or not).
  listener_list<void(trobot_vodudoduz_parameters& device)> selected_turn;
  // A polling beat reached the selected robot.
  listener_list<void(trobot_vodudoduz_parameters& robot)> selected_robot_turn;
  // The selected Kubrel-2 robot's accelerometer (g) and raw gyroscope triples.
  listener_list<void(int32_t address, const std::array<float, 3>& accel, const std::array<int16_t, 3>& gyro)>
      selected_robot_imu;
  // The polling waited for the device at this radio address and it still does not answer
  // with the main port open.
  listener_list<void(int32_t radio_address)> not_found;
  // The device at this radio address has its self-calibration state read on this polling
  // turn although it was read once already.
  listener_list<bool(int32_t radio_address)> selfcal_poll_wanted;

  // A state answer carried this supply voltage (not 0) of the device at the radio address
  // (0: the unit on the main port).
  listener_list<void(int32_t radio_address, float volts)> supply_voltage;
  // A device's hardware identity was taken.
  listener_list<void()> identity_taken;
  // A sensor reading for a chart window (the caller has checked the device and, where it
  // must, that the window shows).
  listener_list<bool(sensor_window window)> sensor_window_shown;
  listener_list<void(sensor_window window, float x, float y, float z)> sensor_sample;
  // The fastest polling beat asks device 0 for its gyroscope data as well.
  listener_list<bool()> gyroscope_turbo;
  // The accelerometer calibration: whether its window shows (the polling then reads the
  // extended state of kind 2), the selected device's readings, the averaging count every
  // IMU block write carries (none: the count the device reported) and a device's IMU
  // block answer with the count it holds.
  listener_list<bool()> accel_calibration_shown;
  listener_list<void(float x, float y, float z, uint8_t marker)> accel_calibration_sample;
  listener_list<std::optional<int32_t>()> accel_calibration_averaging;
  listener_list<void(const trobot_vodudoduz_parameters& device, uint8_t averaging)> accel_calibration_value;

  // An ultrasound receive window (the oscilloscopes, the self-receive window) is shown.
  listener_list<bool()> receive_windows_shown;
  // A receive window counts frames; it hears of frames lost.
  listener_list<bool()> receive_window_counts_frames;
  listener_list<void(int32_t lost)> receive_frames_lost;
  // What the self-test window has chosen for its next dump (none: the neutral choice).
  listener_list<std::optional<selftest_window_options>()> selftest_window;
  // The oscilloscope settings the router blocks carry (none: the neutral ones), and the
  // news that the first block was written.
  listener_list<std::optional<oscilloscope_router_values>()> oscilloscope_router;
  listener_list<void()> router_params_written;
  // A radio scan command was answered (or failed), and device 0's RSSI row (dBm) while the
  // scan runs.
  listener_list<void(bool ok)> radio_scan_started;
  listener_list<void(int32_t rssi_dbm)> radio_scan_sample;
  // The amplifier-limit row asks for the self-calibration window on the device.
  listener_list<void(const trobot_vodudoduz_parameters& device, int32_t mode)> selfcal_window_asked;

  // The test benches and the test database. A battery test runs (it stretches the time-out
  // of a failing link); its group (1..11; none: 0) and mode (none: discharge), asked only
  // while it runs; a state answer's supply voltage of a device that is no modem while it
  // runs; the modem took a router block (with the test's byte); a version answer changed a
  // device's firmware, hardware, type, variant or sleep (the test holds its sampling while
  // the device settles).
  listener_list<bool()> battery_test_running;
  listener_list<std::optional<int32_t>()> battery_test_group;
  listener_list<std::optional<bool>()> battery_test_discharge;
  listener_list<void(int32_t radio_address, int32_t millivolts)> battery_sample;
  listener_list<void()> battery_modem_settings_written;
  listener_list<void()> battery_device_changed;
  // An interfaces self-test answered: test number, result byte, ok byte, device.
  listener_list<void(int32_t test, uint8_t result, uint8_t ok, trobot_vodudoduz_parameters* device)>
      interfaces_test_result;
  // The selection changed: the open benches read the selected device's test row again (all
  // false: only the benches that follow the selection).
  listener_list<void(bool all)> refresh_test_benches;
  // A state answer set the device's sensor and clock flags.
  listener_list<void(trobot_vodudoduz_parameters& device)> state_answer;
  // The first 36 bytes of a state-data answer (the radio test's counters among them).
  listener_list<void(trobot_vodudoduz_parameters& device, const uint8_t* block)> state_data_block;
  // A radio register block read succeeded and the device's rows took its values.
  listener_list<void(const trobot_vodudoduz_parameters& device, const tradio_settings_set& set)> radio_registers_read;
};

device_event_lists& device_events();
// Every list empty again (tests).
void reset_device_events();
// The names listening to each event, as "event: name", and the windows that take block
// answers, as "block_answers: name" (the program's wiring is checked against it).
std::vector<std::string> device_event_listeners();

}  // namespace vz
