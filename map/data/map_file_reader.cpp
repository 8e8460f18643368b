/*
 * Turns the text of a map project file into device settings, positions, zones, floors and submaps.
 * The entry points of tsave_map hand an ini file to a map_file_reader, which reads a section
 * through a map_key_reader, checks it and then applies it. A missing key is no error, while a
 * malformed one refuses its section: the reason is recorded and a full load goes on with the next
 * section. Beacon positions gather in all_positions, which the submaps use for their start beacons
 * and heights, so a full load reads the beacons first.
 */
#include "map/data/map_file_reader.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <initializer_list>
#include <system_error>

#include "base/settings/settings_readers.h"
#include "base/util/data_folders.h"
#include "base/util/program_folder.h"
#include "map/data/limiting_zone_model.h"
#include "map/data/map_file_keys.h"
#include "map/data/map_project_file.h"
#include "map/data/submap_model.h"

namespace vz {

map_key_reader::map_key_reader(const tlstring_inifile& ini, std::string section)
    : ini_(ini), section_(std::move(section)) {}

// Tells an absent key, which gives no value, from one with an empty text, which integer and number
// still try to parse.
std::optional<std::string> map_key_reader::raw(std::string_view key) const {
  bool found = false;
  std::string text = ini_.get_str(section_, key, found);
  if (!found) return std::nullopt;
  return text;
}

bool map_key_reader::present(std::string_view key) const { return raw(key).has_value(); }

// No value comes back both for an absent key and for text that is no integer, but only the second
// sets the error. Callers therefore test ok() before they take no value to mean absent. The first
// error is kept and later ones are dropped.
std::optional<int64_t> map_key_reader::integer(std::string_view key) {
  const auto text = raw(key);
  if (!text) return std::nullopt;
  if (auto v = parse_settings_integer(trim_below_33(*text))) return v;
  if (error_.empty()) error_ = section_ + ": " + std::string(key) + " \"" + *text + "\" is no integer";
  return std::nullopt;
}

std::optional<double> map_key_reader::number(std::string_view key) {
  const auto text = raw(key);
  if (!text) return std::nullopt;
  // Infinity and NaN count as malformed, so they can't reach a position, a shift or a distance.
  if (auto v = parse_settings_float(trim_below_33(*text)); v && std::isfinite(*v)) return double(*v);
  if (error_.empty()) error_ = section_ + ": " + std::string(key) + " \"" + *text + "\" is no number";
  return std::nullopt;
}

// ---- the readers of map_saver ----

namespace {

bool file_exists(const std::string& path) {
  std::error_code ec;
  // With the error code the call answers false instead of throwing when the path can't be
  // examined; a folder is no map file either.
  return std::filesystem::is_regular_file(path, ec);
}

std::string n(int64_t v) { return std::to_string(v); }

// One submap section as read, applied only when the whole section held together.
struct parsed_member {
  uint8_t address = 0;
  std::optional<double> height;
  std::vector<std::pair<uint8_t, std::optional<double>>> distances;  // metres
};

// An optional without a value means that the file lacks the key. For the fields that apply_submap
// tests one by one the submap then keeps its own setting; others, such as the plane angles, fall
// back to a default there.
struct parsed_submap {
  // load_submaps adds submap_offset to it when it looks for the submap to fill.
  int32_t number = 0;  // as in the file
  std::vector<parsed_member> members;
  std::optional<int64_t> trilat, start[4], helper, helper_dev, attach;
  std::optional<int64_t> frozen, locked, on_top, mirror, nav3d, manual, limitation, max_distance;
  std::optional<double> sx, sy, sz, ex, ey, ez;
  std::optional<int64_t> rotation;
  std::optional<double> top, bottom, thickness, roviks_height;
  bool has_top = false;
  std::optional<int64_t> only_z, sleeping, use_for_tracking, measure, interval, source, source_submap;
  int64_t points = 0, owner = 0;
  std::vector<std::pair<std::optional<double>, std::optional<double>>> area;
  std::optional<int64_t> nearby_count;
  std::vector<std::optional<int64_t>> nearby;
};

}  // namespace

// Reads the sections of one ini file on behalf of a tsave_map, changing its state directly. The
// modem, beacon and submap readers parse all the keys they need before their first change, so a
// malformed key leaves the section unapplied.
class map_file_reader {
 public:
  map_file_reader(tsave_map& saver, const tlstring_inifile& ini) : m_(saver), ini_(ini) {}

  // A quiet reader only checks: refusals are kept in first_refusal, nothing reported.
  bool quiet = false;
  std::string first_refusal;

