// The device list under the submaps' writes: each member beacon is told its position and
// height in its submaps through its routed ext-params block, a frozen submap's distances go
// to device 0 one pair per request, and the answers come back into the submaps. The list is
// looked up at every call.
#pragma once

#include <cstdint>

#include "map/data/frozen_ranges.h"
#include "map/data/submap_model.h"
#include "tessaro.h"

namespace vz {

class trobots_list;
class trobot_vodudoduz_parameters;

class submap_devices_on_device_list final : public submap_devices {
 public:
  explicit submap_devices_on_device_list(trobots_list* (*list)()) : list_(list) {}
  ext_device_facts ext_device(uint8_t address) override;
  bool ext_params_write_queued(uint8_t address) override;
  bool ext_params_read_queued(uint8_t address) override;
  bool write_ext_params(const tsubmap_ext_params& block) override;
  void read_ext_params(uint8_t address, uint8_t submap) override;
  bool write_frozen_distance(uint8_t other, uint8_t member, int32_t distance_mm, uint8_t submap) override;
  bool modem_hw27() override;
  void apply_map_changes() override;
  int32_t frequency_khz(uint8_t address) override;
  bool send_submap_command(uint8_t code, uint8_t number) override;
  void write_devices_submaps_mask() override;
  void write_router_params() override;
  void set_power_state(uint8_t address, uint8_t state) override;

 private:
  trobot_vodudoduz_parameters* record(uint8_t address) const;
  trobot_vodudoduz_parameters* device0() const;
  trobots_list* (*list_)();
};

// A pair frozen from the distance table goes to device 0 as it is, for no submap.
class device0_frozen_ranges final : public frozen_range_hook {
 public:
  explicit device0_frozen_ranges(trobots_list* (*list)()) : list_(list) {}
  void write(uint8_t row_address, uint8_t row_sub, uint8_t column_address, uint8_t column_sub,
             int32_t distance_mm) override;
  bool busy() override;
  bool waiting() override;

 private:
  trobots_list* (*list_)();
};

// One frozen pair distance to device 0: flag 1 with the submap it belongs to for a frozen
// submap's own distances, flag 0 and no submap for a pair frozen from the distance table.
// False when the port or the modem's version does not allow it.
bool write_frozen_ultrasound_range(trobot_vodudoduz_parameters& d0, uint8_t first, uint8_t first_sub, uint8_t second,
                                   uint8_t second_sub, int32_t distance_mm, uint8_t flag, uint8_t submap);

// A frozen distance waits in the queue for its turn (or runs, not yet completing).
bool frozen_range_write_waiting(trobot_vodudoduz_parameters& d0);

}  // namespace vz
