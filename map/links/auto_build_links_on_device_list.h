// The automatic submap build window's side of the program: the device list's awake mobile
// beacons and stationary beacons with their height rows, the height rows' switch, the
// beacons' routed reads and the coordinates dialog that writes a beacon's manual location.
#pragma once

#include "app/tools/coord_enter_form.h"
#include "map/tools/auto_build_links.h"

namespace vz {

class trobots_list;
class trobot_vodudoduz_parameters;

// The radio address as the device's address row shows it (the record's own before the row
// exists).
int32_t device_radio_address(const trobot_vodudoduz_parameters& d);

class auto_build_links_on_device_list final : public auto_build_links {
 public:
  auto_build_links_on_device_list(trobots_list* (*list)(), Tcoord_enter_form* (*coordinates)());
  std::vector<int32_t> awake_roviks() override;
  std::vector<auto_build_beacon_input> awake_beacons() override;
  std::optional<double> device_height(int32_t address) override;
  void switch_height_rows(bool shown) override;
  void read_beacon_params() override;
  void apply_location(int32_t address, double x, double y, double z) override;
  double now_days() override;

 private:
  trobots_list* (*list_)();
  Tcoord_enter_form* (*coordinates_)();
};

// The coordinates dialog's side of the device list: a device by its radio address, awake
// or not, and the write of its location block, after which its routed parameters are read
// again.
class coord_enter_devices_on_device_list final : public coord_enter_devices {
 public:
  explicit coord_enter_devices_on_device_list(trobots_list* (*list)());
  bool list_exists() override;
  bool present_awake(int32_t address) override;
  void write_location(int32_t address, const location_block& block) override;

 private:
  trobots_list* (*list_)();
};

}  // namespace vz