  void refuse(const std::string& reason) {
    if (quiet) {
      if (first_refusal.empty()) first_refusal = reason;
      return;
    }
    // Recorded for the caller to look up after the load, and reported at once as well.
    m_.refusals_.push_back(reason);
    m_.links_->report_refusal("Map file section refused: " + reason);
  }

  // Keys of a table, checked first, then applied; false when the section is malformed.
  bool read_table(uint8_t a, map_key_reader& r, std::span<const map_keys::line> keys, bool modem) {
    // Values wait here until the whole table has parsed, so a bad key near its end leaves the
    // device as it was.
    std::vector<std::pair<const char*, double>> values;
    for (const map_keys::line& k : keys) {
      // Keys marked as not read are skipped here, though check_tables still looks at their text.
      if (!k.read || k.type == map_keys::kBlank || k.type == map_keys::kComment) continue;
      const std::string_view key = k.key;
      // Modems and beacons share the interface table, and this key in it is not for modems.
      if (modem && key == "Approach_control_beacon") continue;
      std::optional<double> v;
      if (k.type == map_keys::kFloat) {
        v = r.number(key);
      } else if (auto i = r.integer(key)) {
        v = double(*i);
      }
      if (!r.ok()) return false;
      // An absent key leaves the device's own value.
      if (!v) continue;
      // A power of 0 keeps the device's own.
      if (key == "Radio_power_of_TX" && *v <= 0) continue;
      values.emplace_back(k.key, *v);
    }
    for (const auto& [key, v] : values) m_.devices_->set_value(a, key, v);
    return true;
  }

  // An availability key of 0 (or a malformed section) reads nothing of the block.
  bool read_block(uint8_t a, map_key_reader& r, const char* available, std::span<const map_keys::line> keys,
                  bool modem) {
    const auto on = r.integer(available);
    // Only an explicit 0 switches the block off; if the availability key is absent, the block is
    // read.
    if (!r.ok() || (on && *on == 0)) return false;
    return read_table(a, r, keys, modem);
  }

  // Reads every key of the tables without applying any: a malformed one marks the reader.
  static void check_tables(map_key_reader& r, std::initializer_list<std::span<const map_keys::line>> tables) {
    // These three are checked whichever tables are passed, so a malformed one refuses the section
    // even when its block is not wanted.
    for (std::string_view key : {"Radio_settings_available", "US_settings_available", "COMM_settings_available"})
      r.integer(key);
    for (const auto& keys : tables)
      for (const map_keys::line& k : keys)
        if (k.type == map_keys::kFloat) r.number(k.key);
        else if (k.type != map_keys::kBlank && k.type != map_keys::kComment) r.integer(k.key);
  }

  // The check covers the radio table whether or not with_radio is set, so a malformed radio key
  // refuses the section in both cases.
  void read_modem_section(uint8_t a, bool with_radio) {
    map_key_reader r(ini_, "modem " + n(a));
    // Checked whole before anything of it is applied.
    check_tables(r, {map_keys::modem_block(), map_keys::radio_block(), map_keys::comm_block()});
    if (!r.ok()) return refuse(r.error());
    m_.devices_->set_value(a, "Device_address", a);
    std::vector<map_keys::line> keys;
    // Freeze_map goes to the submap list and not to the device, so it is taken out of the table
    // and applied on its own. A file without the key clears the flag.
    for (const map_keys::line& k : map_keys::modem_block())
      if (std::string_view(k.key) != "Freeze_map") keys.push_back(k);
    read_table(a, r, keys, true);
    main_submaps().set_map_frozen_flag(r.integer("Freeze_map").value_or(0) != 0);
    if (with_radio) read_block(a, r, "Radio_settings_available", map_keys::radio_block(), true);
    read_block(a, r, "COMM_settings_available", map_keys::comm_block(), true);
  }

