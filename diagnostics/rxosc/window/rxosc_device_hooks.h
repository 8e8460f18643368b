// The receive oscilloscope's share of the device code's links, laid over those plugged
// before it: the polling's turns of the selected device, the window's settings that the
// router blocks carry, and the receive dumps, which go to the window's frame model.
#pragma once

#include <QPointer>

#include "devices/blocks/debug_block.h"
#include "devices/links/diagnostics_link.h"
#include "diagnostics/frames/frames_links.h"
#include "diagnostics/rxosc/window/usound_rx_form.h"

namespace vz {

class rxosc_diagnostics_link final : public diagnostics_pass_on {
 public:
  explicit rxosc_diagnostics_link(diagnostics_link& next) : diagnostics_pass_on(next) {}
  // The window is made after the links are laid (at the windows' creation).
  void set_window(Tusound_rx_form* window) { window_ = window; }
  bool ultrasound_receive_windows_visible() override;
  void selected_device_turn(trobot_vodudoduz_parameters& device) override;
  oscilloscope_router_values oscilloscope_router() override;
  void router_params_written() override;

 private:
  QPointer<Tusound_rx_form> window_;
};

class rxosc_block_windows final : public block_windows_pass_on {
 public:
  explicit rxosc_block_windows(block_windows& next) : block_windows_pass_on(next) {}
  void set_window(Tusound_rx_form* window) { window_ = window; }
  // Receive dumps go to the visible window, and so do listener dumps of the selected
  // device; everything else to the windows plugged before.
  void signal_frame(const trobot_vodudoduz_parameters& d, signal_kind kind, const uint8_t* samples, size_t length,
                    const ultrasound_rcv_data& data) override;

 private:
  QPointer<Tusound_rx_form> window_;
};

// The device the frame display follows: the window's receiver while there is a window.
class rxosc_frames_device_link final : public frames_device {
 public:
  void set_window(Tusound_rx_form* window) { window_ = window; }
  bool exists() override { return window_ && window_->frames_device().exists(); }
  bool newer_layout() override { return window_ && window_->frames_device().newer_layout(); }
  bool ultrasound_write_queued() override { return window_ && window_->frames_device().ultrasound_write_queued(); }
  unit_pair units() override { return window_ ? window_->frames_device().units() : unit_pair{}; }
  void write_amplifier(int32_t value) override {
    if (window_) window_->frames_device().write_amplifier(value);
  }

 private:
  QPointer<Tusound_rx_form> window_;
};

}  // namespace vz
