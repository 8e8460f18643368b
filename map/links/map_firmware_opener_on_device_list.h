// A device's popup on the map opens the firmware wizard for the device at that address of
// the device list, looked up at every call; an address outside the list opens nothing.
#pragma once

#include <cstdint>

#include "devices/records/robots_list.h"
#include "firmware/window/fw_wizard_for_program.h"
#include "map/window/map_window_links.h"

namespace vz {

class map_firmware_opener_on_device_list final : public map_firmware_opener {
 public:
  using wizard_opener = void (*)(trobot_vodudoduz_parameters* device);
  explicit map_firmware_opener_on_device_list(trobots_list* (*list)() = &robots_list,
                                              wizard_opener open = &fw_open_wizard_for)
      : list_(list), open_(open) {}
  void open_for_device(int32_t address) override;

 private:
  trobots_list* (*list_)();
  wizard_opener open_;
};

}  // namespace vz
