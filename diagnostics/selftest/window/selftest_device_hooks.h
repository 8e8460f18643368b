// Where the device code meets the self-test window: the self-receive request reads the
// window's choices through the diagnostics link, and its answers come back through the
// block answers' window link. Both are laid over whatever the program plugged before, so
// the other diagnostic windows keep their own answers.
#pragma once

#include <QPointer>

#include "devices/blocks/debug_block.h"
#include "devices/links/diagnostics_link.h"
#include "devices/links/robots_link.h"
#include "diagnostics/selftest/window/selftest_window.h"

namespace vz {

class selftest_diagnostics_link final : public diagnostics_link {
 public:
  selftest_diagnostics_link(diagnostics_link* next, Tusound_rxself_form* window) : next_(next), window_(window) {}
  // The window is made after the links are laid (at the windows' creation).
  void set_window(Tusound_rxself_form* window) { window_ = window; }
  bool ultrasound_receive_windows_visible() override;
  bool receive_window_counts_frames() override { return next_->receive_window_counts_frames(); }
  void receive_window_lost_frames(int32_t lost) override { next_->receive_window_lost_frames(lost); }
  selftest_window_options selftest_window() override;
  void radio_scan_started(bool ok) override { next_->radio_scan_started(ok); }
  void open_selfcal_window(const trobot_vodudoduz_parameters& device, int32_t mode) override {
    next_->open_selfcal_window(device, mode);
  }

 private:
  diagnostics_link* next_;
  QPointer<Tusound_rxself_form> window_;
};

class selftest_block_windows final : public block_windows {
 public:
  selftest_block_windows(block_windows* next, Tusound_rxself_form* window) : next_(next), window_(window) {}
  void set_window(Tusound_rxself_form* window) { window_ = window; }
  bool gyroscope_window_shown() override { return next_->gyroscope_window_shown(); }
  void gyroscope_samples(const int32_t first[3], const int32_t second[3]) override {
    next_->gyroscope_samples(first, second);
  }
  void orientation_angles(double roll, double pitch, double yaw) override { next_->orientation_angles(roll, pitch, yaw); }
  void orientation_quaternion(double w, double x, double y, double z) override {
    next_->orientation_quaternion(w, x, y, z);
  }
  void debug_registers_logged(const trobot_vodudoduz_parameters& d, const debug_regs& r) override {
    next_->debug_registers_logged(d, r);
  }
  void selfcal_state(const trobot_vodudoduz_parameters& d, const ultrasound_ampl_selfcal_state& r) override {
    next_->selfcal_state(d, r);
  }
  void selfcal_command_done(const trobot_vodudoduz_parameters& d, uint8_t command) override {
    next_->selfcal_command_done(d, command);
  }
  void autogain_result(const trobot_vodudoduz_parameters& d, uint16_t word, bool ok) override {
    next_->autogain_result(d, word, ok);
  }
  // Self-receive dumps go to the window; every other kind to the windows plugged before.
  void signal_frame(const trobot_vodudoduz_parameters& d, signal_kind kind, const uint8_t* samples, size_t length,
                    const ultrasound_rcv_data& data) override;

 private:
  block_windows* next_;
  QPointer<Tusound_rxself_form> window_;
};

// The device list announces a new selection through the user payload link: the window
// follows it (a unit of another CPU clears its charts, the unit pair label is refreshed)
// after the payload monitor has.
class selftest_selection_watch final : public user_payload_link {
 public:
  selftest_selection_watch(user_payload_link* next, Tusound_rxself_form* window) : next_(next), window_(window) {}
  void set_window(Tusound_rxself_form* window) { window_ = window; }
  void give_plain_payload(trobot_vodudoduz_parameters& device) override { next_->give_plain_payload(device); }
  void file_read_done(trobot_vodudoduz_parameters& device, uint16_t file_id, const std::vector<filet_item>& items,
                      int reported, bool ok) override {
    next_->file_read_done(device, file_id, items, reported, ok);
  }
  void file_written(trobot_vodudoduz_parameters& device, uint16_t file_id, bool ok) override {
    next_->file_written(device, file_id, ok);
  }
  void device_selected(const trobot_vodudoduz_parameters* device) override;

 private:
  user_payload_link* next_;
  QPointer<Tusound_rxself_form> window_;
};

}  // namespace vz