  // The full beacon reader; answers the changed-blocks mask (radio 1, ultrasound 2, interfaces 4).
  int read_beacon_section(uint8_t a, bool with_settings) {
    map_key_reader r(ini_, "beacon " + n(a));
    // These keys stand outside the tables. All of them are read before ok() is tested, so that
    // nothing is set from a section that turns out malformed.
    const auto rovik = r.integer("Rovik_mode");
    const auto px = r.number("Position_X"), py = r.number("Position_Y"), pz = r.number("Position_Z");
    const auto threshold = r.integer("Minimum_threshold");
    const auto nailed = r.integer("Manually_located");
    std::vector<uint8_t> no_service;
    // Collects the numbers from 0 to 255 whose key is present and not 0.
    for (int i = 0; i <= 255; ++i)
      if (auto v = r.integer("Rovik_No_Service_Submap" + n(i)); v && *v != 0) no_service.push_back(uint8_t(i));
    if (with_settings)
      check_tables(r, {map_keys::radio_block(), map_keys::ultrasound_block(), map_keys::beacon_extra_block(),
                       map_keys::comm_block()});
    if (!r.ok()) {
      refuse(r.error());
      // Keeps a refusal apart from a mask of 0, which means that the section was read but no block
      // was.
      return -1;
    }
    if (rovik) m_.devices_->set_value(a, "Rovik_mode", double(*rovik != 0));
    // The device is asked after the file's value has been set. The file's value counts only when
    // the device gives none, and with neither the beacon is no rovik.
    const bool is_rovik = m_.devices_->value(a, "Rovik_mode").value_or(rovik.value_or(0)) != 0;
    if (is_rovik) m_.devices_->set_no_service_submaps(a, no_service);
    // An absent coordinate counts as 0, so a section without a position puts the beacon at the
    // origin.
    tvector_3d p{px.value_or(0), py.value_or(0), pz.value_or(0)};
    if (!is_rovik) m_.devices_->move_item(a, p);
    p.x += m_.x_shift;
    p.y += m_.y_shift;
    const map_file_position pos{a, float(p.x), float(p.y), float(p.z)};
    m_.loaded_positions.push_back(pos);
    // The submaps look positions up in this table. read_beacon_offline adds to it as well, but not
    // to loaded_positions.
    m_.all_positions.push_back(pos);
    if (threshold) m_.devices_->set_value(a, "Minimum_threshold", double(*threshold));
    if (nailed) m_.devices_->set_value(a, "Manually_located", double(*nailed != 0));
    if (!with_settings) return 0;
    int mask = 0;
    // A block that is switched off leaves its bit clear: radio and interfaces without ultrasound
    // give 1 | 4 = 5. The extra keys have no availability key and no bit.
    if (read_block(a, r, "Radio_settings_available", map_keys::radio_block(), false)) mask |= 1;
    if (read_block(a, r, "US_settings_available", map_keys::ultrasound_block(), false)) mask |= 2;
    read_table(a, r, map_keys::beacon_extra_block(), false);
    if (read_block(a, r, "COMM_settings_available", map_keys::comm_block(), false)) mask |= 4;
    return mask;
  }

  // The keys of a beacon that is not contacted: pairing, interfaces, placement, ultrasound,
  // then its position, shifted, for the map item and the all-positions table.
  bool read_beacon_offline(uint8_t a) {
    map_key_reader r(ini_, "beacon " + n(a));
    // Of the extra block just these four keys are taken here; read_beacon_settings takes the whole
    // block.
    static constexpr const char* kPairKeys[] = {"Pair_Pairing_mode", "Pair_Address_of_paired_rovik",
                                                "Pair_Location_againist_center", "Pair_Base_of_the_pair"};
    std::vector<map_keys::line> pair;
    for (const map_keys::line& k : map_keys::beacon_extra_block())
      for (const char* key : kPairKeys)
        if (std::string_view(k.key) == key) pair.push_back(k);
    const auto nailed = r.integer("Manually_located");
    const auto px = r.number("Position_X"), py = r.number("Position_Y"), pz = r.number("Position_Z");
    // The radio table is left out, so a malformed key in it does not refuse a beacon read this
    // way.
    check_tables(r, {map_keys::ultrasound_block(), map_keys::comm_block(), pair});
    if (!r.ok()) {
      refuse(r.error());
      return false;
    }
    read_table(a, r, pair, false);
    read_block(a, r, "COMM_settings_available", map_keys::comm_block(), false);
    if (nailed) m_.devices_->set_value(a, "Manually_located", double(*nailed != 0));
    read_block(a, r, "US_settings_available", map_keys::ultrasound_block(), false);
    // The shift moves the beacon in the plane only, and the height stays as in the file.
    const map_file_position pos{a, float(px.value_or(0) + m_.x_shift), float(py.value_or(0) + m_.y_shift),
                                float(pz.value_or(0))};
    m_.all_positions.push_back(pos);
    m_.devices_->move_item(a, {pos.x, pos.y, pos.z});
    return true;
  }

  // The settings of a beacon's section, without radio keys, position or submaps.
  bool read_beacon_settings(uint8_t a) {
    map_key_reader r(ini_, "beacon " + n(a));
    const auto rovik = r.integer("Rovik_mode");
    const auto threshold = r.integer("Minimum_threshold");
    const auto nailed = r.integer("Manually_located");
    // Every table applied below is checked here first, so the read_table and read_block calls
    // can't stop half way on a malformed key.
    check_tables(r, {map_keys::ultrasound_block(), map_keys::beacon_extra_block(), map_keys::comm_block()});
    if (!r.ok()) {
      refuse(r.error());
      return false;
    }
    if (rovik) m_.devices_->set_value(a, "Rovik_mode", double(*rovik != 0));
    if (threshold) m_.devices_->set_value(a, "Minimum_threshold", double(*threshold));
    if (nailed) m_.devices_->set_value(a, "Manually_located", double(*nailed != 0));
    read_block(a, r, "US_settings_available", map_keys::ultrasound_block(), false);
    read_table(a, r, map_keys::beacon_extra_block(), false);
    read_block(a, r, "COMM_settings_available", map_keys::comm_block(), false);
    return true;
  }

