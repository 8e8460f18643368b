// The modem on the port (device 0) as the map view's right-hand buttons change it: the
// whole-map mirror flag and the one-or-two-submaps mode, which travel to the modem in its
// router block; the submap parameter and submap command writes; and the operator's rows of
// the actions log. Every write is queued and returns at once.
#pragma once

#include "map/view/map_view_links.h"

namespace vz {

class trobots_list;

class map_modem_on_device0 final : public map_modem {
 public:
  // The list is looked up at every call (the device model makes it after the map's links).
  explicit map_modem_on_device0(trobots_list* (*list)()) : list_(list) {}

  bool exists() override;
  bool is_active_modem() override;
  bool map_mirror() override;
  void set_map_mirror(bool on) override;
  void write_submap_params() override;
  void write_router_params() override;
  void send_submap_command(int command, int number) override;
  bool two_submap_mode() override;
  void set_two_submap_mode(bool on) override;
  // The map's texts ("map mirror", "submap mirror", "submap ceiling", "submap freeze") go
  // to their rows of the actions log; a text the log has no row for is dropped.
  void action_log(const std::string& text, int number, bool value) override;

 private:
  trobots_list* (*list_)();
};

}  // namespace vz
