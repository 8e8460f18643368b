#include "map/data/limiting_zone_model.h"

#include <algorithm>
#include <cmath>

#include "base/settings/settings_readers.h"
#include "base/util/date_time.h"
#include "map/data/map_file_reader.h"
#include "map/data/submap_model.h"

namespace vz {

namespace {

// Times are counted in days, so a second is 1/86400 of one.
constexpr double kSecond = 1.0 / 86400.0;

std::string zone_key(size_t i, const std::string& rest) { return "zone" + std::to_string(i) + "_" + rest; }
std::string point_key(size_t i, size_t j, const char* axis) {
  return zone_key(i, "point" + std::to_string(j) + "_" + axis);
}

}  // namespace

tlimiting_zone::tlimiting_zone(int32_t zone_id) {
  id = zone_id;
  kind = kZoneGeofencing;
  bound_address = 10;
  radius_cm = 100;
  offset_m = 0.2;
}

bool tlimiting_zone::has_submap(uint8_t number) const {
  return std::find(submaps.begin(), submaps.end(), number) != submaps.end();
}

void tlimiting_zone::add_submap(uint8_t number) {
  // A full list or a number already present leaves the submaps as they are.
  if (submaps.size() >= kMaxZoneSubmaps || has_submap(number)) return;
  submaps.push_back(number);
}

void tlimiting_zone::remove_submap(uint8_t number) {
  if (auto it = std::find(submaps.begin(), submaps.end(), number); it != submaps.end()) submaps.erase(it);
}

// Each call moves the time to one second from now, so a run of quick edits becomes due once, after
// the last of them.
void tlimiting_zone::schedule_upload() { upload_time = now_local_days() + kSecond; }

uint8_t tlimiting_zone::get_flags() const {
  // Kind 3, active and inverted, gives 0x03 | 0x20 | 0x40 = 0x63. set_flags takes the same bits
  // apart.
  return uint8_t((kind & 0x1F) | (enabled ? 0x20 : 0) | (inverted ? 0x40 : 0));
}

void tlimiting_zone::set_flags(uint8_t flags) {
  kind = flags & 0x1F;
  enabled = (flags & 0x20) != 0;
  inverted = (flags & 0x40) != 0;
}

void tlimiting_zone::add_point(double x, double y) { polygon.push_back(tvector_3d{x, y, 0}); }

const char* tlimiting_zone::kind_name() const {
  const char* name = limiting_zone_kind_name(kind);
  return *name ? name : "unknown";
}

tlimiting_zones::tlimiting_zones() : window_(&shared_stand_in<zones_window_link_stand_in>()) {}

void tlimiting_zones::set_window(zones_window_link* window) {
  window_ = window ? window : &shared_stand_in<zones_window_link_stand_in>();
}

tlimiting_zone* tlimiting_zones::zone_at(int32_t index) const {
  return index >= 0 && index < count() ? zones_[size_t(index)].get() : nullptr;
}

int32_t tlimiting_zones::index_of(const tlimiting_zone* zone) const {
  for (size_t i = 0; i < zones_.size(); ++i)
    if (zones_[i].get() == zone) return int32_t(i);
  return -1;
}

tlimiting_zone* tlimiting_zones::find_by_id(int32_t id) const {
  for (const auto& z : zones_)
    if (z->id == id) return z.get();
  return nullptr;
}

tlimiting_zone* tlimiting_zones::find_kind(int32_t kind) const {
  for (const auto& z : zones_)
    if (z->kind == kind) return z.get();
  return nullptr;
}

int32_t tlimiting_zones::max_id() const {
  // Starting from -1 gives the first zone of an empty list the id 0. Gaps below the largest id are
  // not filled.
  int32_t m = -1;
  for (const auto& z : zones_) m = std::max(m, int32_t(z->id));
  return m;
}

tlimiting_zone* tlimiting_zones::add_zone() { return add_zone_with_id(max_id() + 1); }

// The id is not compared with those in the list; with a repeated one, find_by_id answers the
// earlier zone.
tlimiting_zone* tlimiting_zones::add_zone_with_id(int32_t id) {
  zones_.push_back(std::make_unique<tlimiting_zone>(id));
  tlimiting_zone* z = zones_.back().get();
  select_zone(z);
  return z;
}

tlimiting_zone* tlimiting_zones::ensure_service_zone() {
  if (tlimiting_zone* z = find_kind(kZoneService)) return z;
  // Creating the zone also selects it, through add_zone; finding an existing one leaves the
  // selection alone.
  tlimiting_zone* z = add_zone();
  z->kind = kZoneService;
  return z;
}

void tlimiting_zones::delete_at(int32_t index) {
  if (index < 0 || index >= count()) return;
  const bool was_selected = zones_[size_t(index)].get() == selected_;
  if (popup_zone == zones_[size_t(index)].get()) popup_zone = nullptr;
  // Keeps the zone alive to the end of the function, since selected_ may point to it until
  // select_zone runs.
  std::unique_ptr<tlimiting_zone> gone = std::move(zones_[size_t(index)]);
  zones_.erase(zones_.begin() + index);
  // The zone that moved into the gap is selected, or else the new last one: deleting index 2 of
  // three finds nothing at 2 and takes 1. With the list now empty both lookups give null, which
  // clears the selection.
  if (was_selected) select_zone(zone_at(index) ? zone_at(index) : zone_at(count() - 1));
  // Their positions in the list changed: the modem's copy follows.
  for (auto& z : zones_) z->schedule_upload();
}

void tlimiting_zones::delete_zone(tlimiting_zone* zone) {
  if (const int32_t i = index_of(zone); i >= 0) delete_at(i);
}

// Both pointers go with the zones they may point to. The window is not told here, so replace_all
// does that itself.
void tlimiting_zones::clear() {
  zones_.clear();
  selected_ = nullptr;
  popup_zone = nullptr;
}

void tlimiting_zones::replace_all(std::vector<std::unique_ptr<tlimiting_zone>> zones) {
  clear();
  zones_ = std::move(zones);
  window_->show_selection(nullptr);
}

void tlimiting_zones::select_zone(tlimiting_zone* zone) {
  selected_ = zone;
  window_->show_selection(zone);
  // Selecting a zone takes the selection from the submaps; clearing the zone selection leaves
  // theirs alone.
  if (zone) main_submaps().deselect_submap();
}

void tlimiting_zones::select_zone_index(int32_t index) { select_zone(zone_at(index)); }

void tlimiting_zones::schedule_all() {
  for (auto& z : zones_) z->schedule_upload();
}

void tlimiting_zones::upload_all_now() {
  // A time one day back is already due, so the next upload_due picks the first zone.
  const double past = now_local_days() - 1;
  for (auto& z : zones_) z->upload_time = past;
  // An empty list is sent as such.
  if (zones_.empty() && window_->exists()) window_->start_upload(0);
}

bool tlimiting_zones::upload_pending() {
  if (!window_->exists()) return false;
  return std::any_of(zones_.begin(), zones_.end(), [](const auto& z) { return z->upload_time != 0; });
}

void tlimiting_zones::upload_due() { upload_due(now_local_days()); }

void tlimiting_zones::upload_due(double now) {
  if (!window_->exists()) return;
  for (size_t i = 0; i < zones_.size(); ++i)
    if (zones_[i]->upload_time != 0 && zones_[i]->upload_time < now) {
      // upload_time stays set here, and while it does the same zone is picked again and later ones
      // wait.
      window_->start_upload(int32_t(i));
      return;
    }
}

tlimiting_zones& zones_list() {
  static tlimiting_zones list;
  return list;
}

void write_zones_section(const tlimiting_zones& zones, map_file_lines& out) {
  for (int32_t i = 0; i < zones.count(); ++i) {
    const tlimiting_zone& z = *zones.zone_at(i);
    const size_t n = size_t(i);
    out.write_int(zone_key(n, "id"), z.id);
    out.write_int(zone_key(n, "flags"), z.get_flags());
    // The reader does not use this count; it takes points until one is missing.
    out.write_int(zone_key(n, "points"), int64_t(z.polygon.size()));
    for (size_t j = 0; j < z.polygon.size(); ++j) {
      out.write_float(point_key(n, j, "x"), z.polygon[j].x, 3);
      out.write_float(point_key(n, j, "y"), z.polygon[j].y, 3);
    }
  }
}

zones_read read_zones_section(const tlstring_inifile& ini) {
  zones_read r;
  map_key_reader keys(ini, "zones");
  auto refuse = [&](size_t i, const std::string& why) { r.error = "zones: zone " + std::to_string(i) + ": " + why; };
  // Zones are numbered from 0 without gaps: if zone 2 has no id, reading ends there and the lines
  // of a zone 3 are ignored.
  for (size_t i = 0; r.error.empty(); ++i) {
    const auto id = keys.integer(zone_key(i, "id"));
    if (!keys.ok()) break;
    if (!id) break;
    if (*id < INT32_MIN || *id > INT32_MAX) {
      refuse(i, "id out of range");
      break;
    }
    if (std::any_of(r.zones.begin(), r.zones.end(), [&](const auto& z) { return z->id == *id; })) {
      refuse(i, "id " + std::to_string(*id) + " repeats an earlier zone");
      break;
    }
    auto z = std::make_unique<tlimiting_zone>(int32_t(*id));
    z->schedule_upload();
    if (const auto flags = keys.integer(zone_key(i, "flags"))) z->set_flags(uint8_t(*flags));
    for (size_t j = 0; keys.ok(); ++j) {
      const auto x = keys.number(point_key(i, j, "x"));
      const auto y = keys.number(point_key(i, j, "y"));
      // A missing coordinate ends the polygon. A malformed one does too, but its error stays in
      // keys, stops the outer loop at the next id and empties the result.
      if (!x || !y) break;
      // Points 0 to 4095 fit; a point numbered 4096 refuses the section.
      if (j >= kMaxZonePoints) {
        refuse(i, "more than " + std::to_string(kMaxZonePoints) + " points");
        break;
      }
      z->add_point(*x, *y);
    }
    r.zones.push_back(std::move(z));
  }
  if (r.error.empty()) r.error = keys.error();
  // One bad zone drops them all, so the caller gets either the whole section or none of it.
  if (!r.error.empty()) r.zones.clear();
  return r;
}

}  // namespace vz
