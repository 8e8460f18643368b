// The beacon-pair distance window's view of the program: the device list's units by radio
// address as the pair check sees them (a modem or a unit of its family hears no
// ultrasound), the system submaps' range factor, the air's speed of sound, the units'
// CPU-id texts, and the program's distances folder and today's date for a picture's
// name. The list is looked up at every call (the program's unless a test hands its own).
#pragma once

#include "diagnostics/pairdist/pairdist_links.h"

namespace vz {

class trobots_list;

class pairdist_devices_on_device_list final : public pairdist_devices {
 public:
  using list_getter = trobots_list* (*)();
  explicit pairdist_devices_on_device_list(list_getter list = nullptr);
  bool list_exists() override { return list_() != nullptr; }
  pair_unit unit_at(int32_t address) override;
  float distance_range_factor() override;
  float scale_by_speed_of_sound(float metres) override;
  std::string cpu_id_text(uint8_t address) override;
  std::string distances_folder() override;
  std::string today_stamp() override;

 private:
  list_getter list_;
};

}  // namespace vz
