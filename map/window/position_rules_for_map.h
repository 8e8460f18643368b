// The rules the map's position updates follow, read from the device list: a mobile
// beacon's position hold, its coordinates row, device 0's tracking quality threshold and
// track show mode, which modem lets inertial fixes through and which one has the position
// outputs, and the track settings. What no area answers yet keeps the neutral answer and
// is named at start-up.
#pragma once

#include "map/view/map_view.h"

namespace vz {

class trobots_list;

class position_rules_for_map final : public map_position_rules_stand_in {
 public:
  // The list is looked up at every call (the device model makes it after the map's links);
  // the clock is day-based, as the hold times the device checks set.
  explicit position_rules_for_map(trobots_list* (*list)());

  bool position_hold(int32_t address) override;
  void write_coordinates_row(int32_t address, int32_t x_mm, int32_t y_mm) override;
  int32_t quality_threshold() override;
  int32_t track_show_mode() override;
  bool inertial_fixes_accepted() override;
  bool position_outputs_modem() override;
  // The modem's two-submaps mode, counted only while the map has more than one submap.
  bool submap_mode_on() override;
  color_t smooth_track_colour() override;
  bool track_colour_by_profile() override;
  // The track layers keep the stand-in's answer (both shown): the setting's default would
  // hide every layered dot until the map's track buttons own the choice.

 private:
  trobots_list* (*list_)();
};

}  // namespace vz
