// What the main window asks of the map data: the changes not applied (its close query)
// and the submaps cleared when device 0's link went stale. The delayed map save's check
// has no saving of its own described, so it does nothing, and the wiring notes it as
// standing in.
#pragma once

#include "app/shell/main_window_links.h"

namespace vz {

class map_data_view_on_submaps_list final : public map_data_view {
 public:
  bool map_changed() override;
  void delayed_map_save_check() override {}
  void submaps_clear() override;
};

}  // namespace vz
