// The ultrasound listener's share of the device code: the polling beats of the selected
// device (a device event it listens to) offer it a dump request while it is shown, and the
// listener dumps of the device it asked come back to it through the block-answer link,
// laid over the one plugged before it.
#pragma once

#include <QPointer>

#include "devices/blocks/debug_block.h"
#include "devices/links/device_events.h"
#include "diagnostics/listener/window/usound_rx_listener_form.h"

namespace vz {

class listener_follows_devices final {
 public:
  void set_window(Tusound_rx_listener_form* window) { window_ = window; }
  // Registers the window for the selected device's beats.
  void listen(device_event_lists& events) {
    events.selected_turn.add("ultrasound listener",
                             [this](trobot_vodudoduz_parameters& device) { selected_device_turn(device); });
  }
  void selected_device_turn(trobot_vodudoduz_parameters& device) {
    if (window_ && window_->isVisible()) window_->request_listener_data(&device);
  }

 private:
  QPointer<Tusound_rx_listener_form> window_;
};

class listener_block_windows final : public block_windows {
 public:
  void set_window(Tusound_rx_listener_form* window) { window_ = window; }
  void signal_frame(const trobot_vodudoduz_parameters& d, signal_kind kind, const uint8_t* samples, size_t length,
                    const ultrasound_rcv_data& data) override {
    if (window_ && kind == signal_kind::listener && &d == window_->current_device())
      window_->add_listener_data(samples, length, data);
  }

 private:
  QPointer<Tusound_rx_listener_form> window_;
};

}  // namespace vz
