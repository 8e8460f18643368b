// The stream's readouts outside the device records: the telemetry, fusion mode and IMU
// attitude of the map item of their address (got or created; addresses 0 to 255), and the
// main window's system and mobile-beacon rates. The view and the main window are looked up
// at every call: the live data runs before either is made.
#pragma once

#include "live/live_links.h"

namespace vz {

class trobot_map_view;
class tdrawitem_ultrasound_beacon_calc;
class Tmainform;

class live_readouts_on_map_view final : public live_readouts {
 public:
  live_readouts_on_map_view(trobot_map_view* (*view)(), Tmainform* (*main)()) : view_(view), main_(main) {}
  void set_item_telemetry(int32_t address, uint16_t vcc_mv, int8_t rssi_dbm) override;
  void set_system_rate(double hz) override;
  void set_rovik_rate(double hz) override;
  void set_item_fusion_mode(int32_t address, int32_t mode, uint8_t from_kind_135) override;
  // The attitude counts the control returns from the 3D viewer.
  void set_item_attitude(int32_t address, const fusion_attitude& a) override;

 private:
  tdrawitem_ultrasound_beacon_calc* item_of(int32_t address) const;
  trobot_map_view* (*view_)();
  Tmainform* (*main_)();
};

}  // namespace vz