  bool read_beacon_position(uint8_t a) {
    const auto list = m_.devices_->devices();
    const bool listed = std::any_of(list.begin(), list.end(), [&](const map_file_device& d) { return d.address == a; });
    // A device that is not in the list, or that is a rovik, is passed over. This false is no
    // refusal and records no reason.
    if (!listed || m_.devices_->value(a, "Rovik_mode").value_or(0) != 0) return false;
    map_key_reader r(ini_, "beacon " + n(a));
    const auto px = r.number("Position_X"), py = r.number("Position_Y"), pz = r.number("Position_Z");
    if (!r.ok()) {
      refuse(r.error());
      return false;
    }
    m_.devices_->move_item(a, {px.value_or(0), py.value_or(0), pz.value_or(0)});
    return true;
  }

  std::optional<parsed_submap> parse_submap(int32_t number) {
    // Fills a parsed_submap without touching the submap list, which lets check_load_sections run
    // the same parse as a mere check.
    map_key_reader r(ini_, "submap " + n(number));
    parsed_submap s;
    s.number = number;
    // Members come in address order. Those beyond kMaxSubmapMembers are left out, and their
    // heights and distances are not read.
    for (int a = 1; a <= 254; ++a)
      if (auto v = r.integer("beacon" + n(a)); v && *v == 1 && s.members.size() < kMaxSubmapMembers)
        s.members.push_back({uint8_t(a), {}, {}});
    s.trilat = r.integer("Starting_beacon_trilateration");
    for (int i = 0; i < 4; ++i) s.start[i] = r.integer("Starting_beacon_" + n(i));
    s.helper = r.integer("Helper_beacon");
    s.helper_dev = r.integer("Max_helper_distance_deviation");
    s.attach = r.integer("Attach_to_rovik");
    s.frozen = r.integer("Submap_is_frozen");
    s.locked = r.integer("Submap_is_locked");
    s.on_top = r.integer("Beacons_on_top");
    s.mirror = r.integer("Mirror");
    s.nav3d = r.integer("Navigation_3D");
    s.manual = r.integer("Manual_build");
    s.limitation = r.integer("Limitation_distances_mode");
    s.max_distance = r.integer("Maximum_distance");
    s.sx = r.number("Submap_X_shift");
    s.sy = r.number("Submap_Y_shift");
    s.sz = r.number("Submap_Z_shift");
    s.rotation = r.integer("Submap_rotation");
    s.ex = r.number("Submap_plane_ex");
    s.ey = r.number("Submap_plane_ey");
    s.ez = r.number("Submap_plane_ez");
    // Decides in apply_submap between the top and bottom keys and the single thickness.
    s.has_top = r.present("Service_area_height_top");
    s.top = r.number("Service_area_height_top");
    s.bottom = r.number("Service_area_height_bottom");
    s.thickness = r.number("Service_area_thickness");
    s.roviks_height = r.number("Default_roviks_height_2D");
    s.only_z = r.integer("Only_for_Z");
    s.sleeping = r.integer("Submap_sleeping");
    s.use_for_tracking = r.integer("Submap_use_for_tracking");
    s.measure = r.integer("Measure_temperature");
    s.interval = r.integer("Measure_temperature_interval");
    s.source = r.integer("Temperature_source");
    s.source_submap = r.integer("Temperature_source_submap");
    // The clamp bounds the loop below whatever the file claims: a count of 20 reads points 0 to 7,
    // a negative one reads none.
    s.points = std::clamp<int64_t>(r.integer("Service_area_num_points").value_or(0), 0, 8);
    s.owner = r.integer("Service_area_owner_user").value_or(0);
    for (int64_t i = 0; i < s.points; ++i)
      s.area.emplace_back(r.number("Service_area_X" + n(i)), r.number("Service_area_Y" + n(i)));
    // The member list must be complete by now, because each member gets an entry for every member,
    // itself included: three members look up nine distances.
    for (parsed_member& pm : s.members) {
      pm.height = r.number("Height_beacon" + n(pm.address));
      for (const parsed_member& other : s.members)
        pm.distances.emplace_back(other.address, r.number("Dist_beacon" + n(pm.address) + "_" + n(other.address)));
    }
    s.nearby_count = r.integer("Nearby_submaps_num");
    // At most 7 numbers are read, so the 8 slots in apply_submap can't overflow.
    const int64_t nearby = std::clamp<int64_t>(s.nearby_count.value_or(0), 0, 7);
    for (int64_t i = 0; i < nearby; ++i) s.nearby.push_back(r.integer("Nearby_submap" + n(i)));
    // A single test at the end is enough, since the first error stays in the reader through all
    // the reads above.
    if (!r.ok()) {
      refuse(r.error());
      return std::nullopt;
    }
    return s;
  }

