// The rest of the program as the submap list asks it: a device list that exists and
// holds nobody, no map items, and nobody told of anything. Tests override what they use.
#pragma once

#include "map/data/submap_model.h"

namespace testsupport {

struct quiet_submaps_links : vz::submaps_links {
  void selection_changed(vz::tsubmap*) override {}
  void lock_submap_rows() override {}
  void members_changed() override {}
  void save_state_snapshot() override {}
  void scroll_tabs(int32_t) override {}
  bool devices_exist() override { return true; }
  device_facts device(uint8_t) override { return {}; }
  int32_t selected_device() override { return -1; }
  bool selected_is_rovik() override { return false; }
  int32_t selected_rovik_submap() override { return -1; }
  int32_t interface_mode() override { return 0; }
  bool device_shown(uint8_t) override { return true; }
  double now_days() override { return 45000; }
  void heights_message(const std::string&) override {}
  bool map_position(uint8_t, vz::tvector_3d&) override { return false; }
};

}  // namespace testsupport
