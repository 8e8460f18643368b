// The map's top buttons as the device list and the map data answer them: the first-start
// assistant's facts (device 0, the first submap and its two members, the first awake
// robot), the service zone offered for the selected submap and its answers, and device 0's
// robot mode. The robot window's share (the edition, its program and its run) is the
// wiring's, on top of this.
#pragma once

#include "map/window/map_rows_overlay.h"

namespace vz {

class robot_panels_source_on_device_list : public robot_panels_source {
 public:
  robot_wizard_facts wizard_facts() override;
  bool test_program_beacons(tvector_2d& starting, tvector_2d& other, bool& mirror) override;
  bool awake_robot() override;
  auto_zone_facts zone_facts() override;
  void apply_service_zone(const std::vector<tvector_3d>& points) override;
  void cancel_service_zone_offer() override;
  bool robot_mode() override;
};

}  // namespace vz
