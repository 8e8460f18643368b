/*
 * Connects the two receive oscilloscope windows to the device code. One class registers callbacks
 * for device events and passes them to the windows; the other hands incoming signal frames and
 * failures to the windows that are visible. Both hold the windows through QPointer, which turns
 * null when a window is destroyed, so the null tests cover the time before creation and after
 * destruction alike.
 */
#include "diagnostics/rxosc/window/rxosc_device_hooks.h"

#include "diagnostics/rxosc/rxosc_links.h"

namespace vz {

// The callbacks capture this, so the object must outlive the lists it registers with or be taken
// out of them first.
void rxosc_follows_devices::listen(device_event_lists& events) {
  const std::string name = "receive oscilloscopes";
  events.receive_windows_shown.add(name, [this] { return ultrasound_receive_windows_visible(); });
  events.selected_turn.add(name,
                           [this](trobot_vodudoduz_parameters& device) { selected_device_turn(device); });
  events.oscilloscope_router.add(name, [this] { return oscilloscope_router(); });
  events.router_params_written.add(name, [this] { router_params_written(); });
}

bool rxosc_follows_devices::ultrasound_receive_windows_visible() {
  return (window_ && window_->isVisible()) || (ai_window_ && ai_window_->isVisible());
}

void rxosc_follows_devices::selected_device_turn(trobot_vodudoduz_parameters& device) {
  if (window_) window_->selected_device_turn(device);
  if (ai_window_) ai_window_->selected_device_turn(device);
}

std::optional<oscilloscope_router_values> rxosc_follows_devices::oscilloscope_router() {
  // A visible recording window wins. Otherwise the plain window answers even while hidden, so its
  // settings still reach the router blocks.
  if (ai_window_ && ai_window_->isVisible()) return ai_window_->router_values();
  if (window_) return window_->router_values();
  return std::nullopt;
}

void rxosc_follows_devices::router_params_written() {
  if (window_) window_->router_params_written();
  if (ai_window_) ai_window_->router_params_written();
}

void rxosc_block_windows::signal_frame(const trobot_vodudoduz_parameters& d, signal_kind kind, const uint8_t* samples,
                                       size_t length, const ultrasound_rcv_data& data) {
  // The selected device is recognised by the identity of its record, not by comparing addresses.
  const bool listener_of_selected =
      kind == signal_kind::listener && &d == rxosc_links().devices->selected_device();
  if (window_ && window_->isVisible() && (kind == signal_kind::receive || listener_of_selected))
    window_->add_signal_frame(samples, length, data);
  if (ai_window_ && ai_window_->isVisible() && kind == signal_kind::receive) {
    // The link must point at the recording window before the frame is added, as drawing asks it
    // for the receiver, and must go back to the plain window afterwards, or later plain frames
    // would be matched with the wrong device.
    if (frames_device_) frames_device_->follow(ai_window_);
    ai_window_->add_signal_frame(samples, length, data);
    if (frames_device_) frames_device_->follow(nullptr);
  }
}

void rxosc_block_windows::signal_failed(const trobot_vodudoduz_parameters& d, signal_kind kind) {
  if (window_ && window_->isVisible() && kind == signal_kind::receive) window_->signal_failed(d);
}

}  // namespace vz
