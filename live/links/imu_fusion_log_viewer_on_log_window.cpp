/*
 * Passes a received log to the window, or drops it when the QPointer is null, as it becomes once
 * the window is destroyed.
 */
#include "live/links/imu_fusion_log_viewer_on_log_window.h"

namespace vz {

void imu_fusion_log_viewer_on_log_window::imu_fusion_log_show(int32_t address, const std::vector<filet_item>& parts) {
  if (window) window->imu_fusion_log_show(address, parts);
}

}  // namespace vz
