// The spectrum scan's share of the device events. The scan window is looked up at every
// call: none before start-up made it.
#pragma once

#include "devices/links/device_events.h"

namespace vz {

class Tradio_scan_form;

using radio_scan_window_getter = Tradio_scan_form* (*)();

// The scan's share of the device events: an answered scan command
// puts the window at its point, a failed one skips the point; device 0's RSSI is a sample
// only while the window shows.
class radio_scan_follows_devices final {
 public:
  explicit radio_scan_follows_devices(radio_scan_window_getter window) : window_(window) {}
  // Registers the window for the scan's events.
  void listen(device_event_lists& events);
  void radio_scan_started(bool ok);
  void radio_scan_sample(int32_t rssi_dbm);

 private:
  radio_scan_window_getter window_;
};

}  // namespace vz
