// The ultrasound listener's share of the device code's links, laid over those plugged
// before it: the polling beats of the selected device offer it a dump request while it is
// shown, and the listener dumps of the device it asked come back to it.
#pragma once

#include <QPointer>

#include "devices/blocks/debug_block.h"
#include "devices/links/diagnostics_link.h"
#include "diagnostics/listener/window/usound_rx_listener_form.h"

namespace vz {

class listener_diagnostics_link final : public diagnostics_pass_on {
 public:
  explicit listener_diagnostics_link(diagnostics_link& next) : diagnostics_pass_on(next) {}
  void set_window(Tusound_rx_listener_form* window) { window_ = window; }
  void selected_device_turn(trobot_vodudoduz_parameters& device) override {
    if (window_ && window_->isVisible()) window_->request_listener_data(&device);
    next_.selected_device_turn(device);
  }

 private:
  QPointer<Tusound_rx_listener_form> window_;
};

class listener_block_windows final : public block_windows_pass_on {
 public:
  explicit listener_block_windows(block_windows& next) : block_windows_pass_on(next) {}
  void set_window(Tusound_rx_listener_form* window) { window_ = window; }
  void signal_frame(const trobot_vodudoduz_parameters& d, signal_kind kind, const uint8_t* samples, size_t length,
                    const ultrasound_rcv_data& data) override {
    if (window_ && kind == signal_kind::listener && &d == window_->current_device())
      window_->add_listener_data(samples, length, data);
    next_.signal_frame(d, kind, samples, length, data);
  }

 private:
  QPointer<Tusound_rx_listener_form> window_;
};

}  // namespace vz
