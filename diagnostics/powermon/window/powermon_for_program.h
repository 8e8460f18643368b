// The power monitor's share of the device code's diagnostics link, laid over the link
// plugged before: the state answers' supply voltages reach its window whether it shows or
// not. The window is looked up at every call: none before start-up made it.
#pragma once

#include "devices/links/diagnostics_link.h"

namespace vz {

class Tpower_monitor_form;

using power_monitor_window_getter = Tpower_monitor_form* (*)();

class power_monitor_samples final : public diagnostics_pass_on {
 public:
  power_monitor_samples(diagnostics_link& next, power_monitor_window_getter window)
      : diagnostics_pass_on(next), window_(window) {}
  void supply_voltage(int32_t radio_address, float volts) override;

 private:
  power_monitor_window_getter window_;
};

}  // namespace vz
