// The device list and the device requests as the absolute calibration uses them: device
// records by address, their sliding window, the awake mobile beacons, device file 130
// written through the device's file-transfer request, and the move of the map origin that
// device 0 is told of.
#pragma once

#include "map/files/abs_calibration.h"

namespace vz {

class trobots_list;

class calibration_links_on_device_list final : public calibration_links {
 public:
  explicit calibration_links_on_device_list(trobots_list* (*list)());
  bool device_exists(int32_t address) override;
  int32_t sliding_window(int32_t address) override;
  bool send_calibration(int32_t address, const tcoord_cal_array& content) override;
  bool send_calibration_to_modem(const tcoord_cal_array& content) override;
  void notify_map_origin_changed(double dx, double dy, double dz) override;
  std::vector<int32_t> awake_roviks() override;

 private:
  trobots_list* (*list_)();
};

}  // namespace vz