  void apply_submap(tsubmap& s, const parsed_submap& p, bool freeze, bool from_history, int32_t selected) {
    // Members are replaced, not merged; the distances further down need the new ones in place.
    s.clear_beacons();
    for (const parsed_member& pm : p.members) s.add_beacon(pm.address);
    tsubmap_settings& st = s.settings;
    if (p.trilat) st.trilat_start = int16_t(*p.trilat);
    for (int i = 0; i < 4; ++i)
      if (p.start[i]) s.starting_beacons[size_t(i)] = uint8_t(*p.start[i]);
    // With a virtual stream the two helper keys count and the attach key is ignored; without one
    // it is the other way round.
    if (m_.devices_->device0_stream_virtual()) {
      if (p.helper) st.helper_beacon = uint8_t(*p.helper);
      // The file holds hundredths: 25 becomes 0.25.
      if (p.helper_dev) st.helper_deviation = float(uint8_t(*p.helper_dev)) / 100.0f;
    } else if (p.attach) {
      st.attach_rovik = uint8_t(*p.attach);
    }
    // An ordinary load freezes the submap whatever the file says, while a return to a stored state
    // takes the file's flag.
    if (freeze) s.set_frozen(true);
    else if (p.frozen) s.set_frozen(*p.frozen != 0);
    if (p.locked) s.set_locked(*p.locked != 0);
    if (p.on_top) s.beacons_on_top = *p.on_top != 0;
    if (p.mirror) s.mirror = *p.mirror != 0;
    if (p.nav3d) s.navigation_3d = *p.nav3d != 0;
    if (p.manual) s.manual_build = *p.manual != 0;
    if (p.limitation) s.limitation_distances_mode = int32_t(*p.limitation);
    if (p.max_distance) st.max_range = int32_t(*p.max_distance);
    if (p.sx) st.x_shift = float(*p.sx + m_.x_shift);
    if (p.sy) st.y_shift = float(*p.sy + m_.y_shift);
    if (p.sz) st.z_shift = float(*p.sz);
    if (p.rotation) st.rotation_centideg = int32_t(*p.rotation);
    // Absent angles are set to 0 instead of being kept. settle_heights treats a submap as flat
    // only if all three and the Z shift are 0.
    st.roll = p.ex.value_or(0);
    st.pitch = p.ey.value_or(0);
    st.yaw = p.ez.value_or(0);
    if (p.has_top) {
      if (p.top) st.zone_top = float(*p.top);
      if (p.bottom) st.zone_bottom = float(*p.bottom);
    } else if (p.thickness) {
      // A thickness of 3 gives a zone from 0 up to 3.
      st.zone_top = float(*p.thickness);
      st.zone_bottom = 0;
    }
    if (p.roviks_height) st.roviks_height = float(*p.roviks_height);
    if (p.only_z) s.only_for_z = *p.only_z != 0;
    if (p.sleeping) s.sleeping = *p.sleeping != 0;
    // The file states the use and the submap its opposite. An absent key counts as 1, so the
    // submap is used.
    s.not_used_for_tracking = !(p.use_for_tracking.value_or(1) != 0);
    if (p.measure) s.measure_temperature = *p.measure != 0;
    if (p.interval) st.measure_interval = uint8_t(*p.interval);
    if (p.source) s.temperature_source = uint8_t(*p.source);
    if (p.source_submap) st.temperature_source_submap = uint8_t(*p.source_submap);
    s.service_area_owner_user = p.owner != 0;
    s.service_area.clear();
    for (const auto& [x, y] : p.area) s.service_area.push_back({x.value_or(0) + m_.x_shift, y.value_or(0) + m_.y_shift, 0});
    // Distances are marked pending only on a return to a stored state, and only in the submap that
    // was selected before the load.
    const bool pending = from_history && s.id() == selected;
    for (const parsed_member& pm : p.members) {
      tsubmap_member* member = s.find_beacon(pm.address);
      // Passes over an address that add_beacon did not take.
      if (!member) continue;
      if (pm.height) member->position.z = *pm.height;
      member->frozen_distances.clear();
      for (const auto& [other, metres] : pm.distances) {
        tsubmap_distance d;
        d.other = other;
        // 2.5 m becomes 2500 mm, and an absent distance is stored as -1000. The entry is added in
        // both cases, so each member lists them all.
        d.distance_mm = metres ? int32_t(std::lround(*metres * 1000)) : -1000;
        d.pending = pending;
        member->frozen_distances.push_back(d);
      }
    }
    // Entries without a number stay empty; the list keeps the numbers packed.
    std::array<uint8_t, 8> nearby;
    nearby.fill(kNoSubmap);
    size_t used = 0;
    // Three entries 4, absent, 6 become 4, 6 and six times kNoSubmap.
    for (const auto& number : p.nearby)
      if (number && uint8_t(*number) != kNoSubmap && used < nearby.size()) nearby[used++] = uint8_t(*number);
    s.set_nearby_from_bytes(nearby);
    // Must come after the start beacons, the shift and the mirror flag have been set, since it
    // compares the first two and may change the flag.
    fix_start_beacon(s);
  }

