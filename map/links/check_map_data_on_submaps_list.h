// The system check's view of a submaps list: each submap's number, freeze, sleep, tracking
// and members with their heights (a height counts as given once read or set by hand), the
// selection, the refresh of the maximum distances after beacons moved, and the map load
// waiting for the submap reads. The list keeps no change marks of frozen submaps, no
// temperature reference distance, no remembered count and no M2 submaps yet: those answer
// "none".
#pragma once

#include <vector>

#include "devices/checks/check_links.h"

namespace vz {

class tsubmaps_list;

class check_map_data_on_submaps_list final : public check_map_data {
 public:
  // before_reload settles a map erase before the requested map load runs.
  check_map_data_on_submaps_list(tsubmaps_list& list, void (*before_reload)())
      : list_(list), before_reload_(before_reload) {}
  const std::vector<check_submap>& submaps() override;
  bool map_frozen() override;
  bool all_frozen() override;
  int32_t remembered_count() override { return -1; }
  bool creating_first_submap() override { return false; }
  void create_first_submap() override {}
  int32_t m2_submap(int) override;
  void apply_pending_beacon_settings() override;
  void perform_requested_map_load() override;
  // Moved beacons: every maximum distance follows them.
  void refresh_if_flagged() override;
  int32_t selected_submap() override;
  void select_submap(int32_t number) override;

 private:
  tsubmaps_list& list_;
  void (*before_reload_)();
  std::vector<check_submap> view_;
};

}  // namespace vz
