// The radio windows among the program's windows: the build edition and the parameter
// panel's Default they ask of the program, and the spectrum scan's share of the device
// events. The scan window is looked up at every call: none before
// start-up made it.
#pragma once

#include "devices/links/device_events.h"
#include "diagnostics/radio/radio_links.h"

namespace vz {

class Tradio_scan_form;

class radio_program_of_build final : public radio_program {
 public:
  // The panel's Default action; false without a panel.
  using default_action = bool (*)(trobot_vodudoduz_parameters& device);
  explicit radio_program_of_build(default_action action) : action_(action) {}
  bool radio_test_build() override;
  bool default_settings(trobot_vodudoduz_parameters& device) override { return action_(device); }

 private:
  default_action action_;
};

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
