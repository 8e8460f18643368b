// The battery test window among the program's windows: what the device code asks of it
// (running, group and mode for the modem's router block; the state answers' voltages; the
// router write that confirms the test; the hold while a device changes). The window is
// looked up at every call: none before start-up made it.
#pragma once

#include <functional>
#include <string>

#include "devices/links/device_events.h"

namespace vz {

class Tbattery_test_form;

using battery_window_getter = Tbattery_test_form* (*)();

// The window's share of the device events.
class battery_bench_link final {
 public:
  explicit battery_bench_link(battery_window_getter window) : window_(window) {}
  // Registers the window for the device events it follows.
  void listen(device_event_lists& events);
  bool battery_test_running();
  // None without the window.
  std::optional<int32_t> battery_test_group();
  std::optional<bool> battery_test_discharge();
  void battery_sample(int32_t radio_address, int32_t millivolts);
  void battery_modem_settings_written();
  void battery_device_changed();

 private:
  battery_window_getter window_;
};

}  // namespace vz
