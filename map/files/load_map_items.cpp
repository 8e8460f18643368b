#include "map/files/load_map_items.h"

#include <algorithm>
#include <filesystem>
#include <system_error>

#include "base/settings/settings_readers.h"
#include "base/strings/string_table.h"
#include "base/util/message_dlg.h"
#include "map/data/map_file_reader.h"

namespace vz {

void tload_map_items::clear() {
  maps.clear();
  beacons.clear();
  submaps.clear();
}

void tload_map_items::add_map(uint8_t number, uint8_t channel) { maps.push_back({number, channel}); }

void tload_map_items::add_beacon(uint8_t address) { beacons.push_back({address, true}); }

int tload_map_items::add_submap(uint8_t number) {
  submap_entry e;
  e.number = number;
  submaps.push_back(e);
  return int(submaps.size()) - 1;
}

void tload_map_items::add_submap_beacon(int index, uint8_t address) {
  if (index < 0 || index >= int(submaps.size())) return;
  for (uint8_t& m : submaps[size_t(index)].members)
    if (m == 0) {
      m = address;
      return;
    }
}

void tload_map_items::set_submap_map(int index, int32_t map_id) {
  if (index < 0 || index >= int(submaps.size())) return;
  submaps[size_t(index)].map_id = map_id;
  const bool listed = std::any_of(maps.begin(), maps.end(), [&](const map_entry& m) { return m.number == map_id; });
  if (!listed) add_map(uint8_t(map_id), 0);
}

bool tload_map_items::beacon_selected(int address) const {
  if (!selection_applies) return true;
  for (const beacon_entry& b : beacons)
    if (b.address == address) return b.selected;
  return false;
}

bool tload_map_items::submap_selected(int number) const {
  if (!selection_applies) return true;
  for (const submap_entry& s : submaps)
    if (s.number == number) return s.selected;
  return false;
}

tload_map_items& load_map_items() {
  static tload_map_items items;
  return items;
}

void read_map_summary(const std::string& path, tload_map_items& items, bool with_members) {
  std::error_code ec;
  if (!std::filesystem::is_regular_file(path, ec)) return;
  items.clear();
  const tlstring_inifile ini(path);
  auto n = [](int v) { return std::to_string(v); };
  // A key that is no number counts as missing here: the load itself refuses the file.
  for (int i = 0; i <= 254; ++i) {
    map_key_reader r(ini, "map " + n(i));
    if (auto channel = r.integer("Radio_channr")) items.add_map(uint8_t(i), uint8_t(*channel));
  }
  map_key_reader listed(ini, "submaps");
  for (int i = 0; i <= 254; ++i) {
    if (listed.integer("submap" + n(i)).value_or(0) != 1) continue;
    const int index = items.add_submap(uint8_t(i));
    map_key_reader r(ini, "submap " + n(i));
    if (with_members)
      for (int b = 1; b <= 254; ++b)
        if (r.present("beacon" + n(b))) items.add_submap_beacon(index, uint8_t(b));
    if (auto id = r.integer("Map_ID"); id && *id >= 0 && *id <= 255) items.set_submap_map(index, int32_t(*id));
  }
  map_key_reader devices(ini, "devices");
  for (int i = 1; i <= 254; ++i)
    if (devices.integer("beacon" + n(i)).value_or(0) == 1) items.add_beacon(uint8_t(i));
}

std::optional<std::string> resolve_chosen_map_file(const std::string& chosen) {
  map_saver().note_map_file(chosen);
  std::string shown;
  std::string path = map_saver().resolve_map_file(chosen, &shown);
  std::error_code ec;
  if (!std::filesystem::is_regular_file(path, ec)) {
    message_dlg(ml_string(s_msg_file_not_found) + shown, dlg_warning, btn_ok);
    return std::nullopt;
  }
  return path;
}

}  // namespace vz
