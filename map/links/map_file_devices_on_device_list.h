// The device list as the map project file reads and writes it: each record named by its
// address row, its parameter rows by the file's key names (the pair's base in whole
// centimetres), the identity fields of the record and the device's map item. The list is
// looked up at every call.
#pragma once

#include "map/data/map_project_file.h"

namespace vz {

class trobots_list;
class trobot_vodudoduz_parameters;

class map_file_devices_on_device_list final : public map_file_devices {
 public:
  explicit map_file_devices_on_device_list(trobots_list* (*list)());
  std::vector<map_file_device> devices() override;
  bool device0_is_beacon() override;
  std::optional<uint8_t> device0_address() override;
  // Positions reach device 0 through the stream's log path only in the log player.
  bool device0_stream_virtual() override { return false; }
  bool settings_known(uint8_t a, map_key_block block) override;
  std::optional<double> value(uint8_t a, std::string_view key) override;
  std::string text(uint8_t a, std::string_view key) override;
  bool set_value(uint8_t a, std::string_view key, double v) override;
  bool item_position(uint8_t a, tvector_3d& out) override;
  void move_item(uint8_t a, const tvector_3d& to) override;
  std::vector<uint8_t> no_service_submaps(uint8_t a) override;
  void set_no_service_submaps(uint8_t a, const std::vector<uint8_t>& numbers) override;

 private:
  trobot_vodudoduz_parameters* device0() const;
  trobot_vodudoduz_parameters* record(uint8_t a) const;
  static uint8_t address_of(const trobot_vodudoduz_parameters& d);
  trobots_list* (*list_)();
};

}  // namespace vz
