// The parameter panel as the map window uses it: the device list's commit countdown is held
// while the operator works on the map, and a device popup's Default runs the panel's action
// for that device.
#pragma once

#include <cstdint>

#include "map/window/map_window_links.h"

namespace vz {

class map_parameter_panel_on_device_list final : public map_parameter_panel {
 public:
  void hold_commit_countdown(int32_t ticks) override;
  void default_settings(int32_t address) override;
};

}  // namespace vz
