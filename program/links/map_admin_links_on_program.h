// The map window's administrator's strip: the traffic log box follows the radio
// statistics' rule, and the radio registers window shows and hides with its box.
#pragma once

#include "map/window/map_window_links.h"

namespace vz {

class map_admin_links_on_program final : public map_admin_links {
 public:
  void traffic_log_box_changed() override;
  void show_radio_registers(bool shown) override;
};

}  // namespace vz
