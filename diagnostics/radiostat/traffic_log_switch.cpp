/*
 * Takes one box's state from its caller, asks the control for the other and switches the library's
 * log by their OR.
 */
#include "diagnostics/radiostat/traffic_log_switch.h"

#include "diagnostics/radiostat/radiostat_links.h"

namespace vz {

bool update_traffic_log(traffic_log_control& control, bool stats_box_checked) {
  const bool on = stats_box_checked || control.map_box_checked();
  control.set_library_log(on);
  return on;
}

}  // namespace vz
