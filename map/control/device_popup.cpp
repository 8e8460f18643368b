/*
 * Turns the facts known of one device into the state of its popup menu, and supplies the items'
 * standing captions. decide_device_popup starts with everything visible, sets the items in turn
 * from the facts, hides more under the trim setting and lastly has set_show_checks place the mark
 * among the four map-display items. Nothing is kept between calls, so the result depends on the
 * facts alone. Some lines read states set earlier in the same pass, so the order of the
 * assignments matters. Captions that carry an address or identifier are built in that pass; the
 * fixed ones come from popup_item_caption.
 */
#include "map/control/device_popup.h"

#include "base/device_helpers/device_type_helpers.h"
#include "base/strings/string_table.h"

namespace vz {

namespace {

// Marks exactly one of the four items in every case. The plain show or hide mark gives way to its
// "only" form when all the others are in the opposite state: with two others, shown while both are
// hidden marks show_only_this_on_map, but shown while one of them is shown too marks
// show_this_on_map.
void set_show_checks(const device_popup_facts& f, device_popup_state& s) {
  auto& show = s[size_t(popup_item::show_this_on_map)];
  auto& hide = s[size_t(popup_item::not_show_this_on_map)];
  auto& only = s[size_t(popup_item::show_only_this_on_map)];
  auto& not_only = s[size_t(popup_item::not_show_only_this_on_map)];
  // With no others, all_others_shown and all_others_hidden can both be true, as their defaults
  // are, and the formulas below would then mark an "only" item for a lone device. The plain pair
  // is used instead.
  if (f.others == 0) {
    show.checked = f.shown;
    hide.checked = !f.shown;
    only.checked = not_only.checked = false;
    return;
  }
  show.checked = f.shown && !f.all_others_hidden;
  hide.checked = !f.shown && !f.all_others_shown;
  only.checked = f.shown && f.all_others_hidden;
  not_only.checked = !f.shown && f.all_others_shown;
}

}  // namespace

device_popup_state decide_device_popup(const device_popup_facts& f) {
  device_popup_state s;
  // popup_item_state starts out hidden, so an item whose visibility has no rule below, such as
  // download_acc_log, shows because of this loop.
  for (auto& item : s) item.visible = true;
  // The enumerator's value is the array index, so popup_item::count must not be passed: it is one
  // past the last element.
  auto at = [&s](popup_item i) -> popup_item_state& { return s[size_t(i)]; };
  const bool A = f.active, M = f.modem, B = f.beacon, H = f.rovik, R = f.robot_record, N = f.new_gen;
  const bool X = f.hubrex_or_tarnex, T = f.tarnex, O = f.odo_board, U = f.uwb_beacon;
  const bool V = f.special_variant, Z = f.address == 0, ADM = f.admin_mode, SLP = f.sleeping;
  using p = popup_item;

  at(p::wake_sleep_all).visible = f.has_wake_all_box;
  at(p::wake_sleep_all).checked = f.has_wake_all_box && f.wake_all_checked;
  // An active modem at address 0 does not get the item at all, while another active device at
  // address 0 still shows it, greyed by the next line.
  at(p::remove_dev).visible = A && !(M && Z);
  at(p::remove_dev).enabled = !Z;
  at(p::download_acc_log).enabled = H && f.acc_log_profile;
  at(p::movement_prog).visible = A && (R || H);
  at(p::upload_zones).visible = H && A;
  at(p::set_position).visible = A && (H || B) && !V;
  at(p::set_position).enabled = !Z;
  at(p::device_color).visible = R || H;
  at(p::rovik_name).visible = H;
  at(p::rovik_image).visible = H && A;
  at(p::upload_map).visible = H && A;
  at(p::download_map).visible = H && A && ADM && !V;
  at(p::cancel_upload_map).visible = H && A && !V;
  at(p::upload_map_to_all).visible = A && !R && !V;
  at(p::separator9).visible = A && !R;
  at(p::robot_clear_path).visible = R;
  at(p::preliminary_search_beacon).visible = M;
  if (M) at(p::preliminary_search_beacon).enabled = !f.modem_hw27;
  at(p::download_handover_log).visible = H && A && ADM;
  at(p::upload_distance_cal_separator).visible = A && (B || H) && !V;
  at(p::upload_distance_correction).visible = false;
  at(p::upload_distance_correction).enabled = N;
  at(p::upload_log).visible = N && H;
  at(p::download_settings_dump).visible = N && (B || H) && !V;
  at(p::open_robot_config_file).visible = M;
  // An active modem gets the item outright; an active mobile beacon needs hardware_bit0 as well.
  at(p::upload_coord_calibration).visible = A && ((H && f.hardware_bit0) || M);
  at(p::upload_config_file).visible = A && (B || H || O) && !V;
  // Visible does not mean selectable here: an active beacon that is neither new_gen nor an
  // odo_board sees the item greyed.
  at(p::upload_config_file).enabled = (N || O) && !V;
  at(p::delimiter1).visible = H && A;
  for (p i : {p::show_this_on_map, p::not_show_this_on_map, p::show_only_this_on_map, p::not_show_only_this_on_map})
    at(i).visible = H && A;
  at(p::calibrate_uwb).visible = A && U;
  at(p::imu_fusion_yaw_update).visible = N && H && f.fusion_yaw_ok;
  at(p::nail_to_floorplan).visible = A && (H || B) && !V;
  // A mobile beacon sees this item too, but with B false it stays grey and unmarked. For a beacon
  // it can be chosen while a floor plan is shown.
  at(p::nail_to_floorplan).enabled = B && f.floorplan_shown;
  at(p::nail_to_floorplan).checked = B && f.nailed_to_floorplan;
  at(p::fix_location).visible = A && (H || B) && !V;
  // Reads the nail_to_floorplan mark, so that item has to be decided first. Nailing to the floor
  // plan implies a fixed location: with nailed_to_floorplan set and fixed_location false, a
  // beacon's fix_location item is marked but grey, so it cannot be released here while the nail
  // holds.
  at(p::fix_location).enabled = !at(p::nail_to_floorplan).checked && !Z;
  at(p::fix_location).checked = f.fixed_location || at(p::nail_to_floorplan).checked;
  at(p::beacon_submaps).visible = B && A && !V;
  // Serves as a line of information and can't be chosen. For address 5 and submaps text "0, 2" it
  // reads "Beacon n5 belongs to submaps: 0, 2".
  at(p::beacon_submaps).enabled = false;
  at(p::beacon_submaps).caption =
      "Beacon n" + std::to_string(f.address) + " belongs to submaps: " + f.submaps_text;
  at(p::beacon_mismatch).visible = A && (H || B) && !V;
  // All three must hold: a difference was found, a request is allowed and the device is awake.
  at(p::beacon_mismatch).enabled = f.mismatch && f.may_request && !SLP;
  // The four submap items follow membership in the current submap. A full member gets just the
  // removal; a beacon that is neither member nor extra gets both ways of adding; an extra one can
  // be made a full member or removed as extra.
  const bool submap_beacon = f.current_submap && B && A;
  at(p::add_to_submap).visible = submap_beacon && !f.submap_member;
  at(p::remove_from_submap).visible = submap_beacon && f.submap_member;
  at(p::add_extra_to_submap).visible = submap_beacon && !f.submap_member && !f.submap_extra;
  at(p::remove_extra_from_submap).visible = submap_beacon && !f.submap_member && f.submap_extra;
  // Neither this item nor the next one looks at the active flag, so they also show for an inactive
  // device of a fitting type.
  at(p::upload_super_map).visible = X || (f.device0_hubrex && H);
  at(p::upload_mobile_beacons).visible = T;
  at(p::upload_fw).visible = A;
  // A tarnex device or a modem can be chosen even when marked as sleeping or as a robot record;
  // other active devices must be awake and not a robot record.
  at(p::upload_fw).enabled = A && (T || M || (!SLP && !R));
  for (p i : {p::robot_run, p::reset_robot_lidars, p::reset_robot, p::show_roviks_track}) at(i).visible = R;
  at(p::show_roviks_track).checked = R && f.robot_show_track;
  at(p::rovik_status).visible = H && A;
  at(p::default_settings).visible = A && (R || M || B || H);
  // The separator line copies its item's visibility, so it does not stand alone when the item is
  // hidden.
  at(p::default_line).visible = at(p::default_settings).visible;
  at(p::comports).visible = Z;
  at(p::set_beacon_to_zero).visible = A && !R && !M && !V;
  at(p::change_address).visible = A && !R;
  at(p::switch_beacon_rovik).visible = H || B;
  at(p::switch_beacon_rovik).enabled = !f.rovik_row_locked;
  // One item serves both directions: it is marked while the device is a mobile beacon and unmarked
  // while it is a beacon.
  at(p::switch_beacon_rovik).checked = H;
  at(p::rovik_pos_av).visible = H && A;
  at(p::rovik_distance_copy).visible = A && f.calibration_row_on;
  at(p::download_imu_fusion_log).visible = false;  // hidden in the form

  // Duplicated units: one item per reported identifier that is not all zero.
  const p dupl[4] = {p::change_address_dupl1, p::change_address_dupl2, p::change_address_dupl3,
                     p::change_address_dupl4};
  // The loop at the top made these visible too, so they are hidden first and then brought back one
  // by one.
  for (p i : dupl) at(i).visible = false;
  // Reads change_address as decided above, which already requires an active device that is no
  // robot record. This must therefore stay below that line.
  if (f.reports_duplicates && at(p::change_address).visible && (H || B)) {
    for (size_t k = 0; k < 4; ++k) {
      const auto& id = f.duplicate_ids[k];
      // A skipped identifier keeps its place: with identifiers in slots 0 and 2 alone,
      // change_address_dupl1 and change_address_dupl3 show, so the item's number still tells which
      // identifier it stands for.
      if (id[0] == 0 && id[1] == 0 && id[2] == 0) continue;
      at(dupl[k]).visible = true;
      at(dupl[k]).caption = "Change address for duplicated device n" + std::to_string(f.address) + ", CPU ID " + cpu_id_hex(id.data());
    }
  }
  // Comes after the general rules because it overrides their visibility; placed earlier, it would
  // be undone by them. The rhu list applies only inside the trim, so rhu on its own hides nothing.
  if (f.menu_trim) {
    at(p::open_robot_config_file).visible = false;
    if (f.rhu)
      for (p i : {p::change_address, p::preliminary_search_beacon, p::upload_map_to_all, p::upload_coord_calibration,
                  p::download_acc_log, p::download_imu_fusion_log, p::set_beacon_to_zero})
        at(i).visible = false;
  }
  // For other devices the four items are hidden and their marks keep the default false.
  if (H && A) set_show_checks(f, s);
  return s;
}

// Gives the fixed caption, either a literal or the string table's text through ml_string.
// Separators, beacon_submaps and the change_address_dupl items have no case and get an empty
// string; the latter two kinds take their captions from decide_device_popup.
std::string popup_item_caption(popup_item item) {
  switch (item) {
    case popup_item::wake_sleep_all: return "Include in Wake up / Sleep for all";
    case popup_item::remove_dev: return ml_string(s_sdbf_menu_remove_dev);
    case popup_item::download_acc_log: return "Download accumulated log";
    case popup_item::movement_prog: return ml_string(s_sdbf_menu_robot_ctrl_panel);
    case popup_item::upload_zones: return ml_string(s_sdbf_menu_upload_zones);
    case popup_item::set_position: return ml_string(s_sdbf_menu_set_beacon_position);
    case popup_item::device_color: return ml_string(s_sdbf_device_color);
    case popup_item::rovik_name: return ml_string(s_sdbf_rovik_name);
    case popup_item::rovik_image: return ml_string(s_sdbf_rovik_picture);
    case popup_item::upload_map: return "Upload map";
    case popup_item::download_map: return "Download map";
    case popup_item::cancel_upload_map: return "Cancel upload map";
    case popup_item::upload_map_to_all: return "Upload map to all beacons";
    case popup_item::robot_clear_path: return "Clear path";
    case popup_item::preliminary_search_beacon: return "Forced beacon search";
    case popup_item::download_handover_log: return "Download  handover log";
    case popup_item::upload_distance_correction: return "Upload distance correction file";
    case popup_item::upload_log: return "Upload log file to play";
    case popup_item::download_settings_dump: return "Download dump of settings";
    case popup_item::open_robot_config_file: return "Open robot config file to find the robot";
    case popup_item::upload_coord_calibration: return "Upload absolute calibration file";
    case popup_item::upload_config_file: return "Upload config file";
    case popup_item::show_this_on_map: return "Show this on map";
    case popup_item::not_show_this_on_map: return "Not show this on map";
    case popup_item::show_only_this_on_map: return "Show only this on map";
    case popup_item::not_show_only_this_on_map: return "Not show only this on map";
    case popup_item::calibrate_uwb: return ml_string(s_sdbf_calibrate_distance);
    case popup_item::imu_fusion_yaw_update: return "Update yaw for IMU sensor fusion";
    case popup_item::nail_to_floorplan: return "Nail to floorplan";
    case popup_item::fix_location: return "Nail to ether";
    case popup_item::beacon_mismatch: return "Beacon differences from others";
    case popup_item::add_to_submap: return ml_string(s_sdbf_menu_add_to_submap);
    case popup_item::remove_from_submap: return ml_string(s_sdbf_menu_remove_from_submap);
    case popup_item::add_extra_to_submap: return "Add extra beacon to current submap";
    case popup_item::remove_extra_from_submap: return "Remove extra beacon from current submap";
    case popup_item::upload_super_map: return "Upload super-map";
    case popup_item::upload_mobile_beacons: return "Upload mobile beacons list";
    case popup_item::upload_fw: return "Upload firmware";
    case popup_item::robot_run: return "Run robot";
    case popup_item::reset_robot_lidars: return "Reset lidars";
    case popup_item::reset_robot: return "Reset robot";
    case popup_item::show_roviks_track: return "Show roviks track";
    case popup_item::rovik_status: return "Rovik status view";
    case popup_item::default_settings: return "Default";
    case popup_item::comports: return "COM port";
    case popup_item::set_beacon_to_zero: return "Set to (0,0)";
    case popup_item::change_address: return "Change address";
    case popup_item::switch_beacon_rovik: return "Rovik mode";
    case popup_item::rovik_pos_av: return "Rovik position averaging";
    case popup_item::rovik_distance_copy: return "Copy distance to clipboard";
    case popup_item::download_imu_fusion_log: return "Download IMU fusion log";
    default: return "";
  }
}

}  // namespace vz
