/*
 * Serves the submap rows by passing each request on to the submaps list, the selected submap or
 * the devices behind it. The selection is looked up again at every call and nothing is cached, so
 * a change of selection takes effect at once. With no submap selected, the edits made here on the
 * submap do nothing and the reads answer null, false or -1. Choices travel as plain integers, with
 * on/off choices as 1 and 0.
 */
#include "map/links/tsubmap_store_on_submaps_list.h"

#include "base/util/date_time.h"
#include "devices/links/device_links.h"
#include "devices/links/map_links.h"
#include "map/data/map_state_history.h"
#include "map/data/submap_block.h"
#include "map/data/submap_model.h"

namespace vz {

// Null when nothing is selected; defaults() offers settings for that case. The pointer leads into
// the selected submap itself, so fetch it again after the selection may have changed.
tsubmap_settings* tsubmap_store_on_submaps_list::selected() {
  tsubmap* s = submaps_.selected();
  return s ? &s->settings : nullptr;
}

const tsubmap_settings& tsubmap_store_on_submaps_list::defaults() const {
  return tsubmaps_list::settings_without_selection();
}

void tsubmap_store_on_submaps_list::shift_member_heights(double dz) {
  if (tsubmap* s = submaps_.selected()) s->shift_member_heights(dz);
}

void tsubmap_store_on_submaps_list::mark_position_edited() { submaps_.mark_position_edited(); }

bool tsubmap_store_on_submaps_list::selected_frozen() { return submaps_.current_frozen(); }

// Must stay the mirror of set_choice: a new choice needs a case in both, with the same on/off or
// number form. A value without a case reads as 0.
int32_t tsubmap_store_on_submaps_list::choice(submap_choice which) {
  const tsubmaps_list& l = submaps_;
  switch (which) {
    case submap_choice::navigation_3d:
      return l.get_2d3dnav() ? 1 : 0;
    case submap_choice::thickness_mode:
      return l.get_thickness_mode();
    case submap_choice::use_for_z:
      return l.get_use_for_z() ? 1 : 0;
    case submap_choice::max_range_mode:
      return l.get_max_range_mode();
    case submap_choice::measure_temperature:
      return l.get_measure_temperature() ? 1 : 0;
    case submap_choice::temperature_source:
      return l.get_temperature_source();
    case submap_choice::calibrating_beacons:
      return l.get_calibrating_beacons();
    case submap_choice::stat_beacons_visible:
      return l.get_stat_beacons_visible() ? 1 : 0;
    case submap_choice::service_areas_visible:
      return l.get_service_areas_visible() ? 1 : 0;
  }
  return 0;
}

// For the on/off choices any non-zero value means on, so 2 is passed on as true. The numeric modes
// go to the list as given, with no range check here.
void tsubmap_store_on_submaps_list::set_choice(submap_choice which, int32_t v) {
  tsubmaps_list& l = submaps_;
  switch (which) {
    case submap_choice::navigation_3d:
      l.set_2d3dnav(v != 0);
      break;
    case submap_choice::thickness_mode:
      l.set_thickness_mode(v);
      break;
    case submap_choice::use_for_z:
      l.set_use_for_z(v != 0);
      break;
    case submap_choice::max_range_mode:
      l.set_max_range_mode(v);
      break;
    case submap_choice::measure_temperature:
      l.set_measure_temperature(v != 0);
      break;
    case submap_choice::temperature_source:
      l.set_temperature_source(v);
      break;
    case submap_choice::calibrating_beacons:
      l.set_calibrating_beacons(v);
      break;
    case submap_choice::stat_beacons_visible:
      l.set_stat_beacons_visible(v != 0);
      break;
    case submap_choice::service_areas_visible:
      l.set_service_areas_visible(v != 0);
      break;
  }
}

// Just the two visibility choices have a form for all submaps; any other choice is ignored.
void tsubmap_store_on_submaps_list::set_all(submap_choice which, bool on) {
  if (which == submap_choice::stat_beacons_visible) submaps_.set_all_stat_beacons_visible(on);
  if (which == submap_choice::service_areas_visible) submaps_.set_all_service_areas_visible(on);
}

// Both outputs are replaced on success and left untouched when no submap is selected, so test the
// result before using them.
bool tsubmap_store_on_submaps_list::beacon_sets(std::array<uint8_t, 4>& starting,
                                                std::vector<uint8_t>& extra) {
  const tsubmap* s = submaps_.selected();
  if (!s) return false;
  starting = s->members_to_bytes();
  extra = s->extra_beacons();
  return true;
}

// -1 stands for no selection.
int32_t tsubmap_store_on_submaps_list::selected_number() {
  const tsubmap* s = submaps_.selected();
  return s ? s->id() : -1;
}

// The height is written only when the selected submap has that beacon; otherwise the caller's
// value stays as it was.
bool tsubmap_store_on_submaps_list::member_height(int32_t address, double& metres) {
  const tsubmap_member* m = member(address);
  if (m) metres = m->position.z;
  return m != nullptr;
}

// The edit goes to the beacon with the next write; the list keeps the last change for the
// map's height notice.
void tsubmap_store_on_submaps_list::set_member_height(int32_t address, double metres) {
  set_selected_member_height(submaps_, address, metres, now_local_days());
}

// With the beacons on top and the zone thickness automatic, the zone's top is the highest
// member (at least 0); it moved when that changed it by more than 5 cm.
bool tsubmap_store_on_submaps_list::fit_service_top() {
  tsubmap* s = submaps_.selected();
  // False covers both cases: no submap is selected, or the top did not move.
  return s && s->fit_service_top_to_beacons();
}

// Changes the operator has not applied yet.
bool tsubmap_store_on_submaps_list::map_changed() { return vz::map_changed(); }

// Device 0 applies them when it is a modem, as the submaps' own apply does.
void tsubmap_store_on_submaps_list::apply_map_changes() { devices_.apply_map_changes(); }

bool tsubmap_store_on_submaps_list::assistant_open() {
  return device_links().map_data->map_build_assistant_open();
}

tsubmap_member* tsubmap_store_on_submaps_list::member(int32_t address) {
  tsubmap* s = submaps_.selected();
  // The range test has to come before the narrowing cast: 256 would otherwise wrap to 0 and -1 to
  // 255, and the height of a different beacon would be returned.
  return s && address >= 0 && address < 256 ? s->find_beacon(uint8_t(address)) : nullptr;
}

}  // namespace vz