  // The first start beacon is the member standing at the submap's shift point.
  void fix_start_beacon(tsubmap& s) {
    const tsubmap_settings& st = s.settings;
    // Near means within 0.1 on each axis, so small differences between the two stored positions
    // don't count.
    auto near_shift = [&](const map_file_position& p) {
      return std::fabs(p.x - st.x_shift) <= 0.1 && std::fabs(p.y - st.y_shift) <= 0.1;
    };
    // A first start beacon that already stands at the shift point leaves the submap as it is.
    for (const map_file_position& p : m_.all_positions)
      if (p.address == s.starting_beacons[0] && near_shift(p)) return;
    for (const map_file_position& p : m_.all_positions) {
      if (!near_shift(p) || !s.has_beacon(p.address)) continue;
      const uint8_t old = s.starting_beacons[0];
      // The old first beacon takes the slot of the new one, so no address appears twice: with 5,
      // 7, 9, 11 and beacon 9 at the shift point the list becomes 9, 7, 5, 11.
      for (size_t i = 1; i < 4; ++i)
        if (s.starting_beacons[i] == p.address) s.starting_beacons[i] = old;
      s.settings.trilat_start = p.address;
      s.starting_beacons[0] = p.address;
      s.mirror = !s.mirror;
    }
  }

  // A member's height in a flat submap is the highest of the beacon's heights.
  void settle_heights() {
    tsubmaps_list& list = main_submaps();
    auto plain = [](const tsubmap& s) {
      return s.settings.z_shift == 0 && s.settings.roll == 0 && s.settings.pitch == 0 && s.settings.yaw == 0;
    };
    for (map_file_position& p : m_.all_positions) {
      // With 1.2 in the position table and 1.5 and 1.0 in two flat submaps, the result is 1.5,
      // which then goes to the table, the map item and both members. Submaps that are tilted or
      // raised neither count nor change.
      double h = p.z;
      for (int32_t i = 0; i < list.count(); ++i)
        if (const tsubmap_member* mb = list.at(i)->find_beacon(p.address); mb && plain(*list.at(i)))
          h = std::max(h, mb->position.z);
      p.z = float(h);
      // Only the height of the map item changes; without an item there is nothing to move.
      if (tvector_3d at; m_.devices_->item_position(p.address, at)) m_.devices_->move_item(p.address, {at.x, at.y, h});
      for (int32_t i = 0; i < list.count(); ++i)
        if (tsubmap_member* mb = list.at(i)->find_beacon(p.address); mb && plain(*list.at(i))) {
          mb->position.z = h;
          mb->height_source = 1;
        }
    }
  }

  void load_submaps(bool from_history, bool upload, const std::string& file) {
    tsubmaps_list& list = main_submaps();
    // Noted as an id before the list is emptied, because the selected submap itself may be removed
    // below.
    const int32_t selected = list.selected() ? list.selected()->id() : -1;
    std::vector<parsed_submap> parsed;
    for (int i = 0; i <= 254; ++i) {
      map_key_reader r(ini_, "submaps");
      const auto on = r.integer("submap" + n(i));
      // Returns before anything has been removed, so a malformed submap list leaves the present
      // submaps in place.
      if (!r.ok()) return refuse(r.error());
      if (!on || *on != 1) continue;
      if (m_.selection && !m_.selection->submap_selected(i)) continue;
      // A submap whose section is refused is left out and the others still load.
      if (auto p = parse_submap(i)) parsed.push_back(std::move(*p));
    }
    // An offset of 0 replaces the present submaps, any other adds to them. This runs before the
    // test for an empty result, so a file that lists no submaps leaves the list empty.
    if (m_.submap_offset == 0)
      while (list.count() > 0) list.remove_submap(list.at(list.count() - 1));
    if (parsed.empty()) return;
    for (const parsed_submap& p : parsed) {
      tsubmap* s = list.add_submap(p.number + m_.submap_offset, true);
      // If adding gives no submap, one that already has the number is filled instead: number 2
      // with an offset of 10 goes to submap 12.
      if (!s) s = list.find_submap(p.number + m_.submap_offset);
      if (!s) continue;
      apply_submap(*s, p, !from_history, from_history, selected);
    }
    // Runs once after the loop, because a beacon's height is compared across all the submaps it
    // belongs to.
    settle_heights();
    if (upload) m_.links_->upload_submaps(from_history);
    if (!from_history) m_.links_->record_map_load(file);
  }

