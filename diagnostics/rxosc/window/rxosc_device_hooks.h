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
  // The recording oscilloscope: paced by the same turns; while it is visible the router
  // blocks carry its settings.
  void set_ai_window(Tusound_rx_form* window) { ai_window_ = window; }
  bool ultrasound_receive_windows_visible() override;
  void selected_device_turn(trobot_vodudoduz_parameters& device) override;
  oscilloscope_router_values oscilloscope_router() override;
  void router_params_written() override;

 private:
  QPointer<Tusound_rx_form> window_, ai_window_;
};

class rxosc_frames_device_link;

class rxosc_block_windows final : public block_windows_pass_on {
 public:
  explicit rxosc_block_windows(block_windows& next) : block_windows_pass_on(next) {}
  void set_window(Tusound_rx_form* window) { window_ = window; }
  void set_ai_window(Tusound_rx_form* window) { ai_window_ = window; }
  // Each window's frame is drawn against that window's receiver.
  void set_frames_device(rxosc_frames_device_link* link) { frames_device_ = link; }
  // Receive dumps go to each visible oscilloscope, whichever of them asked; listener dumps
  // of the selected device to the plain one; everything else to the windows plugged
  // before.
  void signal_frame(const trobot_vodudoduz_parameters& d, signal_kind kind, const uint8_t* samples, size_t length,
                    const ultrasound_rcv_data& data) override;
  // A receive dump that did not come is told by the plain oscilloscope.
  void signal_failed(const trobot_vodudoduz_parameters& d, signal_kind kind) override;

 private:
  QPointer<Tusound_rx_form> window_, ai_window_;
  rxosc_frames_device_link* frames_device_ = nullptr;
};

// The device the frame display follows: the receiver of the window whose frame is being
// drawn, else the plain window's.
class rxosc_frames_device_link final : public frames_device {
 public:
  void set_window(Tusound_rx_form* window) { plain_ = window_ = window; }
  // The window whose frame is being drawn; null: the plain window again.
  void follow(Tusound_rx_form* window) { window_ = window ? window : plain_.data(); }
  bool exists() override { return window_ && window_->frames_device().exists(); }
  bool newer_layout() override { return window_ && window_->frames_device().newer_layout(); }
  bool ultrasound_write_queued() override { return window_ && window_->frames_device().ultrasound_write_queued(); }
  unit_pair units() override { return window_ ? window_->frames_device().units() : unit_pair{}; }
  void write_amplifier(int32_t value) override {
    if (window_) window_->frames_device().write_amplifier(value);
  }

 private:
  QPointer<Tusound_rx_form> window_, plain_;
};

}  // namespace vz
