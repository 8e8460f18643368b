// What the map window asks of the main window and the program around it: the request
// counters' status panel, the Help pages, another running copy, the reachability ping and
// the beacons' autodetect notice.
#pragma once

#include <string>

#include "map/window/map_window_links.h"

namespace vz {

class map_window_shell_on_main_window final : public map_window_shell {
 public:
  void show_request_counters(const std::string& text) override;
  void open_product_site() override;
  void open_placement_manual() override;
  bool another_instance_running() override;
  bool ping_result_pending() override;
  void post_ping_result() override;
  bool beacons_autodetect_notice(std::string& text) override;
};

}  // namespace vz
