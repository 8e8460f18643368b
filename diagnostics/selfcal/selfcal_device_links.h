// The self-calibration window on the device model: the selected device of the device
// list and its self-calibration requests, and the two device-side links through which
// the device code reaches the window (block answers, polling and selection). Each of the
// two is plugged over whatever the link held before and passes every other call on to it.
#pragma once

#include <cstdint>

#include "devices/blocks/debug_block.h"
#include "devices/links/diagnostics_link.h"
#include "diagnostics/selfcal/selfcal_links.h"

namespace vz {

class selfcal_window;

class selfcal_record_devices final : public selfcal_devices {
 public:
  selfcal_device selected() override;
  bool send_selfcal_command(uint8_t command, uint16_t threshold, uint8_t sensor_mask) override;
  bool set_selfcal_limit(int32_t index, int32_t limit) override;
  void read_state_again() override;
  void sync_selfcal_sensor_mask() override;
};

// Confirmed commands and read states reach the window; a state read of any other device
// than the selected one (the polling reads every device's state once) stays out of it.
class selfcal_block_windows final : public block_windows {
 public:
  selfcal_block_windows(block_windows& rest, selfcal_window& window) : rest_(rest), window_(window) {}
  bool gyroscope_window_shown() override { return rest_.gyroscope_window_shown(); }
  void gyroscope_samples(const int32_t first[3], const int32_t second[3]) override {
    rest_.gyroscope_samples(first, second);
  }
  void orientation_angles(double roll, double pitch, double yaw) override { rest_.orientation_angles(roll, pitch, yaw); }
  void orientation_quaternion(double w, double x, double y, double z) override {
    rest_.orientation_quaternion(w, x, y, z);
  }
  void debug_registers_logged(const trobot_vodudoduz_parameters& d, const debug_regs& r) override {
    rest_.debug_registers_logged(d, r);
  }
  void selfcal_state(const trobot_vodudoduz_parameters& d, const ultrasound_ampl_selfcal_state& r) override;
  void selfcal_command_done(const trobot_vodudoduz_parameters& d, uint8_t command) override;
  void autogain_result(const trobot_vodudoduz_parameters& d, uint16_t word, bool ok) override {
    rest_.autogain_result(d, word, ok);
  }
  void signal_frame(const trobot_vodudoduz_parameters& d, signal_kind kind, const uint8_t* samples, size_t length,
                    const ultrasound_rcv_data& data) override {
    rest_.signal_frame(d, kind, samples, length, data);
  }

 private:
  block_windows& rest_;
  selfcal_window& window_;
};

// The amplifier-limit row opens the window; the polling and the selection ask it.
class selfcal_diagnostics final : public diagnostics_link {
 public:
  selfcal_diagnostics(diagnostics_link& rest, selfcal_window& window) : rest_(rest), window_(window) {}
  bool ultrasound_receive_windows_visible() override { return rest_.ultrasound_receive_windows_visible(); }
  bool receive_window_counts_frames() override { return rest_.receive_window_counts_frames(); }
  void receive_window_lost_frames(int32_t lost) override { rest_.receive_window_lost_frames(lost); }
  selftest_window_options selftest_window() override { return rest_.selftest_window(); }
  void radio_scan_started(bool ok) override { rest_.radio_scan_started(ok); }
  void open_selfcal_window(const trobot_vodudoduz_parameters& device, int32_t mode) override;
  bool selfcal_poll_wanted(int32_t address) override;
  void selfcal_device_selected(const trobot_vodudoduz_parameters* device) override;

 private:
  diagnostics_link& rest_;
  selfcal_window& window_;
};

}  // namespace vz
