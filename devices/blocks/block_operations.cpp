/*
 * Moves settings between a device's rows and its register blocks, and decides which blocks need
 * writing. An edit passes through changed_blocks_plan, which tests the waiting rows and returns an
 * ordered list; write_changed_blocks then runs one step per entry. Steps for program settings copy
 * row values into gparams() and rewrite the settings file, while the other steps hand the device
 * to block writers or send misc commands. The RHU exchange goes through a pluggable link instead,
 * and needs a fresh read before each write. Reading or writing a whole device ignores the plan and
 * picks blocks by device type, firmware version and link state.
 */
#include "devices/blocks/block_operations.h"

#include <algorithm>
#include <filesystem>

#include "base/device_helpers/device_type_helpers.h"
#include "base/settings/global_params.h"
#include "base/util/mono_clock.h"
#include "devices/blocks/block_gates.h"
#include "devices/blocks/control_block.h"
#include "devices/blocks/debug_block.h"
#include "devices/blocks/ekf_block.h"
#include "devices/blocks/imu_block.h"
#include "devices/blocks/network_blocks.h"
#include "devices/blocks/no_service_record.h"
#include "devices/blocks/network_settings.h"
#include "devices/blocks/rhu_pp_params.h"
#include "devices/blocks/submap_map_state.h"
#include "devices/blocks/row_fields.h"
#include "devices/blocks/ultrasound_block.h"
#include "devices/defaults/defaults_settings.h"
#include "devices/defaults/defaults_unit.h"
#include "devices/links/device_links.h"
#include "devices/records/applicability.h"
#include "devices/records/device_identity_texts.h"
#include "devices/records/robots_list.h"
#include "devices/requests/async_items.h"
#include "devices/requests/network_requests.h"
#include "wire/misc_commands.h"

