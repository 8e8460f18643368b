/*
 * Passes polling beats and receive dumps to the distance window. The window is held by QPointer,
 * which turns null when it is destroyed, hence the checks before use.
 */
#include "diagnostics/pairdist/window/pairdist_device_hooks.h"

#include "devices/links/device_links.h"
#include "devices/records/device_record.h"
#include "devices/requests/signal_dump_requests.h"

namespace vz {

void pairdist_follows_devices::listen(device_event_lists& events) {
  // The callback keeps this pointer, so the object must live as long as the event list may call
  // it.
  events.turn.add("beacon-pair distance window",
                  [this](trobot_vodudoduz_parameters& device) { device_turn(device); });
}

void pairdist_follows_devices::device_turn(trobot_vodudoduz_parameters& device) {
  if (window_ && window_->isVisible() && !device_events().receive_windows_shown.any_of())
    window_->request_measurement(device);
}

void pairdist_block_windows::signal_frame(const trobot_vodudoduz_parameters& d, signal_kind kind,
                                          const uint8_t* samples, size_t length, const ultrasound_rcv_data& data) {
  // The range check keeps the cast to uint8_t from wrapping, as 256 would to 0.
  if (window_ && window_->isVisible() && kind == signal_kind::receive && d.radio_address >= 0 &&
      d.radio_address <= 255) {
    if (const auto* request = d.find_request<trobot_async_ultrasound_rcv_data_read>())
      window_->take_rcv_dump(uint8_t(d.radio_address), request->options, data, samples, length);
  }
}

}  // namespace vz
