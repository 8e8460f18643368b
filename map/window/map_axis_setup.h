// The map window's choice of the beacons that fix the map's coordinate system: which step
// it waits for and the origin and X-axis beacons chosen so far, as the axis set-up item on
// the map draws them.
#pragma once

#include "map/layers/setup_items.h"

namespace vz {

class trobot_map_view;

class map_axis_setup final : public axis_setup_source {
 public:
  explicit map_axis_setup(trobot_map_view& view) : view_(view) {}

  // The set-up button: down waits for the origin beacon, up ends the set-up. Either way
  // the beacons chosen before are forgotten.
  void set_button_down(bool down);

  int state() override { return state_; }
  int origin_address() override { return origin_; }
  int x_axis_address() override { return x_axis_; }
  bool device_position(int address, tvector_3d& out) override;

  int state_ = 0;
  int origin_ = -1, x_axis_ = -1;

 private:
  trobot_map_view& view_;
};

}  // namespace vz