namespace vz {

using namespace rowf;
using row_list = std::vector<const tvodudoduz_parameter*>;

namespace {

// In seconds, compared with differences of mono_now() in defaults_check.
constexpr double kDefaultsCheckInterval = 60.0;

// Both this and any_waiting give false for an empty list. This one takes a ready row_list; the
// template also takes other containers of row pointers, such as the result of debug_write_rows.
bool any_of_rows(const row_list& rows) {
  return std::any_of(rows.begin(), rows.end(), [](const tvodudoduz_parameter* r) { return waits(r); });
}
template <class C>
bool any_waiting(const C& rows) {
  for (auto* r : rows)
    if (waits(r)) return true;
  return false;
}

bool is_modem(const trobot_vodudoduz_parameters& d) { return device_type_is_modem(d.type_code); }
bool is_modem_or_tarnex(const trobot_vodudoduz_parameters& d) { return device_type_is_modem_or_tarnex(d.type_code); }
// Devices matched here get no system profile or radio profile steps in changed_blocks_plan, even
// when those rows wait.
bool is_legacy(const trobot_vodudoduz_parameters& d) {
  return device_type_is_beacon_hw23_or_hw27(d.type_code) || device_type_is_modem_hw27(d.type_code);
}

// May be null: callers test the result before they build a row list from it.
tlist_rows* list_rows_of(const trobot_vodudoduz_parameters& d) { return d.rows.list_rows; }

// The lists from here on decide only whether a block counts as changed. A row missing from its
// list can be edited without its block ever being planned on its account; adding a row here does
// not by itself store or send its value. For the player, store_player_settings must copy the same
// thirteen rows.
row_list player_rows(const tlist_rows& l) {
  return {l.player1_on,      l.player1_forward,  l.player1_backward, l.player_direction, l.player_raw_track,
          l.player2_on,      l.player2_auto,     l.player2_forward,  l.player2_backward, l.player2_sigmoid,
          l.player2_min_time, l.player2_colored, l.player2_jump_filter};
}
row_list map_display_rows(const tlist_rows& l) {
  return {l.beacons_visible, l.grid_visible, l.axes_visible, l.pair_angle_visible, l.beacons_view};
}
// Each of these sixteen rows has one assignment in store_map_build_tunables, so the two must be
// changed together.
row_list map_build_tunable_rows(const tlist_rows& l) {
  return {l.abm_beacon_height,  l.abm_rovik_height,       l.abm_cluster_jump,  l.abm_cluster_skew,
          l.abm_max_jump,       l.abm_jump_weight,        l.abm_integrated_jump, l.abm_integrated_weight,
          l.abm_yellow_radius,  l.abm_green_radius,       l.abm_deviation,     l.abm_distance_jump,
          l.abm_distance_deviation, l.abm_linearity,      l.abm_range_red,     l.abm_range_yellow};
}
row_list submap_rows(const tlist_rows& l) {
  return {l.trilat_start_adr, l.dimension_2d3d,  l.dimension_view, l.thickness_mode,   l.use_for_z,
          l.max_range_mode,   l.max_range_limit, l.x_shift,        l.y_shift,          l.z_shift,
          l.zone_top,         l.zone_bottom,     l.angle_rot,      l.plane_rot_x,      l.plane_rot_y,
          l.plane_rot_z,      l.roviks_height,   l.helper_beacon,  l.helper_deviation, l.attach_rovik,
          l.measure_temperature, l.measure_interval, l.temperature_source, l.temperature_source_submap,
          l.calibrating_beacons, l.submap_beacons_visible, l.submap_zone_visible};
}

// The architecture row is also tested on its own for the architecture step, so on a type that
// passes both checks one edit of it plans two steps: router first, architecture later.
row_list router_rows(const tdevice_rows& r) {
  row_list v = {r.max_deviation_for_case, r.max_conditional_deviation, r.max_triangle_deviation,
                r.location_update_rate, r.location_update_rate_hz, r.auto_update_rate, r.update_rate_boost,
                r.us_frequencies_count, r.tdma_type, r.extrapolation, r.long_time_sleep, r.architecture,
                r.window_of_averaging, r.distance_filter, r.max_roviks_readout, r.tracking_quality_threshold,
                r.track_show_mode, r.auto_upload_map_to_roviks, r.reset_timeout_without_program,
                r.roviks_timing_correction, r.fast_submaps_search, r.advanced_handover_mode, r.samples_number,
                r.max_distance_between_updates, r.filtering_during_tracking, r.air_temperature,
                r.location_update_mode, r.high_resolution_mode, r.detect_new_beacons,
                r.quality_dependent_track_dots_size, r.maximum_track_dot_radius, r.track_dot_size_change_coef,
                r.track_dot_color_change_coef, r.automatic_map_build_enabled, r.use_service_zones_bottom_limit,
                r.advanced_nia_mode};
  // The two zone switches live in the list rows, which not every record has, so they join the
  // router block only when list_rows is set.
  if (r.list_rows) v.push_back(r.list_rows->zones_visible), v.push_back(r.list_rows->zones_active);
  return v;
}
// Consulted for modems only, and written by write_router_params2, apart from the router_rows
// block.
row_list router2_map_build_rows(const tdevice_rows& r) {
  return {r.advanced_map_build,  r.map_build_candidate_live_time, r.map_build_location_time_hysteresys,
          r.map_build_location_hysteresis, r.no_position_cycles_before_hard_handover, r.no_data_alarm_timeout,
          r.no_data_beacon_remove_timeout, r.cc1200_distance_offset, r.duplicated_address_timeout,
          r.hard_handover_speed_margin, r.stationary_beacons_location_stream, r.stationary_beacons_interval};
}

// The radio settings sets of the device: the main one, and the stream one where it has it.
std::vector<tradio_settings_set*> radio_sets(trobot_vodudoduz_parameters& d) {
  // The pointers lead into d itself, so they hold only as long as the record lives. The main set
  // comes first, and the result is never empty.
  std::vector<tradio_settings_set*> v = {&d.radio_block};
  if (has_second_radio_block(d)) v.push_back(&d.radio_tx_block);
  return v;
}
// A set whose rows were not created gives an empty list, which callers treat as nothing waiting.
std::vector<const tvodudoduz_parameter*> radio_rows_of(const tradio_settings_set& set) {
  std::vector<const tvodudoduz_parameter*> v;
  if (set.rows)
    for (auto* r : set.rows->all_rows()) v.push_back(r);
  return v;
}
// Tests the same rows that mark_radio_rows_for_write goes through: the address and power rows,
// then the rows of each radio set. The two must cover the same rows, or an edit could wait without
// the radio step being planned.
bool radio_rows_wait(const trobot_vodudoduz_parameters& d) {
  if (any_waiting(row_list{d.rows.device_address, d.rows.own_tx_power_db})) return true;
  // radio_sets hands out mutable pointers and so needs a non-const record; nothing is changed
  // through them here.
  auto& self = const_cast<trobot_vodudoduz_parameters&>(d);
  for (auto* set : radio_sets(self))
    if (any_waiting(radio_rows_of(*set))) return true;
  return false;
}

// Asks for the plugged link at each call, so a link swapped in later takes effect from the next
// store.
void rewrite_settings() { settings_file()->rewrite_settings_file(); }

// Each waiting row is unmodified; true when any was.
template <class C>
bool take_waiting(const C& rows) {
  // The loop must not stop at the first hit as any_waiting does: every waiting row has to lose its
  // mark, or it would plan the same block again. The lists hold const pointers because planning
  // only reads them, hence the cast.
  bool any = false;
  for (auto* r : rows) {
    if (!waits(r)) continue;
    unmodify(const_cast<tvodudoduz_parameter*>(r));
    any = true;
  }
  return any;
}

// One edited row is enough to copy the whole group. If only player1_forward waits, its mark is
// cleared and all thirteen values go to gparams(), the unedited ones included. With nothing
// waiting, neither the settings nor the file is touched. The marks are cleared before the values
// are read, which relies on unmodify leaving a row's value in place.
void store_player_settings(tlist_rows& l) {
  global_params& g = gparams();
  if (!take_waiting(player_rows(l))) return;
  g.realtime_player = on(l.player1_on);
  g.realtime_player_forward = get(l.player1_forward);
  g.realtime_player_backward = get(l.player1_backward);
  g.realtime_player_for_direction = on(l.player_direction);
  g.realtime_player_show_raw_track = on(l.player_raw_track);
  g.realtime_player2 = on(l.player2_on);
  g.realtime_player2_auto = on(l.player2_auto);
  g.realtime_player2_forward = get(l.player2_forward);
  g.realtime_player2_backward = get(l.player2_backward);
  g.realtime_player2_sigmoid = get(l.player2_sigmoid);
  g.realtime_player2_min_time = float(get(l.player2_min_time));
  g.realtime_player2_colored = on(l.player2_colored);
  g.realtime_player2_jump_filter = get(l.player2_jump_filter);
  rewrite_settings();
}

// Works as store_player_settings does: one waiting row stores the group of five with a single file
// rewrite. The plan reaches it for device 0 only.
void store_map_display_settings(tlist_rows& l) {
  if (!take_waiting(map_display_rows(l))) return;
  global_params& g = gparams();
  g.stat_beacons_visible = on(l.beacons_visible);
  g.map_grid_visible = on(l.grid_visible);
  g.map_axes_visible = on(l.axes_visible);
  g.paired_beacon_angle_visible2 = on(l.pair_angle_visible);
  g.beacons_view_mode = get(l.beacons_view);
  rewrite_settings();
}

void store_map_build_tunables(tlist_rows& l) {
  const row_list rows = map_build_tunable_rows(l);
  if (!any_of_rows(rows)) return;
  // Unmodifies the whole group, not just the waiting rows as take_waiting does, since all sixteen
  // values are stored below.
  for (auto* r : rows) unmodify(const_cast<tvodudoduz_parameter*>(r));
  global_params& g = gparams();
  g.abm_default_beacon_height = float(get(l.abm_beacon_height));
  g.abm_default_rovik_height = float(get(l.abm_rovik_height));
  g.abm_cluster2cluster_max_jump = float(get(l.abm_cluster_jump));
  g.abm_cluster2cluster_max_angle_skew = float(get(l.abm_cluster_skew));
  g.abm_max_jump = float(get(l.abm_max_jump));
  g.abm_jump_weight = float(get(l.abm_jump_weight));
  g.abm_integrated_max_jump = float(get(l.abm_integrated_jump));
  g.abm_integrated_jump_weight = float(get(l.abm_integrated_weight));
  g.abm_yellow_radius = float(get(l.abm_yellow_radius));
  g.abm_green_radius = float(get(l.abm_green_radius));
  g.abm_cb_deviation_threshold = float(get(l.abm_deviation));
  g.abm_cb_max_distance_jump = float(get(l.abm_distance_jump));
  g.abm_cb_max_distance_deviation = float(get(l.abm_distance_deviation));
  g.abm_cb_linearity_threshold = float(get(l.abm_linearity));
  g.abm_cb_distance_range_red_threshold = float(get(l.abm_range_red));
  g.abm_cb_distance_range_yellow_threshold = float(get(l.abm_range_yellow));
  rewrite_settings();
}

void store_abs_calibration(trobot_vodudoduz_parameters& d) {
  unmodify(d.rows.abs_calibration_on);
  unmodify(d.rows.distance_sliding_window);
  // These values are kept per mobile beacon, in the slot found by its radio address, and not as
  // one program-wide value.
  if (rovik_record* slot = gparams().rovik_settings_slot(d.radio_address)) {
    slot->abs_calibration = on(d.rows.abs_calibration_on);
    slot->sliding_window = get(d.rows.distance_sliding_window);
  }
  rewrite_settings();
}

// The switch is edited on one device's rows but stored as one program-wide value; the radio
// address goes only into the journal line, to tell where the click was made.
void store_stream_fill(trobot_vodudoduz_parameters& d) {
  unmodify(d.rows.fill_lost_stream_frames);
  const bool fill = on(d.rows.fill_lost_stream_frames);
  gparams().stream_fill_enabled = fill;
  rewrite_settings();
  journal(std::string("STREAM FILL ") + (fill ? "ON" : "OFF") + " (checkbox, rovik " +
          std::to_string(d.radio_address) + ") - persisted to global_params.ini");
}

// The device-wide IMU-fusion switch: every device takes its value.
void propagate_fusion_switch(trobot_vodudoduz_parameters& d, tvodudoduz_parameter_enabling* row) {
  unmodify(row);
  // Any nonzero row value counts as on. The change reaches the devices through the owner, so d
  // needs no separate write here.
  if (d.owner) set_imu_fusion_for_all_roviks(*d.owner, get(row) != 0);
}

// The template must be both found and loaded before misc command 36 is sent; the load is not tried
// when no template was found. In either failing case the identification is marked unread, so that
// what is known of the device is not taken as current after a profile change that was not carried
// out.
void change_system_profile(trobot_vodudoduz_parameters& d) {
  bool found = false;
  const std::string path = defaults_template_name(d, found);
  if (found && load_defaults_file(&d, path, true)) {
    send_misc_36(d);
  } else {
    d.mark_identification_unread();
  }
}

// Only the devices that show the Wi-Fi/UDP group keep network files.
bool wifi_udp_shown(const trobot_vodudoduz_parameters& d) { return d.rows.wifi_udp && d.rows.wifi_udp->visible; }

}  // namespace

// Declared in the header, unlike the other row lists. In this file it decides whether the routed
// step is planned; the write itself is left to write_routed_device_params.
std::vector<const tvodudoduz_parameter*> routed_block_rows(const tdevice_rows& r) {
  return {r.height, r.latitude, r.longitude, r.pairing_mode, r.address_of_paired_rovik, r.location_against_center,
          r.pairing_pair_base, r.heading_shift, r.imu_fusion_for_angle, r.send_location_of_center,
          r.communication_in_pair, r.handovers_right_follows_left, r.real_time_player_streaming,
          r.real_time_player_for_gaps, r.high_rate_extrapolation, r.real_time_player_backward_us_samples,
          r.real_time_player_forward_us_samples, r.shift_x, r.shift_y, r.shift_z, r.pairing_shift_x,
          r.pairing_shift_y, r.pairing_shift_z, r.x_remapping_mode, r.y_remapping_mode, r.z_remapping_mode,
          r.address_of_beacon_for_x, r.address_of_beacon_for_y, r.address_of_beacon_for_z,
          r.show_location_before_remapping};
}

// Returns a reference to the static pointer, so an assignment to the result replaces the link for
// later callers. The default one saves the global parameters for real. The pointer is used without
// a null check and is not owned, so a plugged link must be non-null and outlive its use.
settings_file_link*& settings_file() {
  struct program_settings_file : settings_file_link {
    void rewrite_settings_file() override { save_global_params(); }
  };
  static program_settings_file program;
  static settings_file_link* plugged = &program;
  return plugged;
}

rhu_rows_link*& rhu_rows() {
  static rhu_rows_link* plugged = &shared_stand_in<rhu_rows_stand_in>();
  return plugged;
}

const char* changed_block_name(changed_block b) {
  // There is no default label, so a compiler that checks enum switches can point out a new block
  // without a name. The question mark is reached only by a value outside the enum.
  switch (b) {
    case changed_block::fusion_switch: return "fusion switch";
    case changed_block::player_settings: return "player settings";
    case changed_block::map_display_settings: return "map display settings";
    case changed_block::uwb: return "uwb";
    case changed_block::ultrasound: return "ultrasound";
    case changed_block::ekf: return "ekf";
    case changed_block::abs_calibration: return "absolute calibration";
    case changed_block::stream_fill: return "stream fill";
    case changed_block::control: return "control";
    case changed_block::system_profile: return "system profile";
    case changed_block::radio_profile: return "radio profile";
    case changed_block::radio_profile_stream: return "radio profile for stream";
    case changed_block::rhu_post_processing: return "rhu post-processing";
    case changed_block::imu: return "imu";
    case changed_block::router: return "router";
    case changed_block::router2_frequencies: return "router2 frequencies";
    case changed_block::router2_map_build: return "router2 map build";
    case changed_block::submaps: return "submaps";
    case changed_block::architecture: return "architecture";
    case changed_block::routed: return "routed";
    case changed_block::map_build_tunables: return "map build tunables";
    case changed_block::radio_rows: return "radio rows";
    case changed_block::debug_registers: return "debug registers";
  }
  return "?";
}

// Changes nothing in the record, so it can be asked at any moment just to show what is pending. A
// block appears at most once however many of its rows wait. The order of the add_if calls is the
// order of execution and matches the enum, so a new block belongs at the same place in both.
std::vector<changed_block> changed_blocks_plan(const trobot_vodudoduz_parameters& d) {
  std::vector<changed_block> plan;
  const tdevice_rows& r = d.rows;
  const tlist_rows* l = list_rows_of(d);
  const bool device0 = d.is_device0();
  const auto add_if = [&](bool yes, changed_block b) {
    if (yes) plan.push_back(b);
  };
  add_if(waits(r.imu_sensor_fusion), changed_block::fusion_switch);
  // Needs list rows but not device 0, unlike the map display, submap and map build groups below.
  add_if(l && any_of_rows(player_rows(*l)), changed_block::player_settings);
  add_if(device0 && l && any_of_rows(map_display_rows(*l)), changed_block::map_display_settings);
  // The same test picks one of two names: a device with capability bit 5 has its ultrasound rows
  // written as the UWB block, others as the ultrasound block, never both. write_all_blocks makes
  // the same choice.
  if (d.has_capability_bit5()) {
    add_if(ultrasound_rows_changed(d), changed_block::uwb);
  } else {
    add_if(ultrasound_rows_changed(d), changed_block::ultrasound);
  }
  add_if(ekf_rows_changed(d), changed_block::ekf);
  add_if(any_waiting(row_list{r.abs_calibration_on, r.distance_sliding_window}), changed_block::abs_calibration);
  add_if(waits(r.fill_lost_stream_frames), changed_block::stream_fill);
  add_if(control_rows_changed(d), changed_block::control);
  if (!is_legacy(d)) {
    add_if(waits(r.system_profile), changed_block::system_profile);
    add_if(waits(r.radio_profile), changed_block::radio_profile);
    add_if(waits(r.radio_profile_stream), changed_block::radio_profile_stream);
  }
  add_if(d.rhu_pp_valid && rhu_rows_any_pending(d.rhu_pp), changed_block::rhu_post_processing);
  add_if(imu_rows_changed(d), changed_block::imu);
  if (is_modem_or_tarnex(d)) {
    // The router block has triggers besides waiting rows: a clicked spot filtering checkbox, a
    // modified parameter_a row and an explicit request flag. Any one of them plans the step, even
    // with no row in router_rows waiting.
    const bool spot_box = r.spot_filtering && r.spot_filtering->checkbox_clicked;
    add_if(any_of_rows(router_rows(r)) || spot_box || (r.parameter_a && r.parameter_a->modified) ||
               d.battery_router_write_asked,
           changed_block::router);
  }
  // Narrower than the router test above: a Tarnex unit can get the router step but not these two.
  if (is_modem(d)) {
    add_if(waits(r.ultrasonic_frequencies_measure_mode), changed_block::router2_frequencies);
    add_if(any_of_rows(router2_map_build_rows(r)), changed_block::router2_map_build);
  }
  add_if(device0 && l && any_of_rows(submap_rows(*l)), changed_block::submaps);
  add_if(waits(r.architecture) && device_type_is_hubrex_or_tarnex(d.type_code), changed_block::architecture);
  add_if(any_of_rows(routed_block_rows(r)), changed_block::routed);
  add_if(device0 && l && any_of_rows(map_build_tunable_rows(*l)), changed_block::map_build_tunables);
  add_if(radio_rows_wait(d), changed_block::radio_rows);
  add_if(any_waiting(debug_write_rows(r)), changed_block::debug_registers);
  return plan;
}

void write_changed_blocks(trobot_vodudoduz_parameters& d) {
  tdevice_rows& r = d.rows;
  // The plan is computed once, before the first step runs. A step that clears marks on rows shared
  // with a later step therefore cannot drop that later step from this pass.
  for (changed_block b : changed_blocks_plan(d)) {
    switch (b) {
      case changed_block::fusion_switch: propagate_fusion_switch(d, r.imu_sensor_fusion); break;
      // The list rows are dereferenced without a check here and in the other two list-row stores:
      // the plan contains these steps only when list_rows is set. Calling them outside the plan
      // needs that check first.
      case changed_block::player_settings: store_player_settings(*r.list_rows); break;
      case changed_block::map_display_settings: store_map_display_settings(*r.list_rows); break;
      case changed_block::uwb: write_uwb_params(d); break;
      case changed_block::ultrasound: write_ultrasound_params(d); break;
      case changed_block::ekf: write_ekf_params(d); break;
      case changed_block::abs_calibration: store_abs_calibration(d); break;
      case changed_block::stream_fill: store_stream_fill(d); break;
      case changed_block::control: write_control_params(d); break;
      case changed_block::system_profile: change_system_profile(d); break;
      case changed_block::radio_profile: send_misc_37(d, false); break;
      case changed_block::radio_profile_stream: send_misc_37(d, true); break;
      // The outcome is not used here, as write_rhu_pp journals it and leaves unconfirmed edits
      // marked on the rows.
      case changed_block::rhu_post_processing: {
        std::string report;
        write_rhu_pp(d, report);
        break;
      }
      case changed_block::imu: write_imu_params(d, 0); break;
      case changed_block::router:
        // The operator asked for this write: a refusal of the main-modem guard is told on
        // the map's panel, whatever rows changed.
        write_router_params(d, true, true);
        // Router and router2 frequency writes are followed by a map autosave; the router2 map
        // build write is not.
        submap_map_state_link()->autosave_map();
        break;
      case changed_block::router2_frequencies:
        write_router_params2(d, true, false);
        submap_map_state_link()->autosave_map();
        break;
      case changed_block::router2_map_build: write_router_params2(d, false, false); break;
      case changed_block::submaps:
        write_submap_params(d, 0, true, 0);
        // Comes after the write call, so that the map follows the selected submap once its edited
        // rows have been handed over.
        device_links().map_data->follow_selected_submap();
        break;
      case changed_block::architecture: {
        // Only the value 1 is sent as 1; every other value, such as 0 or 2, goes out as 0.
        const uint8_t payload[1] = {uint8_t(get(r.architecture) == 1 ? 1 : 0)};
        send_misc_command(d, tessaro::protocol::misc::kArchitecture, payload, sizeof payload, 0);
        break;
      }
      case changed_block::routed: write_routed_device_params(d, 0, true); break;
      case changed_block::map_build_tunables: store_map_build_tunables(*r.list_rows); break;
      case changed_block::radio_rows: mark_radio_rows_for_write(d, true); break;
      case changed_block::debug_registers: write_debug_registers(d); break;
    }
  }
  // A mobile beacon's edited submaps without service, when they differ from the device's.
  if (no_service_edit_waits(d)) write_routed_device_ext2_params(d);
}

// The result tells whether the read was accepted, not whether blocks arrived: the results of the
// separate starters are not collected.
bool read_all_blocks(trobot_vodudoduz_parameters& d) {
  if (!link_ready()) return false;
  // A device 0 in its bootloader counts as handled, and no block is requested from it.
  if (d.is_device0() && d.is_in_bootloader()) return true;
  device_links().live->all_blocks_read(d.request_address());
  const global_params& g = gparams();
  // Mode 1 reads the RHU rows now through its link. Mode 2 only leaves a flag with the current
  // time for a later read, and only for an RHU on its own USB port. Other values leave these rows
  // alone.
  if (g.rhu_pp_read_on_readall == 1) {
    refresh_rhu_pp_rows(d);
  } else if (g.rhu_pp_read_on_readall == 2 && is_ext_usb_unit(&d) && device_is_rhu(&d)) {
    d.rhu_pp_deferred = true;
    d.rhu_pp_deferred_time = mono_now();
  }
  // The earlier radio and control answers stop counting as current. The second radio set is reset
  // only where the device has one, by the same test that radio_sets uses.
  d.radio_block.mark_unanswered();
  if (has_second_radio_block(d)) d.radio_tx_block.mark_unanswered();
  d.control_read = false;
  read_ultrasound_params(d);
  read_ekf_params(d);
  // Version 439 itself is included; at 438 no IMU read is started.
  if (d.firmware_version_short() >= 439) read_imu_params(d);
  read_selfcal_state(d);
  // A negative number means no submap is selected, in which case neither of the submap-dependent
  // reads is started. The ext2 read is further limited to mobile beacons.
  if (const int32_t submap = device_links().map_view->selected_submap();
      device_type_is_beacon_or_rovik(d.type_code) && submap >= 0) {
    read_routed_device_ext_params(d, submap);
    if (device_type_is_rovik(d.type_code)) read_routed_device_ext2_params(d);
  }
  read_routed_device_params(d, true);
  // From here on only device 0 and units on their own USB port are concerned; for other devices
  // the read is complete.
  if (!d.is_device0() && !is_ext_usb_unit(&d)) return true;
  if (device_is_normal_modem(d) || device_type_is_hubrex_or_tarnex(d.type_code)) read_router_params(d);
  if (wifi_udp_shown(d)) d.ensure_network_settings().request_read();
  return true;
}

// Looks at no waiting marks for the blocks it writes, in contrast to write_changed_blocks. The one
// exception is the radio part, which depends on the profile row.
void write_all_blocks(trobot_vodudoduz_parameters& d, bool with_radio) {
  if (!link_ready()) return;
  if (d.has_capability_bit5()) {
    write_uwb_params(d);
  } else {
    write_ultrasound_params(d);
  }
  write_control_params(d);
  write_imu_params(d, 0);
  write_router_params(d, false, false);
  write_devices_submaps_mask(d);
  write_routed_device_params(d, 0, false);
  if (wifi_udp_shown(d)) d.ensure_network_settings().request_write();
  // Radio blocks are left out while a radio profile change waits, because the profile switch
  // rewrites them and a write of the old contents would compete with it.
  if (with_radio && !waits(d.rows.radio_profile)) {
    for (auto* set : radio_sets(d)) mark_radio_block_for_write(d, *set);
  }
}

// The version limit is exclusive: 778 uses the plain format, 779 the extended one. For a device
// that is not a modem the version of device 0 decides, not its own, and without a device 0 the
// answer is false.
bool routed_params_extended(const trobot_vodudoduz_parameters& d) {
  if (is_modem(d)) return d.firmware_version_short() > 778;
  const trobot_vodudoduz_parameters* m = device0_of(d);
  return m && !device_type_is_modem_hw27(m->type_code) && m->firmware_version_short() > 778;
}

bool read_routed_device_params(trobot_vodudoduz_parameters& d, bool explicit_read) {
  // With this setting on, an explicit read of a USB beacon is not sent: the block is marked as
  // read and false is returned. Polled reads are unaffected and go on to the checks below.
  if (explicit_read && gparams().ext_usb_beacon_poll_as_bound && is_ext_usb_unit(&d) &&
      device_type_is_beacon_or_rovik(d.type_code)) {
    d.routed_read = true;
    return false;
  }
  // An explicit read skips the may_request check that holds back polling, but a delayed exchange
  // stops both kinds.
  if (!explicit_read && !may_request(d)) return false;
  if (d.exchange_delayed()) return false;
  // Explicit and polled reads use separate slots, 0 and 1, so a polled read does not take over the
  // request item of an explicit one.
  auto& item = d.request_in_slot<trobot_async_routed_device_params_read>(explicit_read ? 0 : 1);
  return item.start_count(explicit_read ? 1 : 0);
}

bool has_second_radio_block(const trobot_vodudoduz_parameters& d) {
  return device_is_imu_variant(d.type_code, d.variant);
}

// Any one of the three conditions is enough, and the last covers writes in flight to other devices
// too, not just to d.
bool coordinates_read_held(const trobot_vodudoduz_parameters& d) {
  return device_links().map_data->map_loader_busy() || d.map_upload_mark || writes_in_flight_any();
}

bool mark_radio_rows_for_write(trobot_vodudoduz_parameters& d, bool mark) {
  if (!mark) return false;
  // Taken once before the rows are visited, so every row in this call is treated alike: either all
  // waiting rows mark their blocks or all lose their modification.
  const bool profile_switch = d.rows.radio_profile && d.rows.radio_profile->modified;
  bool marked = false;
  const auto one_row = [&](const tvodudoduz_parameter* row, tradio_settings_set& set) {
    if (!waits(row)) return;
    if (profile_switch) {
      unmodify(const_cast<tvodudoduz_parameter*>(row));
      return;
    }
    mark_radio_block_for_write(d, set);
    marked = true;
  };
  // The address and power rows sit outside the radio sets' own row lists and belong to the main
  // block, so they are handled separately. Several waiting rows may mark the same block again.
  one_row(d.rows.device_address, d.radio_block);
  one_row(d.rows.own_tx_power_db, d.radio_block);
  for (auto* set : radio_sets(d))
    for (auto* row : radio_rows_of(*set)) one_row(row, *set);
  return marked;
}

// second_block_read tells about the link's last read, not about d. Call this straight after an
// exchange with the same unit, as both callers below do; after a read of another unit the answer
// would belong to that one.
void update_rhu_pp_rows(trobot_vodudoduz_parameters& d) {
  rhu_rows_update_applicability(d.rhu_pp, d.rhu_pp_valid, rhu_rows()->second_block_read());
}

bool refresh_rhu_pp_rows(trobot_vodudoduz_parameters& d) {
  auto* unit = dynamic_cast<trobot_vodudoduz_parameters_ext_usb*>(&d);
  if (!unit || !device_is_rhu(&d)) return false;
  // The buffer is filled beforehand and copied into the record only after a successful read, so a
  // failed one leaves the previous rhu_pp_block unchanged, though no longer valid.
  rhu_image image = filled_rhu_image();
  d.rhu_pp_valid = rhu_rows()->read_block(unit->port_name, image.data());
  if (d.rhu_pp_valid) {
    d.rhu_pp_block = image;
    rhu_rows_load_block(d.rhu_pp, image.data());
  }
  // Runs after failed reads too, so a refresh discards pending edits of these rows whatever the
  // unit answers.
  rhu_rows_clear_modified(d.rhu_pp);
  update_rhu_pp_rows(d);
  return d.rhu_pp_valid;
}

bool write_rhu_pp(trobot_vodudoduz_parameters& d, std::string& report) {
  auto* unit = dynamic_cast<trobot_vodudoduz_parameters_ext_usb*>(&d);
  if (!unit || !device_is_rhu(&d)) {
    // This refusal is the only one not journalled: the finish helper below needs the port name,
    // and unit may be null here.
    report = "NOT applied: not an RHU";
    return false;
  }
  const auto finish = [&] { journal("RHU PP WRITE " + unit->port_name + ": " + report); };
  // The image written is read fresh from the RHU, so only the changed rows' bytes differ.
  rhu_image image = filled_rhu_image();
  // Without a fresh image nothing is written, and the rows keep their edits for another try.
  if (!rhu_rows()->read_block(unit->port_name, image.data())) {
    report = "NOT applied: the RHU did not answer the 0x1120 read";
    finish();
    return false;
  }
  std::string lines;
  // The status lines are collected before the write, since a successful one reloads the rows and
  // clears the marks that select them.
  for (const tvodudoduz_parameter* row : d.rhu_pp.rows)
    if (row->modified) lines += " " + rhu_row_status_line(row) + ";";
  rhu_rows_store_modified(d.rhu_pp, image.data());
  // Starts as not confirmed so that an exception from the link, which leaves it unassigned, is
  // handled like a missing answer and keeps the edits.
  rhu_write_result result = rhu_write_result::not_confirmed;
  std::string message;
  try {
    result = rhu_rows()->write_block(unit->port_name, image.data(), message);
    report = result == rhu_write_result::confirmed ? "confirmed (read back from the RHU):" + lines
                                                   : "NOT applied: " + message;
  } catch (const std::exception& e) {
    report = std::string("NOT applied: exception ") + e.what();
  }
  finish();
  // Only what the RHU answered is shown as its settings. When it did not answer the write
  // or the read-back, nobody knows what it holds: the changes stay on the rows, modified,
  // instead of being shown as the RHU's values.
  if (result != rhu_write_result::not_confirmed) {
    d.rhu_pp_block = image;
    d.rhu_pp_valid = true;
    rhu_rows_load_block(d.rhu_pp, image.data());
    rhu_rows_clear_modified(d.rhu_pp);
  }
  update_rhu_pp_rows(d);
  return result == rhu_write_result::confirmed;
}

// The device is told about the defaults only after the template was loaded; a failed load sends
// nothing. The panel message shows just the file name, so a path such as dir/a.ini appears as
// a.ini.
bool apply_defaults_template(trobot_vodudoduz_parameters& d, const std::string& path) {
  if (!load_defaults_file(&d, path, false)) {
    device_links().map_view->left_panel_message(
        "Failed load defaults from file: " + std::filesystem::path(path).filename().string(), 10, 0x0000FF);
    return false;
  }
  const uint8_t payload[1] = {0};
  return send_misc_command(d, tessaro::protocol::misc::kApplyDefaults, payload, sizeof payload, 0);
}

bool defaults_check(trobot_vodudoduz_parameters& d) {
  if (!d.init_confirmed() || d.identification_reads_pending()) return false;
  // Zero means no check was made yet, so the first one is not held back. With a last check at
  // 100.0, a call at 159.9 is refused and one at 160.0 goes through.
  if (d.last_defaults_check != 0 && mono_now() - d.last_defaults_check < kDefaultsCheckInterval) return false;
  // Stamped before the template is looked for, so a missing or unloadable template is also retried
  // only after the interval. Calls refused for incomplete identification leave the stamp alone and
  // do not delay the first real check.
  d.last_defaults_check = mono_now();
  bool found = false;
  const std::string path = defaults_template_name(d, found);
  return found && apply_defaults_template(d, path);
}

// ---- The record's virtual operations ----

void trobot_vodudoduz_parameters::read_all_blocks(bool) { vz::read_all_blocks(*this); }
void trobot_vodudoduz_parameters::write_changed_blocks() { vz::write_changed_blocks(*this); }

}  // namespace vz
