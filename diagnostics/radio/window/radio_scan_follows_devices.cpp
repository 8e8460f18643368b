/*
 * Subscribes to the scan's two device events and forwards them to the scan window, which is looked
 * up afresh for each event. Without a window the event is dropped.
 */
#include "diagnostics/radio/window/radio_scan_follows_devices.h"

#include "diagnostics/radio/window/radio_scan_form.h"

namespace vz {

void radio_scan_follows_devices::listen(device_event_lists& events) {
  const std::string name = "radio spectrum scan";
  // The lambdas hold this, so the object must outlive its entries in events.
  events.radio_scan_started.add(name, [this](bool ok) { radio_scan_started(ok); });
  events.radio_scan_sample.add(name, [this](int32_t rssi_dbm) { radio_scan_sample(rssi_dbm); });
}

void radio_scan_follows_devices::radio_scan_started(bool ok) {
  if (Tradio_scan_form* w = window_()) {
    if (ok) {
      w->scan_acknowledged();
    } else {
      w->advance_scan_point();
    }
  }
}

void radio_scan_follows_devices::radio_scan_sample(int32_t rssi_dbm) {
  Tradio_scan_form* w = window_();
  if (w && w->isVisible()) w->scan_sample(rssi_dbm);
}

}  // namespace vz
