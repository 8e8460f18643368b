// What the device code asks of the ultrasound and radio diagnostic windows: whether the
// receive windows are shown and count frames, what the self-test window has chosen for
// its next dump, the news that a radio scan started and device 0's RSSI while it runs, and
// what the self-calibration window wants of the polling and the selection.
#pragma once

#include <cstdint>

#include "base/state/stand_ins.h"

namespace vz {

class trobot_vodudoduz_parameters;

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

class diagnostics_link {
 public:
  virtual ~diagnostics_link() = default;

  // The ultrasound receive window, its twin or the self-receive window is shown.
  virtual bool ultrasound_receive_windows_visible() = 0;
  // The receive window is shown and counts frames; it hears of frames lost.
  virtual bool receive_window_counts_frames() = 0;
  virtual void receive_window_lost_frames(int32_t lost) = 0;
  virtual selftest_window_options selftest_window() = 0;
  virtual void radio_scan_started(bool ok) = 0;
  // Device 0, a modem, answered its state data: its RSSI row (dBm) for the spectrum scan.
  virtual void radio_scan_sample(int32_t rssi_dbm) { (void)rssi_dbm; }
  // Opens the ultrasound self-calibration window on the device, in the given mode.
  virtual void open_selfcal_window(const trobot_vodudoduz_parameters& device, int32_t mode) = 0;
  // Whether the device at this radio address has its self-calibration state read on this
  // polling turn although it was read once already (a calibration it confirmed runs).
  virtual bool selfcal_poll_wanted(int32_t address) = 0;
  // The device list's selection changed (null: none); the windows that follow the
  // selected device (the self-calibration and self-test windows) take the new one.
  virtual void device_selected(const trobot_vodudoduz_parameters* device) = 0;
  // A polling beat reached the selected device (not a robot): the receive oscilloscope may
  // ask it, or the unit it pairs it with, for a receive dump.
  virtual void selected_device_turn(trobot_vodudoduz_parameters& device) { (void)device; }
  // A polling beat reached this device, selected or not: the beacon-pair distance window
  // may ask the pair's receiving beacon for a receive dump.
  virtual void device_turn(trobot_vodudoduz_parameters& device) { (void)device; }
  // The oscilloscope settings the router blocks carry, and the news that the first block
  // was written (the window then decodes frames in the mode it sent).
  virtual oscilloscope_router_values oscilloscope_router() { return {}; }
  virtual void router_params_written() {}
  // A newly selected UWB beacon (followed selections only): the UWB distance-calibration
  // window, while it is shown, opens for its address.
  virtual void uwb_calibration_follow(const trobot_vodudoduz_parameters& device) { (void)device; }
  // A selected mobile beacon: the mobile-beacon status window, while it is shown, opens
  // for its address.
  virtual void rovik_status_follow(const trobot_vodudoduz_parameters& device) { (void)device; }
  // The polling waited for the device at this radio address and it still does not answer
  // with the main port open: the extended-search question asks, unless it already does.
  virtual void device_not_found(int32_t radio_address) { (void)radio_address; }
  // A state answer carried this supply voltage (not 0) of the device at the radio address
  // (0: the unit on the main port): the power monitor records it while it runs.
  virtual void supply_voltage(int32_t radio_address, float volts) {
    (void)radio_address;
    (void)volts;
  }
  // A device's hardware identity was taken: the IMU log window lists its mobile beacons
  // again a few ticks later.
  virtual void imu_log_beacons_changed() {}
  // The accelerometer calibration window shows: the polling reads the extended state of
  // kind 2, whose readings (with the record's flag bit as marker) go to the window when
  // they come from the selected device.
  virtual bool accel_calibration_shown() { return false; }
  virtual void accel_calibration_sample(float x, float y, float z, uint8_t marker) {
    (void)x;
    (void)y;
    (void)z;
    (void)marker;
  }
  // The window's averaging count, which every IMU block write carries; -1 keeps the
  // count the device reported.
  virtual int32_t accel_calibration_averaging() { return -1; }
  // A device's IMU block answered with the averaging count it holds.
  virtual void accel_calibration_value(const trobot_vodudoduz_parameters& device, uint8_t averaging) {
    (void)device;
    (void)averaging;
  }
  // The sensor chart windows: whether one shows, a sample for it (the caller has checked
  // the device and, where it must, the window), and the gyroscope window's Turbo box (the
  // fastest polling beat asks device 0 for its gyroscope data as well).
  virtual bool sensor_window_shown(sensor_window window) {
    (void)window;
    return false;
  }
  virtual void sensor_sample(sensor_window window, float x, float y, float z) {
    (void)window;
    (void)x;
    (void)y;
    (void)z;
  }
  virtual bool gyroscope_turbo() { return false; }
};

// A window's share of the link laid over the link plugged before it: the window overrides
// what it answers and passes the call on; everything else goes on unchanged.
class diagnostics_pass_on : public diagnostics_link {
 public:
  explicit diagnostics_pass_on(diagnostics_link& next) : next_(next) {}
  bool ultrasound_receive_windows_visible() override { return next_.ultrasound_receive_windows_visible(); }
  bool receive_window_counts_frames() override { return next_.receive_window_counts_frames(); }
  void receive_window_lost_frames(int32_t lost) override { next_.receive_window_lost_frames(lost); }
  selftest_window_options selftest_window() override { return next_.selftest_window(); }
  void radio_scan_started(bool ok) override { next_.radio_scan_started(ok); }
  void radio_scan_sample(int32_t rssi_dbm) override { next_.radio_scan_sample(rssi_dbm); }
  void open_selfcal_window(const trobot_vodudoduz_parameters& device, int32_t mode) override {
    next_.open_selfcal_window(device, mode);
  }
  bool selfcal_poll_wanted(int32_t address) override { return next_.selfcal_poll_wanted(address); }
  void device_selected(const trobot_vodudoduz_parameters* device) override { next_.device_selected(device); }
  void selected_device_turn(trobot_vodudoduz_parameters& device) override { next_.selected_device_turn(device); }
  void device_turn(trobot_vodudoduz_parameters& device) override { next_.device_turn(device); }
  oscilloscope_router_values oscilloscope_router() override { return next_.oscilloscope_router(); }
  void router_params_written() override { next_.router_params_written(); }
  void uwb_calibration_follow(const trobot_vodudoduz_parameters& device) override {
    next_.uwb_calibration_follow(device);
  }
  void rovik_status_follow(const trobot_vodudoduz_parameters& device) override { next_.rovik_status_follow(device); }
  void device_not_found(int32_t radio_address) override { next_.device_not_found(radio_address); }
  void supply_voltage(int32_t radio_address, float volts) override { next_.supply_voltage(radio_address, volts); }
  void imu_log_beacons_changed() override { next_.imu_log_beacons_changed(); }
  bool accel_calibration_shown() override { return next_.accel_calibration_shown(); }
  void accel_calibration_sample(float x, float y, float z, uint8_t marker) override {
    next_.accel_calibration_sample(x, y, z, marker);
  }
  int32_t accel_calibration_averaging() override { return next_.accel_calibration_averaging(); }
  void accel_calibration_value(const trobot_vodudoduz_parameters& device, uint8_t averaging) override {
    next_.accel_calibration_value(device, averaging);
  }
  bool sensor_window_shown(sensor_window window) override { return next_.sensor_window_shown(window); }
  void sensor_sample(sensor_window window, float x, float y, float z) override {
    next_.sensor_sample(window, x, y, z);
  }
  bool gyroscope_turbo() override { return next_.gyroscope_turbo(); }

 protected:
  diagnostics_link& next_;
};

class diagnostics_stand_in : public diagnostics_link, public stand_in {
 public:
  diagnostics_stand_in() : stand_in("devices -> ultrasound and radio diagnostic windows") {}
  bool ultrasound_receive_windows_visible() override { return false; }
  bool receive_window_counts_frames() override { return false; }
  void receive_window_lost_frames(int32_t) override {}
  selftest_window_options selftest_window() override { return {}; }
  void radio_scan_started(bool) override {}
  void open_selfcal_window(const trobot_vodudoduz_parameters&, int32_t) override {}
  bool selfcal_poll_wanted(int32_t) override { return false; }
  void device_selected(const trobot_vodudoduz_parameters*) override {}
};

}  // namespace vz
