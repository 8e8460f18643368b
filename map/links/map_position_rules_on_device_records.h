// The rules the map's position updates follow. Those of the live data (which positions are
// used and how they are shown: a mobile beacon's position hold, device 0's tracking quality
// threshold and track show mode, which modem lets inertial fixes through and which one has
// the position outputs, when the modem keeps coordinates packs off the map, whether the
// modem's own positions may be used) are answered by live/stream/position_rules.h; this class
// adds what the map and the program know: the coordinates row, the submap write time and
// kind, the submaps' pending map move and membership, the modem clock, the map-build
// assistant, the AI track-record window and the IMU post-processing, the main menu's
// "Ultrasound sand" and the track settings.
#pragma once

#include "map/view/map_view.h"

namespace vz {

class trobots_list;

class map_position_rules_on_device_records final : public map_position_rules {
 public:
  // The list is looked up at every call (the device model makes it after the map's links);
  // the clock is day-based, as the hold times the device checks set. The IMU log window
  // lives above the map: the program says whether its post-processing runs.
  map_position_rules_on_device_records(trobots_list* (*list)(), bool (*imu_post_processing)());

  bool position_hold(int32_t address) override;
  void write_coordinates_row(int32_t address, int32_t x_mm, int32_t y_mm) override;
  int32_t quality_threshold() override;
  int32_t track_show_mode() override;
  bool inertial_fixes_accepted() override;
  bool position_outputs_modem() override;
  // The modem's two-submaps mode, counted only while the map has more than one submap.
  bool submap_mode_on() override;
  bool coordinates_pack_blocked() override;
  bool map_build_assistant_visible() override;
  bool ultrasound_sand() override;
  bool position_usable(int32_t address) override;
  // Helper beacons count as members.
  bool beacon_in_any_submap(int32_t address) override;
  bool modem_clock_ms(int64_t& out) override;
  int32_t track_mode() override;
  color_t smooth_track_colour() override;
  bool track_colour_by_profile() override;
  bool ai_track_window_blocks() override;

 private:
  trobots_list* (*list_)();
  bool (*imu_post_processing_)();
};

}  // namespace vz
