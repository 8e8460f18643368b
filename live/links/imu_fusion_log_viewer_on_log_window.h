// The device record's received IMU fusion log goes to its window, for as long as the window
// lives.
#pragma once

#include <QPointer>

#include <cstdint>
#include <vector>

#include "devices/blocks/network_blocks.h"
#include "live/imu_log/window/imu_fusion_log_window.h"

namespace vz {

class imu_fusion_log_viewer_on_log_window final : public imu_fusion_log_viewer {
 public:
  void imu_fusion_log_show(int32_t address, const std::vector<filet_item>& parts) override;
  QPointer<Timu_fusion_log_graph_form> window;
};

}  // namespace vz
