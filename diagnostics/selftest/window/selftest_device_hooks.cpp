#include "diagnostics/selftest/window/selftest_device_hooks.h"

namespace vz {

bool selftest_diagnostics_link::ultrasound_receive_windows_visible() {
  return (window_ && window_->isVisible()) || next_.ultrasound_receive_windows_visible();
}

selftest_window_options selftest_diagnostics_link::selftest_window() {
  return window_ ? window_->selftest_options() : next_.selftest_window();
}

void selftest_block_windows::signal_frame(const trobot_vodudoduz_parameters& d, signal_kind kind,
                                          const uint8_t* samples, size_t length, const ultrasound_rcv_data& data) {
  if (kind == signal_kind::self_receive) {
    if (window_) window_->process_selfrcv_answer(samples, length, data);
    return;
  }
  next_.signal_frame(d, kind, samples, length, data);
}

void selftest_diagnostics_link::device_selected(const trobot_vodudoduz_parameters* device) {
  next_.device_selected(device);
  if (!window_) return;
  window_->clear_on_unit_change();
  window_->refresh_rx_inf_label();
}

}  // namespace vz
