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
  if (!l.device_list_exists || !l.device_list_exists()) return;
  if (!l.accel_window_shown || !l.accel_window_shown() || !l.accel_window_feed) return;
  const int32_t device0 = l.device0_type_code ? l.device0_type_code() : 0;
  const auto selected = l.selected_device ? l.selected_device() : std::nullopt;
  if (selected)
    l.accel_window_feed(device0, selected->type_code, selected->imu_via_modem,
                        selected->raw_acceleration);
  else
    l.accel_window_feed(device0, -1, 0, false);
}

void devices_monitor_init() {
  action_timers().subscribe(1, &devices_monitor_tick, 1, timer_subscriber_name(1));
}

}  // namespace vz
