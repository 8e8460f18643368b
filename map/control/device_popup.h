// The device popup of a device button or a device on the map: which items show, which can
// be chosen and which carry a check mark, decided once per popup from what is known of the
// one device (and of device 0) when the menu opens.
#pragma once

#include <array>
#include <cstdint>
#include <string>

namespace vz {

enum class popup_item : int {
  wake_sleep_all,
  remove_dev,
  download_acc_log,
  movement_prog,
  upload_zones,
  set_position,
  device_color,
  rovik_name,
  rovik_image,
  upload_map,
  download_map,
  cancel_upload_map,
  upload_map_to_all,
  separator9,
  robot_clear_path,
  preliminary_search_beacon,
  download_handover_log,
  upload_distance_cal_separator,
  upload_distance_correction,
  upload_log,
  download_settings_dump,
  open_robot_config_file,
  upload_coord_calibration,
  upload_config_file,
  delimiter1,
  show_this_on_map,
  not_show_this_on_map,
  show_only_this_on_map,
  not_show_only_this_on_map,
  calibrate_uwb,
  imu_fusion_yaw_update,
  nail_to_floorplan,
  fix_location,
  beacon_submaps,
  beacon_mismatch,
  add_to_submap,
  remove_from_submap,
  add_extra_to_submap,
  remove_extra_from_submap,
  upload_super_map,
  upload_mobile_beacons,
  upload_fw,
  robot_run,
  reset_robot_lidars,
  reset_robot,
  show_roviks_track,
  rovik_status,
  default_settings,
  default_line,
  comports,
  set_beacon_to_zero,
  change_address,
  switch_beacon_rovik,
  change_address_dupl1,
  change_address_dupl2,
  change_address_dupl3,
  change_address_dupl4,
  rovik_pos_av,
  rovik_distance_copy,
  download_imu_fusion_log,
  count
};
constexpr int kPopupItemCount = int(popup_item::count);

// What the popup decides from, read from the device record, device 0 and the map model.
struct device_popup_facts {
  int32_t address = 0;
  bool active = false;
  bool modem = false, beacon = false, rovik = false;
  bool robot_record = false;
  bool new_gen = false;
  bool hubrex_or_tarnex = false, tarnex = false, odo_board = false, uwb_beacon = false;
  bool modem_hw27 = false;
  bool device0_hubrex = false;
  bool special_variant = false;
  bool admin_mode = false;
  bool sleeping = false;
  bool has_wake_all_box = false, wake_all_checked = false;
  bool acc_log_profile = false;
  bool hardware_bit0 = false;
  bool fusion_yaw_ok = false;  // fusion firmware, feature flag 20 and "Initial heading" 1 or 2
  bool floorplan_shown = false;
  bool nailed_to_floorplan = false;  // the flag set and a floor plan shown
  bool fixed_location = false;
  std::string submaps_text;  // the numbers of the submaps holding the beacon
  bool mismatch = false, may_request = false;
  bool current_submap = false, submap_member = false, submap_extra = false;
  bool robot_show_track = false;
  bool rovik_row_locked = false;
  bool calibration_row_on = false;
  bool rhu = false;
  bool menu_trim = false;  // the trim setting on with the IMU-fusion profile
  // The duplicated units the device reports: up to four short CPU identifiers.
  bool reports_duplicates = false;
  std::array<std::array<uint8_t, 3>, 4> duplicate_ids{};
  // The shown state of this mobile beacon and of the other active ones.
  bool shown = true;
  int others = 0;
  bool all_others_shown = true, all_others_hidden = true;
};

struct popup_item_state {
  bool visible = false;
  bool enabled = true;
  bool checked = false;
  std::string caption;  // empty: the item's own caption
};

using device_popup_state = std::array<popup_item_state, kPopupItemCount>;

// The whole menu for one device. Items the table leaves alone stay visible and enabled.
device_popup_state decide_device_popup(const device_popup_facts& f);

// The item's caption in the form (the string table's text where it has an id).
std::string popup_item_caption(popup_item item);

}  // namespace vz
