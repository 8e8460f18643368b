/*
 * Turns the switch into the library's separate start and stop calls.
 */
#include "diagnostics/links/traffic_log_control_on_library_log.h"

#include "tessaro.h"

namespace vz {

void traffic_log_control_on_library_log::set_library_log(bool on) {
  if (on) write_err_traffic_start();
  else write_err_traffic_stop();
}

}  // namespace vz
