// The map data's edits the map window's keys and wheel start, over the device list (looked
// up at every call): the current submap's turn goes to device 0 unless a dragged beacon's
// chain refuses it; the state history's revert clears the changed mark and repaints.
#pragma once

#include "map/window/map_window_links.h"

namespace vz {

class trobots_list;

class map_window_map_edits_on_device_list final : public map_window_map_edits {
 public:
  explicit map_window_map_edits_on_device_list(trobots_list* (*list)()) : list_(list) {}
  void rotate_current_submap(int32_t centideg) override;
  bool map_changed() override;
  void history_revert() override;
  void history_undo() override;
  void history_redo() override;
  void settle_path_snapshot(bool at_once) override;
  // A frozen submap's next distance; the members' heights to their devices and the
  // submaps' pair check.
  void tick_100ms() override;
  void tick_500ms() override;

 private:
  trobots_list* (*list_)();
};

}  // namespace vz
