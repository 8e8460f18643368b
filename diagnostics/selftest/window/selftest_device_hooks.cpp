/*
 * Passes device events and self-receive dumps on to the self-test window, and hands its choices
 * back to the request code, doing nothing while there is no window.
 */
#include "diagnostics/selftest/window/selftest_device_hooks.h"

namespace vz {

void selftest_follows_devices::listen(device_event_lists& events) {
  const std::string name = "self-test window";
  events.receive_windows_shown.add(name, [this] { return ultrasound_receive_windows_visible(); });
  events.selftest_window.add(name, [this] { return selftest_window(); });
  // The callbacks hold this object's address, so it must outlive their registration.
  events.selected.add(name, [this](const trobot_vodudoduz_parameters* device) { device_selected(device); });
}

bool selftest_follows_devices::ultrasound_receive_windows_visible() {
  return window_ && window_->isVisible();
}

std::optional<selftest_window_options> selftest_follows_devices::selftest_window() {
  if (!window_) return std::nullopt;
  return window_->selftest_options();
}

void selftest_block_windows::signal_frame(const trobot_vodudoduz_parameters& d, signal_kind kind,
                                          const uint8_t* samples, size_t length, const ultrasound_rcv_data& data) {
  (void)d;
  // Other kinds of signal are dropped here.
  if (kind == signal_kind::self_receive && window_) window_->process_selfrcv_answer(samples, length, data);
}

void selftest_follows_devices::device_selected(const trobot_vodudoduz_parameters* device) {
  (void)device;
  // The QPointer turns null once the window is destroyed.
  if (!window_) return;
  window_->clear_on_unit_change();
  window_->refresh_rx_inf_label();
}

}  // namespace vz
