/*
 * Connects the device events to the battery test window. listen registers one handler per event,
 * and each handler asks the getter for the window at the moment of the call, so events may arrive
 * before the window exists: questions then answer false or none and notices are dropped.
 */
#include "bench/battery/window/battery_for_program.h"

#include <utility>

#include "bench/battery/window/battery_test_form.h"

namespace vz {

// The handlers capture this object, so it must outlive the lists it registers with, or at least
// their last call.
void battery_bench_link::listen(device_event_lists& events) {
  const std::string name = "battery test window";
  events.battery_test_running.add(name, [this] { return battery_test_running(); });
  events.battery_test_group.add(name, [this] { return battery_test_group(); });
  events.battery_test_discharge.add(name, [this] { return battery_test_discharge(); });
  events.battery_sample.add(
      name, [this](int32_t address, int32_t millivolts) { battery_sample(address, millivolts); });
  events.battery_modem_settings_written.add(name, [this] { battery_modem_settings_written(); });
  events.battery_device_changed.add(name, [this] { battery_device_changed(); });
}

bool battery_bench_link::battery_test_running() {
  Tbattery_test_form* w = window_();
  return w && w->test_running();
}

std::optional<int32_t> battery_bench_link::battery_test_group() {
  Tbattery_test_form* w = window_();
  if (!w) return std::nullopt;
  return w->running_group();
}

// Without the window the router block says discharge, the test's first mode.
std::optional<bool> battery_bench_link::battery_test_discharge() {
  Tbattery_test_form* w = window_();
  if (!w) return std::nullopt;
  return w->discharge_mode();
}

void battery_bench_link::battery_sample(int32_t radio_address, int32_t millivolts) {
  Tbattery_test_form* w = window_();
  // A radio address is one byte: anything else would land on another unit's row.
  if (w && radio_address >= 0 && radio_address <= 255) w->add_sample(uint8_t(radio_address), millivolts);
}

void battery_bench_link::battery_modem_settings_written() {
  if (Tbattery_test_form* w = window_()) w->modem_settings_written();
}

void battery_bench_link::battery_device_changed() {
  Tbattery_test_form* w = window_();
  // Closing the window stops its test, so a window that is not visible is passed over and its
  // sampling gate stays where it was.
  if (w && w->isVisible()) w->hold_sampling();
}

}  // namespace vz
