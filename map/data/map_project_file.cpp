#include "map/data/map_project_file.h"

#include <cctype>
#include <cmath>
#include <filesystem>
#include <system_error>

#include "base/util/data_folders.h"
#include "base/util/date_time.h"
#include "base/util/file_stamps.h"
#include "base/util/replace_file.h"
#include "map/data/limiting_zone_model.h"
#include "map/data/map_file_keys.h"
#include "map/data/range_matrix.h"
#include "map/data/submap_model.h"

namespace vz {

namespace {

// Selects the group for write_block. It has one value more than map_key_block because the modem's
// own group is written without an availability key.
enum block_id { kRadioBlock, kUltrasoundBlock, kCommBlock, kModemBlock };

// An empty folder stays empty, so in_folder then gives a bare relative name and not a path at the
// root.
std::string with_backslash(std::string folder) {
  if (!folder.empty() && folder.back() != '\\' && folder.back() != '/') folder += '\\';
  return folder;
}

// The program's folders end in '/'; a folder the operator picked may use '\'.
std::string in_folder(const std::string& folder, const std::string& name) {
  std::string f = with_backslash(folder);
#ifndef _WIN32
  // Only the closing separator is turned: "maps" became "maps\" above and ends as "maps/".
  // Backslashes further inside the folder stay as they are.
  if (!f.empty() && f.back() == '\\') f.back() = '/';
#endif
  return f + name;
}

// The key table sets the order of the lines and the format of each value; the device delivers
// every value as a double, whatever its type in the file.
void write_keys(map_file_lines& out, map_file_devices& devices, uint8_t address,
                std::span<const map_keys::line> keys, bool modem) {
  for (const map_keys::line& k : keys) {
    switch (k.type) {
      case map_keys::kBlank: out.write_blank(); continue;
      case map_keys::kComment: out.write_comment(k.key); continue;
      default: break;
    }
    // Tested before the lookup, so a modem's section never gets this key, even when the device has
    // a value for it.
    if (modem && std::string_view(k.key) == "Approach_control_beacon") continue;
    // Freeze_map comes from the submap list and three other keys are a constant 0. None of these
    // asks the device, so they are written even when it has no row for them.
    std::optional<double> v;
    if (std::string_view(k.key) == "Freeze_map")
      v = main_submaps().map_frozen() ? 1 : 0;
    else if (std::string_view(k.key) == "US_Transmitter_mode" || std::string_view(k.key) == "Movement_filtering" ||
             std::string_view(k.key) == "Use_pairs_of_beacons")
      v = 0;
    else
      v = devices.value(address, k.key);
    // A key the device has no row for is left out; the reader then leaves it alone.
    if (!v || !std::isfinite(*v)) continue;
    // llround goes to the nearest whole number, so 2.6 is written as 3 and a cast alone would give
    // 2. It has no defined result for NaN or infinity, which is why such values are dropped before
    // this point.
    switch (k.type) {
      case map_keys::kInt: out.write_int(k.key, int64_t(std::llround(*v))); break;
      case map_keys::kBool: out.write_bool(k.key, *v != 0); break;
      default: out.write_float(k.key, *v, k.decimals); break;
    }
  }
}

}  // namespace

// The three pointers are never null, so the methods below call through them without checking.
tsave_map::tsave_map()
    : devices_(&shared_stand_in<map_file_devices_stand_in>()),
      floors_(&shared_stand_in<map_file_floors_stand_in>()),
      links_(&shared_stand_in<map_saver_links_stand_in>()) {}

void tsave_map::set_devices(map_file_devices* d) { devices_ = d ? d : &shared_stand_in<map_file_devices_stand_in>(); }
void tsave_map::set_floors(map_file_floors* f) { floors_ = f ? f : &shared_stand_in<map_file_floors_stand_in>(); }
void tsave_map::set_links(map_saver_links* l) { links_ = l ? l : &shared_stand_in<map_saver_links_stand_in>(); }

// Built on the first call and shared by all callers, which is what makes writing_, the map folder
// and the last file name common to the whole program.
tsave_map& map_saver() {
  static tsave_map saver;
  return saver;
}

std::string safe_save_name(const std::string& name) {
  if (name.empty() || name == "." || name == "..") return {};
  // The characters are taken as unsigned because isalnum is undefined for negative values. One bad
  // character refuses the whole name: "hall 2" passes unchanged, "hall/2" gives an empty answer.
  for (unsigned char c : name)
    if (!(std::isalnum(c) || c == '-' || c == '_' || c == ' ' || c == '.')) return {};
  return name;
}

std::string floorplan_path_in_folder(const std::string& name) {
  std::string bare = name;
  // Both separators count on every platform, since a map file may come from another one:
  // "plans\old/hall.png" becomes "hall.png". A name that ends in a separator leaves nothing and is
  // refused below.
  if (const size_t cut = bare.find_last_of("/\\"); cut != std::string::npos) bare = bare.substr(cut + 1);
  if (bare.empty() || bare == "." || bare == "..") return {};
  // The colon has to be refused separately: "C:hall.png" contains no separator, so the cut above
  // would keep its drive prefix.
  for (unsigned char c : bare)
    if (c < 32 || c == ':') return {};
  return floorplans_folder() + bare;
}

// ---- writing ----

void tsave_map::write_identity_keys(map_file_lines& out, uint8_t a) {
  // A key the device lacks is written as 0 here, while write_keys leaves it out. The cast drops
  // any fraction.
  auto num = [&](const char* key) { out.write_int(key, int64_t(devices_->value(a, key).value_or(0))); };
  out.write_comment("Firmware version: " + devices_->text(a, "Firmware_version_text"));
  num("FW_Version_major");
  num("FW_Version_minor");
  num("FW_Version_minor2");
  out.write_blank();
  out.write_comment("Type of the device hardware");
  num("FW_Device_type");
  out.write_blank();
  out.write_comment("Firmware options and usecase define type of the firmware");
  num("FW_Version_options");
  num("FW_Version_usecase");
  out.write_blank();
  out.write_comment("Unique CPU ID of the device");
  out.write_text("Unique_device_ID", devices_->text(a, "Unique_device_ID"));
}

// When a block's settings are not known, its availability key is written as false and none of its
// values follow, so a reader can tell unknown settings from settings that are zero.
void tsave_map::write_block(map_file_lines& out, uint8_t a, int block, bool modem) {
  switch (block) {
    case kRadioBlock:
      if (!devices_->settings_known(a, map_key_block::radio)) return out.write_bool("Radio_settings_available", false);
      out.write_bool("Radio_settings_available", true);
      return write_keys(out, *devices_, a, map_keys::radio_block(), false);
    case kUltrasoundBlock:
      if (!devices_->settings_known(a, map_key_block::ultrasound)) return out.write_bool("US_settings_available", false);
      out.write_comment("Ultrasonic settings");
      out.write_bool("US_settings_available", true);
      write_keys(out, *devices_, a, map_keys::ultrasound_block(), false);
      // The extra beacon keys have no availability key of their own; they appear exactly when the
      // ultrasonic ones do.
      return write_keys(out, *devices_, a, map_keys::beacon_extra_block(), false);
    case kCommBlock: {
      out.write_comment("Interfaces settings");
      if (!devices_->settings_known(a, map_key_block::comm)) return out.write_bool("COMM_settings_available", false);
      out.write_bool("COMM_settings_available", true);
      return write_keys(out, *devices_, a, map_keys::comm_block(), modem);
    }
    default: return write_keys(out, *devices_, a, map_keys::modem_block(), true);
  }
}

// Status fields the device cannot supply are written as 0, but the three settings blocks at the
// end go through write_block and may shrink to their availability key.
void tsave_map::write_beacon_section(map_file_lines& out, uint8_t a) {
  const std::string n = std::to_string(a);
  out.write_blank();
  out.write_comment("Settings of the beacon n" + n);
  out.write_section("beacon " + n);
  write_identity_keys(out, a);
  out.write_blank();
  out.write_blank();
  out.write_comment("RSSI of the beacon (dBm) on the moment of saving the map");
  out.write_int("RSSI", int64_t(std::llround(devices_->value(a, "RSSI").value_or(0))));
  out.write_blank();
  out.write_comment("Supply voltage on the moment of saving the map");
  out.write_float("Vbat", devices_->value(a, "Vbat").value_or(0), 2);
  out.write_blank();
  out.write_blank();
  out.write_comment("1 if the beacon is sleeping");
  out.write_bool("Device_is_sleeping", devices_->value(a, "Device_is_sleeping").value_or(0) != 0);
  out.write_blank();
  out.write_comment("1 if the beacon is mobile (rovik)");
  const bool rovik = devices_->value(a, "Rovik_mode").value_or(0) != 0;
  out.write_bool("Rovik_mode", rovik);
  // Without a position the three keys are left out. Writing zeros would place the beacon at the
  // map's origin when the file is read.
  if (tvector_3d p; devices_->item_position(a, p)) {
    out.write_blank();
    out.write_comment("Coordinates of the beacon on the map (X,Y,Z in meters)");
    out.write_float("Position_X", p.x, 3);
    out.write_float("Position_Y", p.y, 3);
    out.write_float("Position_Z", p.z, 3);
  }
  out.write_blank();
  out.write_int("Minimum_threshold", int64_t(std::llround(devices_->value(a, "Minimum_threshold").value_or(0))));
  out.write_blank();
  out.write_comment("1 if the beacon is manually located (nailed)");
  out.write_bool("Manually_located", devices_->value(a, "Manually_located").value_or(0) != 0);
  // One key per submap, with the number in the key's name: submap 3 gives Rovik_No_Service_Submap3
  // = 1. A stationary beacon gets none.
  if (rovik)
    for (uint8_t s : devices_->no_service_submaps(a)) out.write_int("Rovik_No_Service_Submap" + std::to_string(s), 1);
  out.write_blank();
  out.write_comment("Radio settings of the beacon");
  write_block(out, a, kRadioBlock, false);
  out.write_blank();
  write_block(out, a, kUltrasoundBlock, false);
  out.write_blank();
  write_block(out, a, kCommBlock, false);
}

// Uses the same block writer as a beacon, without the ultrasonic block. The modem flag has an
// effect in the interfaces block, where it drops Approach_control_beacon.
void tsave_map::write_modem_section(map_file_lines& out, uint8_t a) {
  out.write_comment("Modem settings");
  out.write_section("modem " + std::to_string(a));
  write_identity_keys(out, a);
  out.write_blank();
  write_block(out, a, kModemBlock, true);
  out.write_blank();
  write_block(out, a, kRadioBlock, true);
  out.write_blank();
  write_block(out, a, kCommBlock, true);
}

// The submap is not const because a snapshot first hands it the range matrix to renew its frozen
// distances, which the member loop near the end then writes. A plain save writes the distances
// already stored.
void tsave_map::write_submap_section(map_file_lines& out, tsubmap& s, bool snapshot) {
  // A snapshot keeps the distances the table holds now.
  if (snapshot) s.snapshot_frozen_distances(main_range_matrix());
  const tsubmap_settings& st = s.settings;
  out.write_section("submap " + std::to_string(s.id()));
  out.write_comment("List of beacons in the submap");
  // Members are listed by ascending address whatever their order in the submap, one key each:
  // address 7 gives beacon7 = 1.
  for (int a = 1; a <= 254; ++a)
    if (submap_has_beacon(&s, uint8_t(a))) out.write_int("beacon" + std::to_string(a), 1);
  out.write_blank();
  out.write_int("Starting_beacon_trilateration", int16_t(st.trilat_start));
  for (size_t i = 0; i < 4; ++i) out.write_int("Starting_beacon_" + std::to_string(i), s.starting_beacons[i]);
  // A file holds either the two helper keys or Attach_to_rovik, never both.
  if (devices_->device0_stream_virtual()) {
    out.write_int("Helper_beacon", uint8_t(st.helper_beacon));
    // Stored in hundredths: 0.25 becomes 25. Rounding comes before the cast so that a product just
    // below a whole number is not cut down by one. One byte holds deviations up to 2.55.
    out.write_int("Max_helper_distance_deviation", uint8_t(std::lround(st.helper_deviation * 100)));
  } else {
    out.write_int("Attach_to_rovik", uint8_t(st.attach_rovik));
  }
  out.write_bool("Submap_is_frozen", s.frozen());
  out.write_bool("Submap_is_locked", s.locked());
  out.write_bool("Beacons_on_top", s.beacons_on_top);
  out.write_bool("Mirror", s.mirror);
  out.write_bool("Navigation_3D", s.navigation_3d);
  out.write_bool("Manual_build", s.manual_build);
  out.write_int("Limitation_distances_mode", s.limitation_distances_mode);
  out.write_blank();
  out.write_comment("Maximum distance from mobile beacon to stationary in the submap");
  out.write_int("Maximum_distance", st.max_range);
  out.write_blank();
  out.write_comment("Shift of the submap relative to absolute map coordinates");
  out.write_float("Submap_X_shift", st.x_shift, 2);
  out.write_float("Submap_Y_shift", st.y_shift, 2);
  out.write_float("Submap_Z_shift", st.z_shift, 2);
  out.write_blank();
  out.write_comment("Angle of submap rotation (in 1/100 degree)");
  out.write_int("Submap_rotation", st.rotation_centideg);
  out.write_blank();
  out.write_float("Submap_plane_ex", st.roll, 2);
  out.write_float("Submap_plane_ey", st.pitch, 2);
  out.write_float("Submap_plane_ez", st.yaw, 2);
  out.write_blank();
  out.write_comment("Tracking heights range for the submap");
  out.write_float("Service_area_height_top", st.zone_top, 2);
  out.write_float("Service_area_height_bottom", st.zone_bottom, 2);
  out.write_blank();
  out.write_comment("Default height for roviks in 2D");
  out.write_float("Default_roviks_height_2D", st.roviks_height, 2);
  out.write_blank();
  out.write_comment("1 if the submap is used only for Z coordinate tracking");
  out.write_bool("Only_for_Z", s.only_for_z);
  out.write_blank();
  out.write_comment("1 if submap is sleeping (not used for tracking and beacons are sent to sleep)");
  out.write_bool("Submap_sleeping", s.sleeping);
  out.write_blank();
  out.write_comment("1 if submap is used for tracking of mobile beacons");
  // The field is stored in the negative and the key in the positive sense, so the value is
  // inverted here and has to be inverted again on reading.
  out.write_bool("Submap_use_for_tracking", !s.not_used_for_tracking);
  out.write_blank();
  out.write_bool("Measure_temperature", s.measure_temperature);
  out.write_int("Measure_temperature_interval", st.measure_interval);
  out.write_int("Temperature_source", s.temperature_source);
  out.write_int("Temperature_source_submap", st.temperature_source_submap);
  out.write_blank();
  out.write_comment("Service zone polygone coordinates");
  // The count goes first and the points are numbered from 0: three points give X0, Y0 to X2, Y2.
  // An empty area writes a count of 0 and no coordinates.
  out.write_int("Service_area_num_points", int64_t(s.service_area.size()));
  out.write_int("Service_area_owner_user", s.service_area_owner_user ? 1 : 0);
  for (size_t i = 0; i < s.service_area.size(); ++i) {
    out.write_float("Service_area_X" + std::to_string(i), s.service_area[i].x, 3);
    out.write_float("Service_area_Y" + std::to_string(i), s.service_area[i].y, 3);
  }
  out.write_blank();
  out.write_comment("Heights of the beacons in submap");
  for (const tsubmap_member& m : s.members()) {
    const std::string a = std::to_string(m.address);
    out.write_float("Height_beacon" + a, m.position.z, 3);
    // Distances are kept in millimetres and written in metres, so 4250 becomes 4.250. A beacon's
    // distance to itself and values of 0 or less are skipped; a missing key therefore means that
    // no distance is held.
    for (const tsubmap_distance& d : m.frozen_distances)
      if (d.other != m.address && d.distance_mm > 0)
        out.write_float("Dist_beacon" + a + "_" + std::to_string(d.other), d.distance_mm / 1000.0, 3);
  }
  if (!s.nearby().empty()) out.write_blank();
  // Only the blank line above depends on the list; the count is written even when it is 0.
  out.write_int("Nearby_submaps_num", int64_t(s.nearby().size()));
  for (size_t i = 0; i < s.nearby().size(); ++i) out.write_int("Nearby_submap" + std::to_string(i), s.nearby()[i]);
}

// The device list is taken once and serves the "devices" index, the modem and the beacon sections,
// so these agree with each other within one file.
void tsave_map::write_map(map_file_lines& out, bool snapshot) {
  const std::vector<map_file_device> list = devices_->devices();
  out.write_section("devices");
  const map_file_device* modem = nullptr;
  for (const map_file_device& d : list) {
    if (d.beacon) out.write_int("beacon" + std::to_string(d.address), 1);
    if (d.modem) {
      out.write_int("modem" + std::to_string(d.address), 1);
      // Points into list, which therefore must not change until the modem section is written. If
      // several modems are listed, each gets its key above but only the last one gets a section.
      modem = &d;
    }
  }
  out.write_blank();
  out.write_blank();
  // The floorplan and zones sections are left out entirely when there is nothing to put in them,
  // while the floors section is always started.
  if (floors_->any_floorplan()) {
    out.write_section("floorplan");
    floors_->write_floorplans(out);
    out.write_blank();
    out.write_blank();
  }
  if (zones_list().count() > 0) {
    out.write_section("zones");
    write_zones_section(zones_list(), out);
    out.write_blank();
    out.write_blank();
  }
  if (!snapshot) {
    out.write_comment("Floors section lists the heights range for each floor");
    out.write_comment(
        "User can enable or disable view of each floor and attach a floorplan picture to each floor in the vodudoduz");
  }
  out.write_section("floors");
  floors_->write_floors(out);
  out.write_blank();
  out.write_blank();
  // With a beacon as device 0 the file ends after that beacon's section: no modem, no submaps and
  // no other beacons, even if the list holds some.
  if (devices_->device0_is_beacon()) {
    if (const auto a0 = devices_->device0_address()) {
      write_beacon_section(out, *a0);
      out.write_blank();
      out.write_blank();
    }
    return;
  }
  // Submaps are written only together with a modem; without one the beacon sections follow
  // directly.
  if (modem) {
    write_modem_section(out, modem->address);
    out.write_blank();
    out.write_blank();
    if (snapshot) {
      out.write_blank();
    } else {
      out.write_blank();
      out.write_blank();
      out.write_comment("Submaps settings");
      out.write_comment("Each submap consists of 1..4 beacons and covers a part of tracking area");
    }
    out.write_section("submaps");
    tsubmaps_list& submaps = main_submaps();
    // The index of submap numbers comes before the submaps' own sections, in the same order as the
    // loop below writes them.
    for (int32_t i = 0; i < submaps.count(); ++i) out.write_int("submap" + std::to_string(submaps.at(i)->id()), 1);
    out.write_blank();
    out.write_blank();
    for (int32_t i = 0; i < submaps.count(); ++i) {
      write_submap_section(out, *submaps.at(i), snapshot);
      out.write_blank();
      out.write_blank();
    }
  }
  for (const map_file_device& d : list)
    if (d.beacon) {
      write_beacon_section(out, d.address);
      out.write_blank();
      out.write_blank();
    }
}

// Does not look at writing_, so it can be called during a save. With snapshot set it is more than
// a query, since it renews the submaps' frozen distances.
std::string tsave_map::map_text(bool snapshot) {
  map_file_lines out;
  write_map(out, snapshot);
  return out.text();
}

std::string tsave_map::write_file(const std::string& path, bool snapshot) {
  try {
    // map_text runs inside the try as well, so an exception from any section writer is journaled
    // and reported like a disk error, and the caller sees an empty path.
    replace_file(path, map_text(snapshot));
    return path;
  } catch (const std::exception& e) {
    links_->journal("MAP SAVE failed: " + path + ": " + e.what());
    links_->report_refusal("Map file not written: " + path);
    return {};
  }
}

// ask takes precedence over name: with the dialog the name is ignored. Every way out without a
// written file answers an empty string.
std::string tsave_map::save_map(bool ask, const std::string& name, int32_t flags) {
  if (map_folder_.empty()) map_folder_ = maps_folder();
  // The identity guard holds back automatic saves only; a save with the dialog or with a name goes
  // ahead while the modem is unconfirmed.
  if (links_->identity_guard_on() && name.empty() && !ask && !links_->main_modem_confirmed()) {
    links_->journal("AUTOSAVE skipped: the bound unit is not the confirmed main modem (identity guard)");
    return {};
  }
  if (writing_) return {};
  // Set before the dialog opens, so an automatic save or a snapshot that fires while the operator
  // is still choosing is turned away.
  writing_ = true;
  // Clears the flag on each return below and also when an exception passes through. A flag left
  // set would block all later saves and snapshots.
  struct release {
    bool& w;
    ~release() { w = false; }
  } guard{writing_};
  std::string path;
  if (ask) {
    const auto chosen =
        links_->choose_save_file(map_folder_, in_folder(map_folder_, "map_" + file_stamp_minutes() + ".ini"));
    if (!chosen || chosen->empty()) return {};
    // The extension is added before the existence check, so the question about overwriting
    // concerns the file that will really be written.
    path = add_ext_if_missing(*chosen, ".ini");
    const std::filesystem::path p(path);
    // Later saves of all three kinds go to the folder picked here, even if the operator then
    // declines to overwrite.
    if (p.has_parent_path()) map_folder_ = p.parent_path().string();
    std::error_code ec;
    // The error_code form does not throw; if the check itself fails, the file counts as not
    // existing and no question is asked.
    if (std::filesystem::exists(path, ec) && !links_->confirm_overwrite(path)) return {};
  } else if (!name.empty()) {
    const std::string safe = safe_save_name(name);
    if (safe.empty()) {
      links_->report_refusal("Map not saved: the name \"" + name + "\" is no plain file name");
      return {};
    }
    // The name "hall" gives "map_", the time stamp and "_hall.ini". Only the dialog branch asks
    // before overwriting, so a repeated stamp and name replace the earlier file.
    path = in_folder(map_folder_, "map_" + file_stamp_minutes() + "_" + safe + ".ini");
  } else {
    path = in_folder(map_folder_, "map_" + file_stamp_minutes() + "_autosave.ini");
  }
  if (write_file(path, false).empty()) return {};
  // Changed only after a successful write, and before the link lines are logged: log_map_file_link
  // is passed no path, so last_map_file() has to name the new file by then.
  last_map_file_ = path;
  // The flag is tested as a bit, so 8 and 9 both suppress the link lines while 0 and 1 write them.
  if (!(flags & kSaveNoLogLinks)) {
    links_->log_map_file_link();
    for (const map_floorplan_link& l : floors_->floorplan_links()) links_->log_floorplan_link(l);
  }
  return path;
}

// The history entry is made after the file is written, and only if that worked, so no state is
// recorded without its file.
std::string tsave_map::save_state_snapshot(bool record) {
  const std::string path = write_state_snapshot();
  if (!path.empty()) links_->record_map_state(path, record);
  return path;
}

// Takes the same writing_ flag as save_map but leaves last_map_file_ alone, so a snapshot does not
// pass for the operator's map file.
std::string tsave_map::write_state_snapshot() {
  if (writing_) return {};
  writing_ = true;
  struct release {
    bool& w;
    ~release() { w = false; }
  } guard{writing_};
  // The name is appended directly, which relies on map_build_folder() ending in a separator.
  const std::string path = map_build_folder() + "map_state_" + file_stamp_ms(now_local_days()) + ".ini";
  if (write_file(path, true).empty()) return {};
  return path;
}

}  // namespace vz
