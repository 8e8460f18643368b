/*
 * Keeps the super-map model in step with the main modem's two device files and with the program's
 * submap list. A stream read from the modem is parsed whole before the model is replaced, and the
 * maps stream also refills the submap list. Edits go the other way: the model changes first, then
 * store_maps or store_modems rebuilds the stream and asks the links to write it. Selection and
 * popup pointers are plain pointers into the owning lists, so forget_stale_pointers must follow
 * each removal. Status reports find their modem by CPU id, and one that cannot be matched leads to
 * a fresh read of the modem list.
 */
#include "map/files/supermap.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "map/data/submap_model.h"

namespace vz {

namespace {

constexpr size_t kStatusMinimum = 10;
constexpr size_t kTelemetryEnd = 18;  // the device time's last byte + 1
// The least time between two list requests made by on_modem_status.
constexpr double kModemListPauseS = 10;
// Blue is the high byte here, so FF0000 is pure blue; 1158B8 below is red B8, green 58, blue 11.
constexpr uint32_t kProgressColour = 0xFF0000;   // 0x00BBGGRR
constexpr uint32_t kMismatchColour = 0x1158B8;
constexpr int kMaxMaps = 255;
// Keeps highest + 1 at 254 or less in add_map, so the cast to a byte cannot wrap.
constexpr uint8_t kHighestNewMapBase = 253;

std::string two_digits(unsigned v) {
  char text[8];
  std::snprintf(text, sizeof text, "%02u", v);
  return text;
}

// Returns p when the list still holds it, else null. Only addresses are compared and p is never
// dereferenced, so it may point at an entry already destroyed.
template <class T>
T* owned(const std::vector<std::unique_ptr<T>>& list, const T* p) {
  for (const auto& e : list)
    if (e.get() == p) return e.get();
  return nullptr;
}

}  // namespace

// Keeps the low 24 bits and pads with zeros: 0x1A2B gives "001A2B".
std::string supermap_cpu_text(uint32_t cpu_id) {
  char text[16];
  std::snprintf(text, sizeof text, "%06X", unsigned(cpu_id & 0xFFFFFF));
  return text;
}

bool tsupermap_map::has_submap(uint8_t submap) const {
  return std::any_of(submaps.begin(), submaps.end(), [&](const tsupermap_submap& s) { return s.number == submap; });
}

tsupermap::tsupermap(tsubmaps_list& submaps)
    : submaps_(submaps), links_(&shared_stand_in<supermap_links_stand_in>()) {}

void tsupermap::set_links(supermap_links* links) {
  links_ = links ? links : &shared_stand_in<supermap_links_stand_in>();
}

// ---- model and search ----

tsupermap_map* tsupermap::find_map(uint8_t number) {
  for (const auto& m : maps)
    if (m->number == number) return m.get();
  return nullptr;
}

// The no-map number never counts as existing, which is what makes an unassigned modem free in
// modem_is_free.
bool tsupermap::map_exists(uint8_t number) const {
  if (number == kSupermapNoMap) return false;
  return std::any_of(maps.begin(), maps.end(), [&](const auto& m) { return m->number == number; });
}

tsupermap_map& tsupermap::get_or_add_map(uint8_t number) {
  if (tsupermap_map* m = find_map(number)) return *m;
  maps.push_back(std::make_unique<tsupermap_map>());
  maps.back()->number = number;
  return *maps.back();
}

// Gaps are not filled: maps 0, 3 and 7 give 8. The number is above all others, so get_or_add_map
// is certain to create a map here. Nothing is written to the modem; that is left to the caller.
tsupermap_map* tsupermap::add_map() {
  if (int(maps.size()) >= kMaxMaps) return nullptr;
  int highest = -1;
  for (const auto& m : maps) highest = std::max(highest, int(m->number));
  if (highest > kHighestNewMapBase) return nullptr;
  return &get_or_add_map(uint8_t(highest + 1));
}

// If several maps hold the submap, the first in list order is returned.
tsupermap_map* tsupermap::find_map_of_submap(uint8_t submap) {
  for (const auto& m : maps)
    if (m->has_submap(submap)) return m.get();
  return nullptr;
}

void tsupermap::follow_pressed_submap(uint8_t number, int button) {
  if (!links_->main_is_tarnex()) return;
  tsupermap_map* holder = find_map_of_submap(number);
  if (holder && (!selected_map || (button == 0 && !selected_map->has_submap(number)))) select_map(holder, false);
}

// The submaps are held by value, so the returned reference lasts only until another submap is
// added to the same map.
tsupermap_submap& tsupermap::get_or_add_submap(uint8_t map_number, uint8_t submap_number) {
  tsupermap_map& m = get_or_add_map(map_number);
  for (tsupermap_submap& s : m.submaps)
    if (s.number == submap_number) return s;
  tsupermap_submap& s = m.submaps.emplace_back();
  s.number = submap_number;
  s.map_number = map_number;
  return s;
}

tsupermap_modem* tsupermap::find_modem(uint8_t map_number) {
  for (const auto& m : modems)
    if (m->map == map_number) return m.get();
  return nullptr;
}

tsupermap_modem* tsupermap::find_modem_by_cpu_id(uint32_t cpu_id) {
  const int32_t i = modem_index_by_cpu_id(cpu_id);
  return i < 0 ? nullptr : modems[size_t(i)].get();
}

int32_t tsupermap::modem_index_by_cpu_id(uint32_t cpu_id) const {
  for (size_t i = 0; i < modems.size(); ++i)
    if (modems[i]->cpu_id == cpu_id) return int32_t(i);
  return -1;
}

// Looks for this very entry rather than an equal CPU id; null or an entry no longer listed gives
// -1.
int32_t tsupermap::modem_index(const tsupermap_modem* modem) const {
  for (size_t i = 0; i < modems.size(); ++i)
    if (modems[i].get() == modem) return int32_t(i);
  return -1;
}

int32_t tsupermap::free_modem_count() const {
  return int32_t(std::count_if(modems.begin(), modems.end(), [&](const auto& m) { return modem_is_free(*m); }));
}

// Needed after entries leave maps or modems and before the pointers are next used; those that
// still match an entry are kept.
void tsupermap::forget_stale_pointers() {
  selected_map = owned(maps, selected_map);
  popup_map = owned(maps, popup_map);
  selected_modem = owned(modems, selected_modem);
  popup_modem = owned(modems, popup_modem);
}

// ---- editing ----

bool tsupermap::delete_map(tsupermap_map* map) {
  // The map is dereferenced only once it is found in the list, so null or an outdated pointer is
  // refused without being read.
  auto it = std::find_if(maps.begin(), maps.end(), [&](const auto& m) { return m.get() == map; });
  if (!map || it == maps.end()) return false;
  for (const tsupermap_submap& s : map->submaps)
    if (tsubmap* sm = submaps_.find_submap(s.number)) submaps_.remove_submap(sm);
  // Copied first, because the erase destroys the map and the modems below are still matched by its
  // number.
  const uint8_t number = map->number;
  maps.erase(it);
  // Modems that ran the map become unassigned, so a later map given the same number does not pick
  // them up.
  for (const auto& m : modems)
    if (m->map == number) m->map = kSupermapNoMap;
  forget_stale_pointers();
  select_map(nullptr, true);
  // Both files are written, since the deletion can change the modems' assignments as well as the
  // maps.
  store_maps();
  store_modems();
  return true;
}

// Releases each modem that carries the map's number; the map itself stays, so only the modems file
// is written.
void tsupermap::unassign_map(const tsupermap_map* map) {
  if (!map) return;
  for (const auto& m : modems)
    if (m->map == map->number) m->map = kSupermapNoMap;
  store_modems();
}

// An index of -1, as the index searches return for no match, falls out in the range check.
void tsupermap::assign_modem(const tsupermap_map* map, int32_t modem_index) {
  if (!map || modem_index < 0 || modem_index >= int32_t(modems.size())) return;
  modems[size_t(modem_index)]->map = map->number;
  store_modems();
}

// The icons are updated only when the frozen state changes, not on each report. Flags of 3 while
// not frozen do both: the state turns frozen and the maps file is asked for.
void tsupermap::apply_state_flags(uint8_t flags) {
  const bool reported_frozen = (flags & 1) != 0;
  if (reported_frozen != frozen) {
    frozen = reported_frozen;
    links_->update_freeze_icons();
  }
  if (flags & 2) links_->read_file(kSupermapMapsFile);
}

// ---- streams ----

bool tsupermap::build_maps_stream(std::string& error) {
  // Built aside and moved in at the end, so a submap that does not fit cannot leave half a stream
  // behind.
  tsupermap_filebytearray stream;
  for (const auto& m : maps) append_map_record(stream, {m->number, m->tag});
  for (const auto& m : maps)
    for (const tsupermap_submap& s : m->submaps)
      if (!append_submap_record(stream, s, error)) return false;
  for (const tsupermap_beacon& b : beacons) append_beacon_record(stream, b);
  // Submaps live inside maps, so no maps and no beacons means nothing was appended; a marker
  // record then stands for the empty super-map.
  if (maps.empty() && beacons.empty()) append_empty_maps_record(stream);
  maps_stream = std::move(stream);
  return true;
}

void tsupermap::build_modems_stream() {
  tsupermap_filebytearray stream;
  for (const auto& m : modems) append_modem_record(stream, {m->map, m->cpu_id, m->aux, m->hidden});
  if (modems.empty()) append_empty_modems_record(stream);
  modems_stream = std::move(stream);
}

// The write is asked for only after the stream was built; a refusal goes to the operator and the
// modem is sent nothing.
bool tsupermap::store_maps() {
  std::string error;
  if (!build_maps_stream(error)) {
    links_->refused("Super-map not written: " + error);
    return false;
  }
  links_->write_file(kSupermapMapsFile);
  return true;
}

void tsupermap::store_modems() {
  build_modems_stream();
  links_->write_file(kSupermapModemsFile);
}

bool tsupermap::read_maps_stream(const uint8_t* data, size_t size) {
  std::vector<maps_stream_record> records;
  std::string error;
  if (!parse_maps_stream(data, size, records, error)) {
    links_->refused("Super-map maps file refused: " + error);
    return false;
  }
  // From here the old model is given up, so parsing must have succeeded before. The modems are
  // left alone: one whose map is missing from the new stream simply counts as free.
  maps.clear();
  beacons.clear();
  forget_stale_pointers();
  links_->remove_all_device_items();
  submaps_.clear(true);
  for (const maps_stream_record& r : records) {
    // The record order does not matter for maps: a submap record that comes first creates its map,
    // and the map record fills in the tag later.
    if (const auto* m = std::get_if<tsupermap_map_record>(&r)) get_or_add_map(m->number).tag = m->tag;
    if (const auto* s = std::get_if<tsupermap_submap>(&r)) add_submap_record(*s);
    if (const auto* b = std::get_if<tsupermap_beacon>(&r)) add_beacon(*b);
  }
  return true;
}

bool tsupermap::read_modems_stream(const uint8_t* data, size_t size) {
  std::vector<tsupermap_modem_record> records;
  std::string error;
  if (!parse_modems_stream(data, size, records, error)) {
    links_->refused("Super-map modems file refused: " + error);
    return false;
  }
  modems.clear();
  for (const tsupermap_modem_record& r : records) {
    auto m = std::make_unique<tsupermap_modem>();
    m->map = r.map;
    m->cpu_id = r.cpu_id;
    m->aux = r.aux;
    m->hidden = r.hidden;
    modems.push_back(std::move(m));
  }
  // The old modem entries are gone, so pointers to them are dropped before the device list and its
  // buttons are brought up to date.
  forget_stale_pointers();
  sync_modem_devices();
  return true;
}

void tsupermap::add_submap_record(const tsupermap_submap& record) {
  // The whole record is kept in the model, so fields the submap list does not take are still there
  // when the stream is built again.
  get_or_add_submap(record.map_number, record.number) = record;
  tsubmap* s = submaps_.add_submap(record.number, false);
  // s is used after the sort, which relies on sorting leaving the submap object at its address.
  submaps_.sort_by_number();
  // A number the list holds already (or a full list) leaves the list's submap as it is.
  if (!s) return;
  s->sleeping = false;
  for (const tsupermap_member& m : record.members) {
    s->add_beacon(m.address);
    // A beacon the submap did not take is not found here and its height is skipped. Heights come
    // in millimetres: 2500 becomes 2.5.
    if (tsubmap_member* member = s->find_beacon(m.address)) {
      member->position.z = m.height_mm / 1000.0;
      member->height_source = 1;
    }
  }
  s->starting_beacons = record.starting_beacons;
  s->service_area.clear();
  for (const tsupermap_point& p : record.points) s->service_area.push_back({p.x_mm / 1000.0, p.y_mm / 1000.0, 0});
  // This height is in hundredths, unlike the thousandths around it: 350 gives 3.5.
  s->settings.zone_top = float(record.heights[0] / 100.0);
  s->settings.zone_bottom = 0;
  s->mirror = (record.flags & 2) != 0;
  s->settings.max_range = record.max_distance;
  s->settings.roviks_height = float(record.height_2d_mm / 1000.0);
  // Two separate bits: 0x10 turns measuring on and 0x20 picks source 1, so 0x30 does both.
  s->measure_temperature = (record.temperature_flags & 0x10) != 0;
  s->temperature_source = (record.temperature_flags & 0x20) ? 1 : 0;
  s->settings.measure_interval = record.temperature_interval;
  s->settings.temperature_source_submap = record.temperature_source_submap;
}

void tsupermap::add_beacon(const tsupermap_beacon& b) {
  // Kept before the flag is tested, so a beacon with bit 0 set is not placed on the map but is
  // still written back with the stream.
  beacons.push_back(b);
  if (b.flags & 1) return;
  links_->place_beacon(b.address, {b.x_mm / 1000.0, b.y_mm / 1000.0, b.z_mm / 1000.0});
  // The code counts steps of 256 Hz, rounded to whole kilohertz: 121 is 30976 Hz, which becomes 31
  // kHz and is passed on as 31000.
  const long khz = std::lround(b.frequency_code * 256 / 1000.0);
  links_->set_beacon_frequency(b.address, int32_t(khz * 1000));
}

// ---- commands ----

void tsupermap::send(supermap_command command, const tsupermap_modem& modem, uint8_t fourth) {
  const uint32_t id = modem.cpu_id;
  // The CPU id goes out low byte first: 0x123456 is sent as 56, 34, 12, followed by the fourth
  // byte.
  links_->send_command(command, {uint8_t(id), uint8_t(id >> 8), uint8_t(id >> 16), fourth});
}

void tsupermap::upload_to_modem(const tsupermap_modem* modem) {
  if (modem) send(supermap_command::upload, *modem, 0);
}

void tsupermap::download_map_from_modem(const tsupermap_modem* modem, const tsupermap_map* map) {
  // Download is the one command here that uses the fourth byte, for the number of the map to
  // fetch; the others send 0.
  if (modem && map) send(supermap_command::download, *modem, map->number);
}

// The modem stays in the list for now; on_misc_command_done asks for the modems file, and reading
// that replaces the list.
void tsupermap::remove_modem(const tsupermap_modem* modem) {
  if (!modem) return;
  send(supermap_command::remove, *modem, 0);
  remove_pending = true;
}

void tsupermap::relay_through_modem(int32_t modem_index) {
  if (modem_index < 0 || modem_index >= int32_t(modems.size())) return;
  send(supermap_command::relay, *modems[size_t(modem_index)], 0);
}

// The flag limits the read to a pending removal, and clearing it keeps later commands from asking
// again.
void tsupermap::on_misc_command_done() {
  if (remove_pending) links_->read_file(kSupermapModemsFile);
  remove_pending = false;
}

// ---- status reports and pseudo devices ----

void tsupermap::on_modem_status(const uint8_t* p, size_t length) {
  // Bytes 0 to 5 are read without further checks, so shorter reports are dropped here.
  if (!p || length < kStatusMinimum || !links_->map_window_exists()) return;
  const uint8_t address = p[0];
  const uint32_t cpu_id = uint32_t(p[1]) | uint32_t(p[2]) << 8 | uint32_t(p[3]) << 16;
  const uint8_t status = p[4];
  const uint8_t map = p[5];
  const int32_t i = modem_index_by_cpu_id(cpu_id);
  // Status 0 posts no message, but the report still goes on to the telemetry or the list request
  // below.
  if (status != 0) {
    const std::string prefix = two_digits(address) + " (CPU ID " + supermap_cpu_text(cpu_id) + ")";
    if (status == 3) {
      links_->post_message(address, "Uploading super-map to the modem " + prefix, 2, kProgressColour);
    } else if (status == 4) {
      links_->post_message(address, "Downloading map from the modem " + prefix, 2, kProgressColour);
    } else {
      std::string text = "Modem " + prefix;
      if (status == 1) text += " super-map mismatch.";
      if (status == 2) text += " map " + two_digits(map) + " mismatch to super-map";
      // A member that runs no map of the super-map is expected to differ.
      const bool unassigned = i >= 0 && !map_exists(modems[size_t(i)]->map);
      if (!unassigned) links_->post_message(address, text, 5, kMismatchColour);
    }
  }
  if (i >= 0 && links_->pseudo_device_count() > i) {
    if (length >= kTelemetryEnd && p[10] == 1) {
      // Low byte first: 0x10 then 0x0E is 0x0E10, 3600 millivolts, passed on as 3.6 volts.
      const uint16_t millivolts = uint16_t(p[11] | p[12] << 8);
      const uint32_t device_time = uint32_t(p[14]) | uint32_t(p[15]) << 8 | uint32_t(p[16]) << 16 | uint32_t(p[17]) << 24;
      links_->set_pseudo_telemetry(i, millivolts / 1000.0, device_time);
    }
    // A listed modem with its pseudo device ends here even without telemetry, so its reports do
    // not cause the files to be read again.
    return;
  }
  const double now = links_->now_seconds();
  // Reports can arrive faster than the files are read. After a request at 20 s, one at 25 s asks
  // for nothing, and the next request needs a time above 30 s.
  if (now > next_list_request) {
    next_list_request = now + kModemListPauseS;
    // A modem unknown to the super-map: the modem list and the main modem's file 0 again.
    links_->read_file(kSupermapModemsFile);
    links_->read_file(kNetworkSettingsFile);
  }
}

// Adds only the devices that are lacking: with two present and four modems, indexes 2 and 3 are
// added.
void tsupermap::sync_modem_devices() {
  for (size_t i = 0; i < modems.size(); ++i) {
    if (links_->pseudo_device_count() > int32_t(i)) continue;
    links_->add_pseudo_device(int32_t(i), modems[i]->cpu_id);
  }
  // Keeps the selected index usable: -1 when there are no modems, and back to 0 when it lies
  // outside the list, as 5 would with three modems.
  if (modems.empty()) {
    selected_modem_index = -1;
  } else if (selected_modem_index < 0 || selected_modem_index >= int32_t(modems.size())) {
    selected_modem_index = 0;
  }
  links_->layout_device_buttons();
}

tsupermap& current_supermap() {
  // Built on the first call and kept until the program ends; it holds a reference to the main
  // submap list, which must live as long as it is used.
  static tsupermap supermap(main_submaps());
  return supermap;
}

}  // namespace vz
