#include "diagnostics/powermon/window/power_monitor_samples.h"

#include "diagnostics/powermon/window/power_monitor_form.h"

namespace vz {

void power_monitor_samples::listen(device_event_lists& events) {
  events.supply_voltage.add("power monitor",
                            [this](int32_t address, float volts) { supply_voltage(address, volts); });
}

void power_monitor_samples::supply_voltage(int32_t radio_address, float volts) {
  Tpower_monitor_form* w = window_();
  // A radio address is one byte: anything else would land on another unit's entry.
  if (w && radio_address >= 0 && radio_address <= 255) w->add_voltage(uint8_t(radio_address), volts);
}

}  // namespace vz
