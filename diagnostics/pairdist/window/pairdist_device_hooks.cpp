#include "diagnostics/pairdist/window/pairdist_device_hooks.h"

#include "devices/links/device_links.h"
#include "devices/records/device_record.h"
#include "devices/requests/signal_dump_requests.h"

namespace vz {

void pairdist_diagnostics_link::device_turn(trobot_vodudoduz_parameters& device) {
  // Asked of the whole chain: any receive window laid before or after this one counts.
  if (window_ && window_->isVisible() && !device_links().diagnostics->ultrasound_receive_windows_visible())
    window_->request_measurement(device);
  next_.device_turn(device);
}

void pairdist_block_windows::signal_frame(const trobot_vodudoduz_parameters& d, signal_kind kind,
                                          const uint8_t* samples, size_t length, const ultrasound_rcv_data& data) {
  if (window_ && window_->isVisible() && kind == signal_kind::receive && d.radio_address >= 0 &&
      d.radio_address <= 255) {
    if (const auto* request = d.find_request<trobot_async_ultrasound_rcv_data_read>())
      window_->take_rcv_dump(uint8_t(d.radio_address), request->options, data, samples, length);
  }
  next_.signal_frame(d, kind, samples, length, data);
}

}  // namespace vz
