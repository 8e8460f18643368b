/*
 * Passes device 0's type and the selected device's state to the accelerometer window on each timer
 * tick, but only while the program runs, a list exists and the window is shown.
 */
#include "app/shell/devices_monitor.h"

#include "base/timers/action_timers.h"
#include "base/state/global_state.h"

namespace vz {

devices_monitor_links& devices_monitor() {
  static devices_monitor_links links;
  return links;
}

void devices_monitor_tick() {
  const auto& l = devices_monitor();
  if (!app_running() || app_closing()) return;
  if (!l.devices->list_exists()) return;
  if (!l.accel_window->shown()) return;
  const int32_t device0 = l.devices->device0_type_code();
  if (const auto selected = l.devices->selected_device())
    l.accel_window->feed(device0, selected->type_code, selected->imu_via_modem, selected->raw_acceleration);
  else
    l.accel_window->feed(device0, -1, 0, false);
}

void devices_monitor_init() {
  action_timers().subscribe(1, &devices_monitor_tick, 1, timer_subscriber_name(1));
}

}  // namespace vz
