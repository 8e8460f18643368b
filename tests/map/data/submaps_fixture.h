// A submaps list of the test's own under quiet links, and submap devices that record what
// the list sends them.
#pragma once

#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include "map/data/submap_model.h"
#include "support/qt_core_app.h"
#include "tests/devices/params/row_fixture.h"
#include "tests/map/data/quiet_submaps_links.h"

namespace testsupport {

// The submap commands and the applies of the map changes; every other request succeeds.
struct recording_submap_devices : vz::submap_devices {
  std::vector<std::pair<int, int>> commands;
  int applies = 0;
  ext_device_facts ext_device(uint8_t) override { return {}; }
  bool ext_params_write_queued(uint8_t) override { return false; }
  bool ext_params_read_queued(uint8_t) override { return false; }
  bool write_ext_params(const vz::tsubmap_ext_params&) override { return true; }
  void read_ext_params(uint8_t, uint8_t) override {}
  bool write_frozen_distance(uint8_t, uint8_t, int32_t, uint8_t) override { return true; }
  bool modem_hw27() override { return false; }
  void apply_map_changes() override { ++applies; }
  int32_t frequency_khz(uint8_t) override { return -1; }
  bool send_submap_command(uint8_t code, uint8_t n) override {
    commands.emplace_back(code, n);
    return true;
  }
  void write_devices_submaps_mask() override {}
  void write_router_params() override {}
  void set_power_state(uint8_t, uint8_t) override {}
};

class quiet_submaps_test : public ::testing::Test {
 protected:
  void SetUp() override {
    qt_core_app();
    ensure_string_table();
    submaps.set_links(&links);
  }
  void TearDown() override { submaps.set_links(nullptr); }

  quiet_submaps_links links;
  vz::tsubmaps_list submaps;
};

}  // namespace testsupport
