// The device list and the device requests as a map load uses them: records by address
// (0 is device 0), their identity, wake and sleep, and the block writes a load queues, each
// marked in the record's load mask so that its completion counts in the load's progress.
#pragma once

#include "map/files/map_load.h"

namespace vz {

class trobots_list;
class trobot_vodudoduz_parameters;

class map_load_devices_on_device_list final : public map_load_devices {
 public:
  explicit map_load_devices_on_device_list(trobots_list* (*list)());
  bool ready() override;
  unit device0_unit() override;
  bool exists(uint8_t a) override;
  bool active(uint8_t a) override;
  bool asleep(uint8_t a) override;
  bool identifying(uint8_t a) override;
  map_file_identity identity(uint8_t a) override;
  void set_address_row(uint8_t record, uint8_t address) override;
  void apply_identity(uint8_t a, const map_file_identity& id, bool sleeping) override;
  void mark_absent(uint8_t a, bool absent) override;
  bool compatible(uint8_t a, uint8_t type_code, uint8_t use_case) override;
  void send_to_sleep(uint8_t a) override;
  void use_and_wake(uint8_t a) override;
  void mark_identification(uint8_t a, bool read) override;
  uint32_t write_blocks(uint8_t a, uint32_t blocks, bool mark) override;
  void force_classic_nia() override;
  int active_beacon_count() override;
  bool active_beacons_extent(double& x_min, double& x_max, double& y_min, double& y_max) override;
  int max_submap_number() override;
  void clear_load_marks() override;
  bool load_marks_left() override;
  void mark_submap_writes() override;
  void time_sync_on_map_load() override;

 private:
  trobot_vodudoduz_parameters* record(uint8_t a) const;
  trobots_list* (*list_)();
};

}  // namespace vz