  void read_zones() {
    zones_read z = read_zones_section(ini_);
    // The present zones stay when the section is refused.
    if (!z.error.empty()) return refuse(z.error);
    zones_list().replace_all(std::move(z.zones));
    if (zones_list().window().shown()) zones_list().window().refill_grid();
  }

  void read_floors() {
    // An empty answer means that the floors were read; any other text is the reason for the
    // refusal.
    if (const std::string e = m_.floors_->read_floors(ini_); !e.empty()) refuse(e);
  }

  void read_floorplans() {
    if (const std::string e = m_.floors_->read_floorplans(ini_); !e.empty()) return refuse(e);
    // Reached only when the floorplans were read without an error.
    m_.floors_->save_floorplan_files();
  }

  std::vector<uint8_t> listed(const char* kind) {
    std::vector<uint8_t> out;
    map_key_reader r(ini_, "devices");
    for (int i = 1; i <= 254; ++i)
      if (auto v = r.integer(kind + n(i)); v && *v == 1) out.push_back(uint8_t(i));
    // One malformed entry empties the whole list, so no device of that kind is read from the file.
    if (!r.ok()) {
      refuse(r.error());
      out.clear();
    }
    return out;
  }

 private:
  tsave_map& m_;
  // Held by reference, so the ini file must outlive the reader; the readers here live no longer
  // than the call that makes them.
  const tlstring_inifile& ini_;
};

bool tsave_map::load_map_file(const std::string& path, bool upload) {
  refusals_.clear();
  if (!file_exists(path)) {
    refusals_.push_back("no map file " + path);
    links_->report_refusal("File not found: " + path);
    return false;
  }
  return load_map_from(tlstring_inifile(path), path, upload);
}

// Answers true even when sections were refused; the reasons are in refusals_, which starts empty
// for each load.
bool tsave_map::load_map_from(const tlstring_inifile& ini, const std::string& path, bool upload) {
  refusals_.clear();
  map_file_reader r(*this, ini);
  loaded_positions.clear();
  all_positions.clear();
  // The number offset and the shifts go back to 0, so a full load places everything just as the
  // file says.
  submap_offset = 0;
  x_shift = y_shift = 0;
  const std::vector<uint8_t> modems = r.listed("modem");
  // If several modems are listed, the one with the lowest address is read.
  if (!modems.empty()) r.read_modem_section(modems.front(), true);
  for (uint8_t a : r.listed("beacon")) r.read_beacon_section(a, true);
  r.read_zones();
  r.read_floors();
  r.read_floorplans();
  // Comes after the beacons, whose positions fix_start_beacon and settle_heights look up in
  // all_positions.
  r.load_submaps(false, upload, path);
  last_map_file_ = path;
  links_->map_state_applied(false);
  return true;
}

bool tsave_map::switch_to_map_state(const std::string& path, bool upload) {
  refusals_.clear();
  // Also fails when there is no address for device 0, and then nothing has been changed.
  if (!file_exists(path) || !devices_->device0_address()) return false;
  const tlstring_inifile ini(path);
  map_file_reader r(*this, ini);
  submap_offset = 0;
  tsubmaps_list& list = main_submaps();
  const int32_t selected = list.selected() ? list.selected()->id() : -1;
  r.load_submaps(true, upload, path);
  // The load may have replaced the submap that was selected, so it is found again by its id.
  if (tsubmap* s = list.find_submap(selected)) list.select_submap(s);
  // Follows the submaps, so the file's positions have the last word over heights that
  // settle_heights gave the map items.
  for (uint8_t a : r.listed("beacon")) r.read_beacon_position(a);
  const tsubmap* s = list.selected();
  // True only when an upload was asked for and the selected submap is built by hand and not
  // frozen.
  links_->map_state_applied(upload && s && !s->frozen() && s->manual_build);
  r.read_floorplans();
  return true;
}

// This and the single-section calls below leave refusals_ as it is, so their reasons add to those
// already there.
void tsave_map::read_modem_section(const tlstring_inifile& ini, uint8_t address, bool with_radio) {
  map_file_reader(*this, ini).read_modem_section(address, with_radio);
}

int tsave_map::read_beacon_section(const tlstring_inifile& ini, uint8_t address, bool with_settings) {
  return map_file_reader(*this, ini).read_beacon_section(address, with_settings);
}

bool tsave_map::read_beacon_settings(const tlstring_inifile& ini, uint8_t address) {
  return map_file_reader(*this, ini).read_beacon_settings(address);
}

bool tsave_map::read_beacon_offline(const tlstring_inifile& ini, uint8_t address) {
  return map_file_reader(*this, ini).read_beacon_offline(address);
}

void tsave_map::read_zones_section(const tlstring_inifile& ini) { map_file_reader(*this, ini).read_zones(); }

void tsave_map::read_floors_section(const tlstring_inifile& ini) { map_file_reader(*this, ini).read_floors(); }

void tsave_map::read_floorplan_section(const tlstring_inifile& ini) {
  map_file_reader(*this, ini).read_floorplans();
}

void tsave_map::load_submaps(const tlstring_inifile& ini, bool from_history, bool upload, const std::string& path) {
  map_file_reader(*this, ini).load_submaps(from_history, upload, path);
}

// Tries the modem, beacon and submap sections without applying anything, and answers the first
// reason for a refusal or an empty string. The quiet reader keeps its refusals to itself, so
// neither refusals_ nor the links hear of them.
std::string tsave_map::check_load_sections(const tlstring_inifile& ini) {
  map_file_reader rd(*this, ini);
  rd.quiet = true;
  std::vector<uint8_t> modems = rd.listed("modem"), beacons = rd.listed("beacon");
  if (!rd.first_refusal.empty()) return rd.first_refusal;
  for (uint8_t a : modems) {
    map_key_reader r(ini, "modem " + n(a));
    map_file_reader::check_tables(r, {map_keys::modem_block(), map_keys::radio_block(), map_keys::comm_block()});
    // These keys are in no table passed above, so their text is checked separately.
    for (const char* key : {"FW_Version_major", "FW_Version_minor", "FW_Version_minor2", "FW_Device_type",
                            "FW_Version_options", "FW_Version_usecase"})
      r.integer(key);
    if (!r.ok()) return r.error();
  }
  for (uint8_t a : beacons) {
    map_key_reader r(ini, "beacon " + n(a));
    for (const char* key : {"Rovik_mode", "Minimum_threshold", "Manually_located", "Device_is_sleeping",
                            "FW_Version_major", "FW_Version_minor", "FW_Version_minor2", "FW_Device_type",
                            "FW_Version_options", "FW_Version_usecase"})
      r.integer(key);
    for (const char* key : {"Position_X", "Position_Y", "Position_Z"}) r.number(key);
    map_file_reader::check_tables(r, {map_keys::radio_block(), map_keys::ultrasound_block(),
                                      map_keys::beacon_extra_block(), map_keys::comm_block()});
    if (!r.ok()) return r.error();
  }
  map_key_reader r(ini, "submaps");
  // The parsed submap is dropped; a malformed section leaves its mark in first_refusal.
  for (int i = 0; i <= 254; ++i)
    if (auto v = r.integer("submap" + n(i)); v && *v == 1) rd.parse_submap(i);
  // An error in the list of submaps goes ahead of one found inside a submap.
  if (!r.ok()) return r.error();
  return rd.first_refusal;
}

int tsave_map::count_file_submaps(const tlstring_inifile& ini) {
  map_key_reader r(ini, "submaps");
  int count = 0;
  for (int i = 0; i <= 254; ++i)
    if (auto v = r.integer("submap" + n(i)); v && *v == 1) ++count;
  return count;
}

// Looks for the name as given, then for its bare file name in the program's folder and last in the
// maps folder. With "site/plan.ini" not found, shown becomes "plan.ini".
std::string tsave_map::resolve_map_file(const std::string& name, std::string* shown) {
  if (shown) *shown = name;
  if (file_exists(name)) return name;
  std::string bare = name;
  if (const size_t cut = bare.find_last_of("/\\"); cut != std::string::npos) bare = bare.substr(cut + 1);
  if (shown) *shown = bare;
  // A name without a file part leads to the maps folder itself, so the answer may be a folder.
  if (bare.empty() || bare == "." || bare == "..") return maps_folder();
  if (const std::string here = exe_folder() + bare; file_exists(here)) return here;
  // Returned whether or not the file exists; load_map_file reports one that is missing.
  return maps_folder() + bare;
}

}  // namespace vz
