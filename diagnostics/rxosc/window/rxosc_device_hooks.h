// The receive oscilloscope's share of the device code: the device events it follows (the
// polling's turns of the selected device, the window's settings that the router blocks
// carry) and the receive dumps, laid over the block-answer link plugged before it, which
// go to the window's frame model.
#pragma once

#include <QPointer>

#include "devices/blocks/debug_block.h"
#include "devices/links/device_events.h"
#include "diagnostics/frames/frames_links.h"
#include "diagnostics/rxosc/window/usound_rx_form.h"

namespace vz {

class rxosc_follows_devices final {
 public:
  // Registers the windows for the device events they follow.
  void listen(device_event_lists& events);
  // The window is made after the links are laid (at the windows' creation).
  void set_window(Tusound_rx_form* window) { window_ = window; }
  // The recording oscilloscope: paced by the same turns; while it is visible the router
  // blocks carry its settings.
  void set_ai_window(Tusound_rx_form* window) { ai_window_ = window; }
  bool ultrasound_receive_windows_visible();
  void selected_device_turn(trobot_vodudoduz_parameters& device);
  // None without a window that has settings to send.
  std::optional<oscilloscope_router_values> oscilloscope_router();
  void router_params_written();

 private:
  QPointer<Tusound_rx_form> window_, ai_window_;
};

class rxosc_frames_device_link;

class rxosc_block_windows final : public block_windows {
 public:
  void set_window(Tusound_rx_form* window) { window_ = window; }
  void set_ai_window(Tusound_rx_form* window) { ai_window_ = window; }
  // Each window's frame is drawn against that window's receiver.
  void set_frames_device(rxosc_frames_device_link* link) { frames_device_ = link; }
  // Receive dumps go to each visible oscilloscope, whichever of them asked; listener dumps
  // of the selected device to the plain one.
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
