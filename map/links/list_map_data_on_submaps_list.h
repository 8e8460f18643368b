// The map data as the device list asks it: the selected submap's facts for the list's own
// rows, the frozen map, the submap heights still to be written, a beacon the modem no longer
// lists, and the distance table's rows for the devices the modem lists.
#pragma once

#include "devices/records/list_links.h"

namespace vz {

class range_matrix;
class tsubmaps_list;

class list_map_data_on_submaps_list final : public list_map_data {
 public:
  list_map_data_on_submaps_list(tsubmaps_list& submaps, range_matrix& table)
      : submaps_(submaps), table_(table) {}
  selected_submap_facts selected_submap() override;
  bool map_frozen() override;
  bool height_writes_pending() override;
  void remove_beacon_everywhere(int32_t address) override;
  void devices_listed(const std::vector<listed_device>& devices) override;

 private:
  tsubmaps_list& submaps_;
  range_matrix& table_;
};

}  // namespace vz
