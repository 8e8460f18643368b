/*
 * Shows a submaps list to the system check as plain records, copied afresh by submaps() on each
 * call. The remaining calls go straight to the list or to the shared map load.
 */
#include "map/links/check_map_data_on_submaps_list.h"

#include "map/data/submap_model.h"
#include "map/files/map_load.h"

namespace vz {

const std::vector<check_submap>& check_map_data_on_submaps_list::submaps() {
  // The caller gets a reference to view_, so the next call overwrites what it was reading.
  view_.clear();
  for (int32_t i = 0; i < list_.count(); ++i) {
    const tsubmap& s = *list_.at(i);
    check_submap c;
    c.number = s.id();
    c.frozen = s.frozen();
    c.sleeping = s.sleeping;
    c.used_for_tracking = !s.not_used_for_tracking;
    c.measure_temperature = s.measure_temperature;
    c.has_sleeping_beacon = s.has_sleeping_beacon();
    for (const tsubmap_member& m : s.members())
      c.members.push_back({m.address, m.position.z, m.height_source == 1 || !m.height_read_pending});
    view_.push_back(std::move(c));
  }
  return view_;
}

bool check_map_data_on_submaps_list::map_frozen() { return list_.map_frozen(); }

bool check_map_data_on_submaps_list::all_frozen() { return list_.all_frozen(); }

int32_t check_map_data_on_submaps_list::m2_submap(int) { return kNoSubmap; }

void check_map_data_on_submaps_list::apply_pending_beacon_settings() { map_load().retry_pending_beacons(); }

void check_map_data_on_submaps_list::perform_requested_map_load() {
  if (before_reload_) before_reload_();
  // An index of 0 or more means a read is pending, so 0 passes true and -1 passes false.
  map_load().perform_requested_reload(list_.first_pending_read() >= 0);
}

void check_map_data_on_submaps_list::refresh_if_flagged() {
  if (list_.positions_changed) list_.auto_maximum_distances();
}

int32_t check_map_data_on_submaps_list::selected_submap() {
  const tsubmap* s = list_.selected();
  return s ? s->id() : -1;
}

void check_map_data_on_submaps_list::select_submap(int32_t number) {
  // An unknown number leaves the selection as it was.
  if (tsubmap* s = list_.find_submap(number)) list_.select_submap(s);
}

}  // namespace vz
