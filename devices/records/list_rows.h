// The rows of the devices list itself: the settings of the selected submap, the map's
// visibility switches, the real-time player and the map-build tunables. They belong to
// no device: the list owns each once, and every device's tree places the same objects,
// so a change made through one device's tree shows in every other.
#pragma once

#include <array>
#include <memory>

#include "devices/params/row_table.h"
#include "devices/params/submap_rows.h"

namespace vz {

struct tlist_rows {
  tlist_rows();
  ~tlist_rows();
  tlist_rows(const tlist_rows&) = delete;
  tlist_rows& operator=(const tlist_rows&) = delete;

  // Builds every row (once) for the list.
  void build(tsymb_vodudoduz_devices_list* list);
  // A submap row holds a change that is not written yet.
  bool submap_rows_modified() const;
  // The modem took the submap's parameters: no submap row holds a change any more.
  void settle_submap_rows();

  // The value lists of the list's choice rows.
  tenumsvals dimension_2d3d_values;
  tenumsvals dimension_view_values;
  tenumsvals_langed thickness_mode_values;
  tenumsvals_langed max_range_mode_values;
  tenumsvals temperature_source_values;
  tenumsvals calibrating_beacons_values;
  tenumsvals_langed beacons_view_values;

  // Submap settings of the selected submap.
  tvodudoduz_parameter_submap_trilat_start_adr* trilat_start_adr = nullptr;
  tvodudoduz_parameter_submap_tril4first* tril4first = nullptr;
  tvodudoduz_parameter_submap_extra_beacons* extra_beacons = nullptr;
  tvodudoduz_parameter_submap_2d3dnav* dimension_2d3d = nullptr;
  tvodudoduz_parameter_enum* dimension_view = nullptr;
  tvodudoduz_parameter_submap_thickness_mode* thickness_mode = nullptr;
  tvodudoduz_parameter_submap_use_for_z* use_for_z = nullptr;
  tvodudoduz_parameter_submap_max_range_mode* max_range_mode = nullptr;
  tvodudoduz_parameter_submap_max_range_limit* max_range_limit = nullptr;
  tvodudoduz_parameter_submap_x_shift* x_shift = nullptr;
  tvodudoduz_parameter_submap_y_shift* y_shift = nullptr;
  tvodudoduz_parameter_submap_z_shift* z_shift = nullptr;
  tvodudoduz_parameter_submap_service_zone_top_height* zone_top = nullptr;
  tvodudoduz_parameter_submap_service_zone_bottom_height* zone_bottom = nullptr;
  tvodudoduz_parameter_submap_angle_rot_deg* angle_rot = nullptr;
  tvodudoduz_parameter_submap_plane_rot_x* plane_rot_x = nullptr;
  tvodudoduz_parameter_submap_plane_rot_y* plane_rot_y = nullptr;
  tvodudoduz_parameter_submap_plane_rot_z* plane_rot_z = nullptr;
  tvodudoduz_parameter_submap_default_roviks_height* roviks_height = nullptr;
  tvodudoduz_parameter_submap_helper_beacon* helper_beacon = nullptr;
  tvodudoduz_parameter_submap_helper_beacon_max_deviation* helper_deviation = nullptr;
  tvodudoduz_parameter_submap_attach_rovik* attach_rovik = nullptr;
  tvodudoduz_parameter_submap_measure_temperature* measure_temperature = nullptr;
  tvodudoduz_parameter_submap_measure_temperature_interval* measure_interval = nullptr;
  tvodudoduz_parameter_submap_temperature_source* temperature_source = nullptr;
  tvodudoduz_parameter_submap_measure_temperature_source_submap* temperature_source_submap = nullptr;
  tvodudoduz_parameter_submap_calibrating_beacons* calibrating_beacons = nullptr;
  tvodudoduz_parameter_submap_stat_beacons_visible* submap_beacons_visible = nullptr;
  tvodudoduz_parameter_submap_service_areas_visible* submap_zone_visible = nullptr;

  // Map visibility switches (hidden rows; the map window's keys toggle them).
  tvodudoduz_parameter_stat_beacons_visible* beacons_visible = nullptr;
  tvodudoduz_parameter_service_areas_visible* zones_visible = nullptr;
  tvodudoduz_parameter_enabling* zones_active = nullptr;
  tvodudoduz_parameter_enabling* grid_visible = nullptr;
  tvodudoduz_parameter_enabling* axes_visible = nullptr;
  tvodudoduz_parameter_enabling* pair_angle_visible = nullptr;
  tvodudoduz_parameter_enum* beacons_view = nullptr;

  // The real-time player: a group of its own, placed in every tree.
  tvodudoduz_parameters_group* player_group = nullptr;
  tvodudoduz_parameter_enabling* player1_on = nullptr;
  tvodudoduz_parameter_int* player1_forward = nullptr;
  tvodudoduz_parameter_int* player1_backward = nullptr;
  tvodudoduz_parameter_enabling* player_direction = nullptr;
  tvodudoduz_parameter_enabling* player_raw_track = nullptr;
  tvodudoduz_parameter_enabling* player2_on = nullptr;
  tvodudoduz_parameter_enabling* player2_auto = nullptr;
  tvodudoduz_parameter_int* player2_forward = nullptr;
  tvodudoduz_parameter_int* player2_backward = nullptr;
  tvodudoduz_parameter_int* player2_sigmoid = nullptr;
  tvodudoduz_parameter_float* player2_min_time = nullptr;
  tvodudoduz_parameter_enabling* player2_colored = nullptr;
  tvodudoduz_parameter_int* player2_jump_filter = nullptr;

  // Tunables of the automatic map build.
  tvodudoduz_parameter_float* abm_beacon_height = nullptr;
  tvodudoduz_parameter_float* abm_rovik_height = nullptr;
  tvodudoduz_parameter_float* abm_cluster_jump = nullptr;
  tvodudoduz_parameter_float* abm_cluster_skew = nullptr;
  tvodudoduz_parameter_float* abm_max_jump = nullptr;
  tvodudoduz_parameter_float* abm_jump_weight = nullptr;
  tvodudoduz_parameter_float* abm_integrated_jump = nullptr;
  tvodudoduz_parameter_float* abm_integrated_weight = nullptr;
  tvodudoduz_parameter_float* abm_yellow_radius = nullptr;
  tvodudoduz_parameter_float* abm_green_radius = nullptr;
  tvodudoduz_parameter_float* abm_deviation = nullptr;
  tvodudoduz_parameter_float* abm_distance_jump = nullptr;
  tvodudoduz_parameter_float* abm_distance_deviation = nullptr;
  tvodudoduz_parameter_float* abm_linearity = nullptr;
  tvodudoduz_parameter_float* abm_range_red = nullptr;
  tvodudoduz_parameter_float* abm_range_yellow = nullptr;

 private:
  // Owns every row above (the player rows through the player group); never shown.
  std::unique_ptr<tvodudoduz_parameters_group> holder_;
  std::array<tvodudoduz_parameter*, 29> submap_rows() const;
};

}  // namespace vz
