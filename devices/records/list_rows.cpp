/*
 * Describes the list-wide rows as constant tables and turns them into live row objects, once,
 * under a single group. Each table entry names the tlist_rows member its row belongs to, so after
 * build() the rest of the program reaches a row through that member. Until then the row pointers
 * are null, and the code here that walks the submap rows skips nulls. Submap rows start from
 * defaults in the table, while the player and map-build rows start from the global settings. The
 * submap rows are also handled as one set, which can be asked for unwritten changes and settled
 * after a write.
 */
#include "devices/records/list_rows.h"

#include <array>

#include "base/logs/actions_log.h"
#include "base/settings/global_params.h"

namespace vz {

namespace {

using spec = trow_spec<tlist_rows>;
// Fixes the struct to tlist_rows so that an entry names only its member. The choice is made at
// compile time, so a misspelt member does not build.
template <auto M>
constexpr auto row = row_member<M, tlist_rows>;
// The value lists live inside each tlist_rows object while the tables are shared constants, so an
// entry can name only the member that holds its list. The object itself comes in with *this when
// build() runs.
template <auto M>
constexpr auto own = own_list<M, tlist_rows>;

// Rows of the whole system: they commit without the Write button and never read "No data".
constexpr int32_t kListFlags = prf_commit_without_write | prf_value_before_data;
// Rows that only show what the submap holds.
constexpr int32_t kShownOnly = prf_read_only | prf_no_caption_notify;

// Makes a separate function for each settings field named in a table. The entry stores the
// function and not a number, so the setting is read when the function is called and not when the
// table is initialised. The cast lets fields of different types share one signature; a bool field
// comes out as 0.0 or 1.0.
template <auto Key>
double setting() {
  return double(gparams().*Key);
}

// The submap and map-visibility rows, in creation order.
const spec kSubmapRows[] = {
    {.make = row<&tlist_rows::trilat_start_adr>, .caption = s_dbparam_router_trilat_start, .flags = kListFlags,
     .min = 0, .max = 255, .prompt = s_rp_address},
    {.make = row<&tlist_rows::tril4first>, .caption = s_dbparam_router_trilat_4first, .flags = kShownOnly},
    {.make = row<&tlist_rows::extra_beacons>, .caption = s_dbparam_router_extra_set_b, .flags = kShownOnly},
    {.make = row<&tlist_rows::dimension_2d3d>, .caption = s_dbparam_router_3dnav, .flags = kListFlags, .def = 1,
     .values = own<&tlist_rows::dimension_2d3d_values>},
    {.make = row<&tlist_rows::dimension_view>, .caption = s_dbparam_router_1d2d3dnav,
     .flags = kListFlags | prf_read_only, .def = 1, .values = own<&tlist_rows::dimension_view_values>,
     .notes = rn_no_mark_on_change},
    {.make = row<&tlist_rows::thickness_mode>, .caption = s_dbparam_router_sz_thickness_mode, .flags = kListFlags,
     .def = 1, .values = own<&tlist_rows::thickness_mode_values>},
    {.make = row<&tlist_rows::use_for_z>, .caption = s_dbparam_submap_use_for_z, .flags = kListFlags, .def = 0},
    {.make = row<&tlist_rows::max_range_mode>, .caption = s_dbparam_router_max_range_mode, .flags = kListFlags,
     .def = 2, .values = own<&tlist_rows::max_range_mode_values>},
    {.make = row<&tlist_rows::max_range_limit>, .caption = s_dbparam_router_max_range, .flags = kListFlags, .min = 1,
     .max = 120, .def = 30},
    {.make = row<&tlist_rows::x_shift>, .caption = s_dbparam_submap_x_shift, .flags = kListFlags, .min = -650,
     .max = 650, .decimals = 2},
    {.make = row<&tlist_rows::y_shift>, .caption = s_dbparam_submap_y_shift, .flags = kListFlags, .min = -650,
     .max = 650, .decimals = 2},
    {.make = row<&tlist_rows::z_shift>, .caption = s_dbparam_submap_z_shift, .flags = kListFlags, .min = -650,
     .max = 650, .decimals = 2},
    {.make = row<&tlist_rows::angle_rot>, .caption = s_dbparam_submap_angle_rot, .flags = kListFlags, .min = -360,
     .max = 360, .decimals = 2},
    {.make = row<&tlist_rows::plane_rot_x>, .caption = s_dbparam_submap_plane_rot_x, .flags = kListFlags,
     .min = -360, .max = 360, .decimals = 2},
    {.make = row<&tlist_rows::plane_rot_y>, .caption = s_dbparam_submap_plane_rot_y, .flags = kListFlags,
     .min = -360, .max = 360, .decimals = 2},
    {.make = row<&tlist_rows::plane_rot_z>, .caption = s_dbparam_submap_plane_rot_z, .flags = kListFlags,
     .min = -360, .max = 360, .decimals = 2},
    {.make = row<&tlist_rows::zone_top>, .caption = s_dbparam_submap_top_height, .flags = kListFlags, .min = -320,
     .max = 320, .decimals = 2},
    {.make = row<&tlist_rows::zone_bottom>, .caption = s_dbparam_submap_bottom_height, .flags = kListFlags,
     .min = -320, .max = 320, .decimals = 2},
    {.make = row<&tlist_rows::roviks_height>, .caption = s_dbparam_submap_vertical_submap_2D_roviks_height,
     .flags = kListFlags, .min = -320, .max = 320, .def = 1.85, .decimals = 2, .notes = rn_no_range_shown},
    {.make = row<&tlist_rows::helper_beacon>, .caption = s_dbparam_submap_helper_beacon, .flags = kListFlags,
     .min = 0, .max = 255},
    {.make = row<&tlist_rows::helper_deviation>, .caption = s_dbparam_submap_helper_max_deviation,
     .flags = kListFlags, .min = 0, .max = 2.5, .def = 0.4, .decimals = 2},
    {.make = row<&tlist_rows::attach_rovik>, .caption = s_dbparam_submap_attach_rovik, .flags = kListFlags, .min = 0,
     .max = 255},
    {.make = row<&tlist_rows::measure_temperature>, .caption = s_dbparam_submap_measure_temperature,
     .flags = kListFlags, .def = 1},
    {.make = row<&tlist_rows::measure_interval>, .caption = s_dbparam_submap_measure_temper_interval,
     .flags = kListFlags, .min = 1, .max = 255, .def = 5},
    {.make = row<&tlist_rows::temperature_source>, .caption = s_dbparam_submap_temperature_source,
     .flags = kListFlags, .values = own<&tlist_rows::temperature_source_values>},
    {.make = row<&tlist_rows::temperature_source_submap>, .caption = s_dbparam_submap_temperature_source_submap,
     .flags = kListFlags, .min = 0, .max = 255},
    {.make = row<&tlist_rows::calibrating_beacons>, .caption = s_dbparam_submap_calibrating_beacons,
     .flags = kListFlags, .values = own<&tlist_rows::calibrating_beacons_values>, .notes = rn_no_click_cycles},
    {.make = row<&tlist_rows::submap_beacons_visible>, .caption = s_dbparam_stat_beacons_visible,
     .flags = kListFlags, .def = 1, .notes = rn_no_mark_on_change},
    {.make = row<&tlist_rows::submap_zone_visible>, .caption = s_dbparam_service_area_visible, .flags = kListFlags,
     .def = 1, .notes = rn_no_mark_on_change},
    {.make = row<&tlist_rows::beacons_visible>, .caption = s_dbparam_stat_beacons_visible, .flags = kListFlags,
     .def = 1, .notes = rn_hidden},
    {.make = row<&tlist_rows::zones_visible>, .caption = s_dbparam_service_areas_visible, .flags = kListFlags,
     .def = 0, .notes = rn_hidden},
    {.make = row<&tlist_rows::zones_active>, .caption = s_dbparam_service_areas_active, .flags = kListFlags,
     .def = 1, .notes = rn_hidden},
    {.make = row<&tlist_rows::grid_visible>, .caption = s_dbparam_map_grid_visible, .flags = kListFlags, .def = 1,
     .notes = rn_hidden},
    {.make = row<&tlist_rows::axes_visible>, .caption = s_dbparam_map_axis_visible, .flags = kListFlags, .def = 1,
     .notes = rn_hidden},
    {.make = row<&tlist_rows::pair_angle_visible>, .caption = s_dbparam_paired_beacons_angle_visible,
     .flags = kListFlags, .def = 1, .notes = rn_hidden},
    {.make = row<&tlist_rows::beacons_view>, .caption = s_dbparam_beacons_view_mode, .flags = kListFlags,
     .values = own<&tlist_rows::beacons_view_values>, .notes = rn_hidden},
};

// The real-time player's rows start from the settings they are written back into.
const spec kPlayerRows[] = {
    {.make = row<&tlist_rows::player1_on>, .caption = s_dbparam_rtp_rtp_1, .flags = kListFlags,
     .def_from_settings = setting<&global_params::realtime_player>},
    {.make = row<&tlist_rows::player1_forward>, .caption = s_dbparam_rtp_rtp1_forward, .flags = kListFlags,
     .min = 0, .max = 50, .def_from_settings = setting<&global_params::realtime_player_forward>},
    {.make = row<&tlist_rows::player1_backward>, .caption = s_dbparam_rtp_rtp1_backward, .flags = kListFlags,
     .min = 0, .max = 50, .def_from_settings = setting<&global_params::realtime_player_backward>},
    {.make = row<&tlist_rows::player_direction>, .caption = s_dbparam_rtp_rtp1_use_for_dircetion,
     .flags = kListFlags, .def_from_settings = setting<&global_params::realtime_player_for_direction>},
    {.make = row<&tlist_rows::player_raw_track>, .caption = s_dbparam_rtp_rtp1_show_raw_track, .flags = kListFlags,
     .def_from_settings = setting<&global_params::realtime_player_show_raw_track>},
    {.make = row<&tlist_rows::player2_on>, .caption = s_dbparam_rtp_rtp_2, .flags = kListFlags,
     .def_from_settings = setting<&global_params::realtime_player2>},
    {.make = row<&tlist_rows::player2_auto>, .caption = s_dbparam_rtp_rtp2_auto, .flags = kListFlags,
     .def_from_settings = setting<&global_params::realtime_player2_auto>},
    {.make = row<&tlist_rows::player2_forward>, .caption = s_dbparam_rtp_rtp2_forward, .flags = kListFlags,
     .min = 0, .max = 50, .def_from_settings = setting<&global_params::realtime_player2_forward>},
    {.make = row<&tlist_rows::player2_backward>, .caption = s_dbparam_rtp_rtp2_backward, .flags = kListFlags,
     .min = 0, .max = 50, .def_from_settings = setting<&global_params::realtime_player2_backward>},
    {.make = row<&tlist_rows::player2_sigmoid>, .caption = s_dbparam_rtp_rtp2_sigmoid, .flags = kListFlags,
     .min = 5, .max = 999, .def_from_settings = setting<&global_params::realtime_player2_sigmoid>},
    {.make = row<&tlist_rows::player2_min_time>, .caption = s_dbparam_rtp_rtp2_tmin, .flags = kListFlags, .min = 1,
     .max = 10, .decimals = 1, .def_from_settings = setting<&global_params::realtime_player2_min_time>},
    {.make = row<&tlist_rows::player2_colored>, .caption = s_dbparam_rtp_rtp2_colored, .flags = kListFlags,
     .def_from_settings = setting<&global_params::realtime_player2_colored>},
    {.make = row<&tlist_rows::player2_jump_filter>, .caption = s_dbparam_rtp_rtp2_jump_filter, .flags = kListFlags,
     .min = 5, .max = 999, .def_from_settings = setting<&global_params::realtime_player2_jump_filter>},
};

// The two heights and the two weights may be 0, the angle skew starts at 1 degree, and the other
// rows start at 0.01, so they cannot be set to zero. Starting values come from the settings, as
// for the player. Member and setting names do not always match: abm_integrated_jump reads
// abm_integrated_max_jump, and abm_deviation reads abm_cb_deviation_threshold, so check the pair
// in the entry when changing one.
const spec kMapBuildRows[] = {
    {.make = row<&tlist_rows::abm_beacon_height>, .caption = s_dbparam_abm_default_beacon_height,
     .flags = kListFlags, .min = 0, .max = 100, .decimals = 3,
     .def_from_settings = setting<&global_params::abm_default_beacon_height>},
    {.make = row<&tlist_rows::abm_rovik_height>, .caption = s_dbparam_abm_default_rovik_height, .flags = kListFlags,
     .min = 0, .max = 100, .decimals = 3, .def_from_settings = setting<&global_params::abm_default_rovik_height>},
    {.make = row<&tlist_rows::abm_cluster_jump>, .caption = s_dbparam_abm_cluster2cluster_max_jump,
     .flags = kListFlags, .min = 0.01, .max = 10, .decimals = 2,
     .def_from_settings = setting<&global_params::abm_cluster2cluster_max_jump>},
    {.make = row<&tlist_rows::abm_cluster_skew>, .caption = s_dbparam_abm_cluster2cluster_max_angle_skew,
     .flags = kListFlags, .min = 1, .max = 90, .decimals = 1,
     .def_from_settings = setting<&global_params::abm_cluster2cluster_max_angle_skew>},
    {.make = row<&tlist_rows::abm_max_jump>, .caption = s_dbparam_adm_max_jump, .flags = kListFlags, .min = 0.01,
     .max = 10, .decimals = 2, .def_from_settings = setting<&global_params::abm_max_jump>},
    {.make = row<&tlist_rows::abm_jump_weight>, .caption = s_dbparam_adm_jump_weight, .flags = kListFlags, .min = 0,
     .max = 10, .decimals = 2, .def_from_settings = setting<&global_params::abm_jump_weight>},
    {.make = row<&tlist_rows::abm_integrated_jump>, .caption = s_dbparam_adm_integrated_max_jump,
     .flags = kListFlags, .min = 0.01, .max = 10, .decimals = 2,
     .def_from_settings = setting<&global_params::abm_integrated_max_jump>},
    {.make = row<&tlist_rows::abm_integrated_weight>, .caption = s_dbparam_adm_integrated_jump_weight_jump,
     .flags = kListFlags, .min = 0, .max = 10, .decimals = 2,
     .def_from_settings = setting<&global_params::abm_integrated_jump_weight>},
    {.make = row<&tlist_rows::abm_yellow_radius>, .caption = s_dbparam_abm_yellow_sand_radius, .flags = kListFlags,
     .min = 0.01, .max = 10, .decimals = 1, .def_from_settings = setting<&global_params::abm_yellow_radius>},
    {.make = row<&tlist_rows::abm_green_radius>, .caption = s_dbparam_abm_green_sand_radius, .flags = kListFlags,
     .min = 0.01, .max = 10, .decimals = 1, .def_from_settings = setting<&global_params::abm_green_radius>},
    {.make = row<&tlist_rows::abm_deviation>, .caption = s_dbparam_abm_cb_deviation_threshold, .flags = kListFlags,
     .min = 0.01, .max = 10, .decimals = 3, .def_from_settings = setting<&global_params::abm_cb_deviation_threshold>},
    {.make = row<&tlist_rows::abm_distance_jump>, .caption = s_dbparam_abm_cb_max_distance_jump,
     .flags = kListFlags, .min = 0.01, .max = 10, .decimals = 3,
     .def_from_settings = setting<&global_params::abm_cb_max_distance_jump>},
    {.make = row<&tlist_rows::abm_distance_deviation>, .caption = s_dbparam_abm_cb_max_distance_deviation,
     .flags = kListFlags, .min = 0.01, .max = 10, .decimals = 3,
     .def_from_settings = setting<&global_params::abm_cb_max_distance_deviation>},
    {.make = row<&tlist_rows::abm_linearity>, .caption = s_dbparam_abm_cb_linearity_threshold, .flags = kListFlags,
     .min = 0.01, .max = 10, .decimals = 3, .def_from_settings = setting<&global_params::abm_cb_linearity_threshold>},
    {.make = row<&tlist_rows::abm_range_red>, .caption = s_dbparam_abm_cb_distance_range_red_threshold,
     .flags = kListFlags, .min = 0.01, .max = 10, .decimals = 3,
     .def_from_settings = setting<&global_params::abm_cb_distance_range_red_threshold>},
    {.make = row<&tlist_rows::abm_range_yellow>, .caption = s_dbparam_abm_cb_distance_range_yellow_threshold,
     .flags = kListFlags, .min = 0.01, .max = 10, .decimals = 3,
     .def_from_settings = setting<&global_params::abm_cb_distance_range_yellow_threshold>},
};

// The one entry is a group, and its contents are the player rows, which therefore hang under
// player_group and not directly under the holder. A new player row goes into kPlayerRows, which
// has to stay defined above this table. Passing kPlayerRows to build_rows as well would build
// those rows a second time.
const spec kListRows[] = {
    {.make = row<&tlist_rows::player_group>, .caption = s_dbparam_realtime_player, .contents = kPlayerRows},
};

}  // namespace

// The lists are filled here, before build() can hand them to the choice rows. They receive
// captions without numbers, while the tables give defaults as numbers, such as 2 for
// max_range_mode, so the order of the captions carries meaning and should not be changed alone.
// The row pointers stay null and the holder empty.
tlist_rows::tlist_rows()
    : dimension_2d3d_values({"2D", "3D"}),
      dimension_view_values({"none (no beacons)", "1D", "2D", "3D"}),
      thickness_mode_values({s_dbparam_router_sz_thickness_mode_auto, s_dbparam_router_sz_thickness_mode_manual}),
      max_range_mode_values({s_dbparam_mrm_auto, s_dbparam_mrm_manual, s_dbparam_mrm_zone_based}),
      temperature_source_values({"from modem", "from submap"}),
      calibrating_beacons_values({"n2, n3", "n2, n4", "n2,n5", "n3,n4", "n3,n5", "n4,n5"}),
      beacons_view_values({s_dbparam_beacons_view_normal, s_dbparam_beacons_view_normal2,
                           s_dbparam_beacons_view_extra, s_dbparam_beacons_view_no_imu,
                           s_dbparam_beacons_view_no_location, s_dbparam_beacons_view_small}) {}

// Members are destroyed in reverse order of declaration, so the holder, declared last, takes the
// rows down first while the value lists they were built with still exist. Keep holder_ below the
// lists in the struct. The row pointers own nothing and need no release.
tlist_rows::~tlist_rows() = default;

// Creating the rows is no operator change: nothing reaches the actions log meanwhile.
void tlist_rows::build(tsymb_vodudoduz_devices_list* list) {
  // A repeated call leaves the rows as they are, so pointers already placed in device trees stay
  // valid. The list passed to such a call is ignored.
  if (holder_) return;
  // This needs a name: an unnamed temporary would end at the semicolon, before any row is created.
  actions_log_suspension quiet;
  // The holder comes first because the three build_rows calls below take it as the parent.
  holder_ = std::make_unique<tvodudoduz_parameters_group>(list, nullptr, s_nil);
  const tree_context context{list, nullptr};
  build_rows<tlist_rows>(holder_.get(), kSubmapRows, *this, context);
  build_rows<tlist_rows>(holder_.get(), kListRows, *this, context);
  build_rows<tlist_rows>(holder_.get(), kMapBuildRows, *this, context);
}

// Collects the 29 submap rows by value. The seven map-visibility rows that share kSubmapRows are
// left out, so switching the grid or axes does not count as a submap change. A new submap row must
// be added here too, with the array size raised here and in the header; a size raised without a
// new entry just leaves a null at the end. The order differs from the table, which is harmless
// because the callers visit the whole set.
std::array<tvodudoduz_parameter*, 29> tlist_rows::submap_rows() const {
  return {trilat_start_adr, tril4first,    extra_beacons,       dimension_2d3d,   dimension_view,
          thickness_mode,   use_for_z,     max_range_mode,      max_range_limit,  x_shift,
          y_shift,          z_shift,       zone_top,            zone_bottom,      angle_rot,
          plane_rot_x,      plane_rot_y,   plane_rot_z,         roviks_height,    helper_beacon,
          helper_deviation, attach_rovik,  measure_temperature, measure_interval, temperature_source,
          temperature_source_submap, calibrating_beacons, submap_beacons_visible, submap_zone_visible};
}

// Nothing is cached: each call looks at the flags anew and stops at the first one set. If only
// x_shift was edited, the scan ends at the tenth row. Before build() the pointers are null and the
// answer is false.
bool tlist_rows::submap_rows_modified() const {
  for (const tvodudoduz_parameter* r : submap_rows()) {
    if (r && r->modified) return true;
  }
  return false;
}

void tlist_rows::settle_submap_rows() {
  for (tvodudoduz_parameter* r : submap_rows())
    if (r) r->modified = false;
  // The shifts keep what the modem now holds as the value the operator's changes start from.
  for (tvodudoduz_parameter_float_abstract* r : {static_cast<tvodudoduz_parameter_float_abstract*>(x_shift),
                                                 static_cast<tvodudoduz_parameter_float_abstract*>(y_shift),
                                                 static_cast<tvodudoduz_parameter_float_abstract*>(z_shift)})
    if (r) r->device_value = r->value();
}

}  // namespace vz
