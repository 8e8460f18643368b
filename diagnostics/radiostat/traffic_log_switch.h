// The library's traffic log runs while either of two boxes holds it: the radio statistics
// window's "insert to traffic log" or the map window's traffic log box.
#pragma once

namespace vz {

class traffic_log_control;

// Starts or stops the log after either box changed; answers whether it runs now.
bool update_traffic_log(traffic_log_control& control, bool stats_box_checked);

}  // namespace vz
