#include "base/settings/settings_writer.h"

#include <exception>

#include "base/logs/events_log.h"
#include "base/settings/global_params.h"

namespace vz {

bool write_settings_file() {
  try {
    save_global_params();
    return true;
  } catch (const std::exception& e) {
    events_logger().log_event("SETTINGS", std::string("write failed: ") + e.what());
    return false;
  }
}

}  // namespace vz
