// The power monitor's share of the device events: the state answers' supply voltages
// reach its window whether it shows or not. The window is looked up at every call: none before start-up made
// it.
#pragma once

#include "devices/links/device_events.h"

namespace vz {

class Tpower_monitor_form;

using power_monitor_window_getter = Tpower_monitor_form* (*)();

class power_monitor_samples final {
 public:
  explicit power_monitor_samples(power_monitor_window_getter window) : window_(window) {}
  // Registers the window for the supply voltages.
  void listen(device_event_lists& events);
  void supply_voltage(int32_t radio_address, float volts);

 private:
  power_monitor_window_getter window_;
};

}  // namespace vz
