// The library's traffic log as the radio statistics window switches it.
#pragma once

#include "diagnostics/radiostat/radiostat_links.h"

namespace vz {

// The map window's traffic log box is looked up at every call (the window comes later).
class traffic_log_control_on_library_log final : public traffic_log_control {
 public:
  explicit traffic_log_control_on_library_log(bool (*map_box)()) : map_box_(map_box) {}
  bool map_box_checked() override { return map_box_(); }
  void set_library_log(bool on) override;

 private:
  bool (*map_box_)();
};

}  // namespace vz
