/*
 * Passes the map window's edits on to the shared submaps list and state history, keeping no map
 * data here. Turning the current submap is the one edit that also starts a device write itself,
 * through device 0. The two ticks drive periodic work on the submaps list, and the slower one
 * hands it the distance table as well.
 */
#include "map/links/map_window_map_edits_on_device_list.h"

#include "base/util/mono_clock.h"
#include "devices/blocks/network_blocks.h"
#include "devices/records/device_record.h"
#include "devices/records/robots_list.h"
#include "map/data/beacon_drag.h"
#include "map/data/map_state_history.h"
#include "map/data/range_matrix.h"
#include "map/data/submap_model.h"
#include "map/engine/repaint_request.h"

namespace vz {

void map_window_map_edits_on_device_list::rotate_current_submap(int32_t centideg) {
  tsubmaps_list& list = main_submaps();
  // Both refusals come before any change, so a refused turn neither rotates the submap nor starts
  // a write.
  if (!list.current_submap() || beacon_drag().refuse_submap_rotation()) return;
  // The turn's step takes the angle; the service area follows it with the write.
  list.rotate_current_submap(centideg);
  trobots_list* devices = list_();
  // Without a device list or a device 0 the submap stays turned on the map, and just the write is
  // left out.
  if (trobot_vodudoduz_parameters* d0 = devices ? devices->device0() : nullptr) write_submap_params(*d0, 0, false, 0);
}

bool map_window_map_edits_on_device_list::map_changed() { return vz::map_changed(); }

void map_window_map_edits_on_device_list::history_revert() {
  map_state_history().revert();
  set_map_changed(false);
  request_map_repaint();
}

void map_window_map_edits_on_device_list::history_undo() { map_state_history().undo(); }

void map_window_map_edits_on_device_list::history_redo() { map_state_history().redo(); }

void map_window_map_edits_on_device_list::settle_path_snapshot(bool at_once) {
  map_state_history().settle_path_snapshot(mono_now(), at_once);
}

void map_window_map_edits_on_device_list::tick_100ms() { main_submaps().frozen_distance_step(); }

void map_window_map_edits_on_device_list::tick_500ms() {
  main_submaps().write_member_heights();
  main_submaps().submap_check_tick(main_range_matrix());
}

}  // namespace vz
